/*
 * Shows how a save's plugins compare with a load order, as a table with a line of sources above it
 * and slot usage below. show() keeps the save's address and runs compare(), which reads the load
 * order, builds a report and hands it to the rows model; the table sees that model through a
 * sorting proxy. Choosing another load order runs compare() again on the same save, with the
 * script counts kept from show(). Double-clicking a row of a plugin the save knows emits its name
 * as a filter request.
 */
#include "edits/pluginstab.h"

#include "browser/counttext.h"
#include "browser/filenames.h"
#include "controls/styled/glassimages.h"
#include "controls/styled/tglassbutton.h"
#include "edits/emptylastproxy.h"
#include "edits/listviews.h"
#include "model/text/vocabulary.h"

#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace quillmark {

namespace {

constexpr int kPanelHeight = 29;

// The order here is the order on screen: headerData picks its caption by the same number, so a new
// column needs its caption at the same position and a case in data().
enum TColumn { colIndex, colPlugin, colForms, colScripts, colState, colLoadIndex, kColumns };

} // namespace

int TPluginRowsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_report.Rows.size());
}

int TPluginRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

// Answers two roles per cell: DisplayRole gives the text, UserRole the key the proxy sorts by.
// Numbers go out as numbers under UserRole, so 9 sorts before 10, which their texts would not do.
QVariant TPluginRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_report.Rows.size())
        return {};
    const TPluginRow &row = m_report.Rows[size_t(index.row())];
    // The row delegate paints with this colour until the row is selected; an empty answer leaves
    // the text black.
    if (role == Qt::ForegroundRole) {
        if (row.State == TPluginState::Missing)
            return QColor(0xC0, 0x1C, 0x1C);
        if (row.State == TPluginState::Moved)
            return QColor(0xB3, 0x6B, 0x00);
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::UserRole)
        return {};
    const bool text = role == Qt::DisplayRole;
    // A save's regular plugins sort before its light ones, the new plugins last.
    const auto slotKey = [](const std::optional<TLoadSlot> &slot) -> qulonglong {
        // Regular slot 5 gives 5, light slot 5 gives 0x1005 and no slot gives 0x100000. The groups
        // stay apart as long as an index is below 0x1000.
        return slot ? (slot->Light ? 0x1000u : 0u) + slot->Index : 0x100000u;
    };
    switch (index.column()) {
    case colIndex:
        if (!row.InSave)
            return text ? QVariant(QString()) : QVariant(slotKey(std::nullopt));
        return text ? QVariant(QString::fromLatin1(LoadIndexText(*row.InSave)))
                    : QVariant(slotKey(TLoadSlot{row.InSave->Kind == TOwnerKind::LightPlugin,
                                                 row.InSave->Index}));
    // The name serves both roles; the proxy compares it ignoring case.
    case colPlugin:
        return QString::fromUtf8(AnsiToUtf8(row.Name));
    case colForms:
        if (!row.InSave)
            return text ? QVariant(QString()) : QVariant(-1);
        // The -1 key above keeps a plugin without a count distinct from one whose count is really
        // 0.
        return text ? QVariant(CountNumber(row.Forms)) : QVariant(qlonglong(row.Forms));
    case colScripts:
        if (!row.ScriptInstances)
            return text ? QVariant(QString()) : QVariant(-1);
        return text ? QVariant(CountNumber(*row.ScriptInstances))
                    : QVariant(qlonglong(*row.ScriptInstances));
    case colState:
        return text ? QVariant(QString::fromLatin1(PluginStateText(row.State)))
                    : QVariant(int(row.State));
    case colLoadIndex:
        return text ? QVariant(row.Slot ? QString::fromLatin1(SlotText(*row.Slot)) : QString())
                    : QVariant(slotKey(row.Slot));
    }
    return {};
}

QVariant TPluginRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *const captions[] = {"Index", "Plugin",    "Change forms", "Script instances",
                                           "State", "Load index"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumns)
        return {};
    return QString::fromLatin1(captions[section]);
}

// The reset makes views and the proxy drop every index into the old rows, so a selection does not
// survive a new report.
void TPluginRowsModel::setReport(TPluginReport report)
{
    beginResetModel();
    m_report = std::move(report);
    endResetModel();
}

TPluginsTab::TPluginsTab(std::function<QString()> chooseFile, QWidget *parent)
    : QWidget(parent), m_chooseFile(std::move(chooseFile))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    lbLoadOrder = new QLabel;
    lbLoadOrder->setObjectName("lbLoadOrder");
    lbLoadOrder->setWordWrap(true);
    lbLoadOrder->setMargin(4);
    lbLoadOrder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lbLoadOrder);

    m_rows = new TPluginRowsModel(this);
    m_proxy = new TEmptyLastProxy(this);
    m_proxy->setSourceModel(m_rows);
    m_proxy->setSortRole(Qt::UserRole);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    lvReportLoadOrder = new QTableView;
    lvReportLoadOrder->setObjectName("lvReportLoadOrder");
    lvReportLoadOrder->setModel(m_proxy);
    SetUpList(lvReportLoadOrder, QAbstractItemView::SingleSelection);
    QHeaderView *header = lvReportLoadOrder->horizontalHeader();
    header->setSectionsClickable(true);
    // The width given to the last column does not hold, since SetUpList stretches that one to the
    // edge.
    for (int c = 0; c < kColumns; ++c)
        header->resizeSection(c, c == colPlugin ? 240 : 95);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        // Once more on the same column turns the order round.
        m_ascending = column == m_sortColumn ? !m_ascending : true;
        m_sortColumn = column;
        m_proxy->sort(column, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        SetSortArrow(lvReportLoadOrder->horizontalHeader(), m_sortColumn, m_ascending);
    });
    connect(lvReportLoadOrder, &QAbstractItemView::doubleClicked, this, &TPluginsTab::rowActivated);
    // Section -1 shows no arrow on any column.
    SetSortArrow(header, -1, true);
    layout->addWidget(lvReportLoadOrder, 1);

    auto *panel = new QWidget;
    panel->setFixedHeight(kPanelHeight);
    btnLoadOrder = CreateGlassButton(panel, "Choose load order…", giOpen, QRect(2, 2, 170, 25));
    btnLoadOrder->setObjectName("btnLoadOrder");
    connect(btnLoadOrder, &QPushButton::clicked, this, &TPluginsTab::chooseLoadOrder);
    lbPluginSlots = new QLabel(panel);
    lbPluginSlots->setObjectName("lbPluginSlots");
    lbPluginSlots->setGeometry(184, 2, 600, 25);
    layout->addWidget(panel);
}

// `f` is kept by address and read again by a later chooseLoadOrder(), so it must stay alive until
// clear() or the next show(). The old counts go first because compare() appends to them.
void TPluginsTab::show(const TFOSFile &f, const TPapyrusIndex *scripts)
{
    m_file = &f;
    m_scripts.clear();
    compare(scripts);
}

// With no file kept, compare() does nothing. The chosen load order and the sort stay, so they
// apply to the next save shown.
void TPluginsTab::clear()
{
    m_file = nullptr;
    m_scripts.clear();
    m_rows->setReport({});
    m_where.clear();
    lbLoadOrder->clear();
    lbPluginSlots->clear();
}

void TPluginsTab::compare(const TPapyrusIndex *scripts)
{
    if (!m_file)
        return;
    const TLoadOrderSource source = ReadLoadOrder(SystemGamePlaces(), ModelPath(m_chosen));
    TPluginReport report = source.compare(*m_file, scripts);
    // The counts do not depend on the load order: kept by the save's plugin, in its order,
    // for a load order chosen later, when the index is gone.
    if (scripts) {
        for (const TPluginRow &row : report.Rows)
            if (row.InSave)
                m_scripts.push_back(row.ScriptInstances);
    } else {
        // Matching is by position, so it relies on the save's plugins leading the report in an
        // unchanged order. With three counts kept and five rows, rows 0 to 2 get theirs and the
        // two new plugins stay without.
        for (size_t i = 0; i < m_scripts.size() && i < report.Rows.size(); ++i)
            report.Rows[i].ScriptInstances = m_scripts[i];
    }
    QString where = source.PluginsTxt.empty() ? QString("Load order: none found")
                                              : "Load order: " + PathText(source.PluginsTxt);
    where += source.GameFolder.empty()
                 ? QString("    Data folder: not found, every plugin counts as there")
                 : "    Data folder: " + PathText(source.GameFolder / "Data");
    if (!source.ok())
        where += "\n" + QString::fromStdString(source.Error) +
                 " Only the game's own masters are shown as loaded; choose the load order.";
    m_where = where;
    lbLoadOrder->setText(where);
    if (source.ok()) {
        const std::vector<std::string> usage = SlotUsageLines(report);
        lbPluginSlots->setText(QString::fromStdString(usage[0] + "    " + usage[1]));
    } else {
        lbPluginSlots->clear();
    }
    // The report is moved away here, so whatever reads it, such as the slot usage, has to come
    // before.
    m_rows->setReport(std::move(report));
    if (m_sortColumn >= 0)
        m_proxy->sort(m_sortColumn, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TPluginsTab::chooseLoadOrder()
{
    const QString file = m_chooseFile ? m_chooseFile() : QString();
    if (file.isEmpty())
        return;
    // A file that is no load order is refused and the one in use stays: compared with it,
    // every plugin would be "missing" and nothing would say why.
    const TLoadOrderSource chosen = ReadLoadOrder(SystemGamePlaces(), ModelPath(file));
    // The check comes before m_chosen changes, so a refused file leaves both the table and the
    // next comparison as they were.
    if (!chosen.ok()) {
        // Built from m_where rather than from the label's text, so repeated refusals do not pile
        // up their messages.
        lbLoadOrder->setText(m_where + "\n" + QString::fromStdString(chosen.Error) +
                             " The load order shown stays.");
        return;
    }
    m_chosen = file;
    // No script index is at hand now; null makes compare() fill in the kept counts.
    compare(nullptr);
}

void TPluginsTab::rowActivated(const QModelIndex &index)
{
    // The view's index counts rows in sorted order, while the report is in its own order:
    // unmapped, it would name another plugin once the table is sorted.
    const QModelIndex source = m_proxy->mapToSource(index);
    if (!source.isValid())
        return;
    const TPluginRow &row = m_rows->report().Rows[size_t(source.row())];
    // A plugin the save does not know owns nothing in it.
    if (row.InSave)
        emit formsFilterRequested(QString::fromUtf8(AnsiToUtf8(row.Name)));
}

} // namespace quillmark
