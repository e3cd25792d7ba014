/*
 * Shows the two global-data payloads as lists whose first column can be edited and written back.
 * showNode remembers the file and node, and rebuild parses the payload into rows that carry their
 * values' offsets. An accepted edit travels from the list's model through valueKept to
 * commitKeptNode, while commit settles the kept edits of every list through the page's own
 * writeValue. An edit that finds its payload stale is not written; the rows are read afresh
 * instead. The base page does this shared work, and the derived pages supply the parsing, checking
 * and writing.
 */
#include "edits/globaldatapages.h"

#include "browser/dialogs.h"
#include "browser/filenames.h"
#include "browser/nodetext.h"
#include "browser/pagecommits.h"
#include "controls/styled/glassimages.h"
#include "controls/styled/tglassbutton.h"
#include "edits/listviews.h"
#include "model/save/fileresult.h"
#include "model/text/csvfile.h"
#include "model/text/vocabulary.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmark {

namespace {

constexpr QRgb kListBackground = 0xF0F0F0;

// The value offset of row `row` (0-based, file order) of the list `parse` reads from `data`;
// none when there is no payload or no such row.
template <class Row>
std::optional<size_t> PayloadRowOffset(const TBytes *data, int row,
                                       TParseOutcome (*parse)(TBuffer, std::vector<Row> &))
{
    if (!data || row < 0)
        return std::nullopt;
    std::vector<Row> rows;
    // The outcome is ignored on purpose of the lookup: a row that was read has an offset even if
    // parsing stopped later. Parsing again gives file order, which the sorted list no longer has.
    parse(data->span(), rows);
    if (static_cast<size_t>(row) >= rows.size())
        return std::nullopt;
    return rows[static_cast<size_t>(row)].ValueOffset;
}

// The data bytes of the raw-data node at `path` of `f`; null when the node has none.
TBytes *PayloadAt(TFOSFile &f, const TNodePath &path)
{
    const TNodeInfo info = NodeInfo(f, path);
    auto *bytes = std::get_if<TBytes *>(&info.Data);
    // A node of another kind, or one of no size, counts as having no payload, which the pages show
    // as empty lists.
    if (info.Kind != nkRawData || info.Size <= 0 || !bytes)
        return nullptr;
    return *bytes;
}

constexpr int kExportPanelHeight = 27;

QFont ListFont()
{
    QFont font("Tahoma");
    font.setPixelSize(13);
    return font;
}

// Flat tabs, the caption centred on one line, an ampersand shown as it is. The current tab
// stands out on a white face with the highlight colour under its caption.
class TFlatTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::ButtonText));
        for (int i = 0; i < count(); ++i) {
            const QRect r = tabRect(i);
            const bool current = i == currentIndex();
            painter.fillRect(r, current ? QColor(Qt::white) : QColor(kListBackground));
            // The bar covers the tab's last three pixel rows: with bottom at 24 it starts at 22
            // and fills 22, 23 and 24. It is painted after the white face, which would otherwise
            // hide it.
            if (current)
                painter.fillRect(r.left(), r.bottom() - 2, r.width(), 3,
                                 palette().color(QPalette::Highlight));
            // Without Qt::TextShowMnemonic, drawText leaves an ampersand in the caption alone.
            painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, tabText(i));
        }
    }
};

class TFlatTabWidget : public QTabWidget
{
public:
    explicit TFlatTabWidget(QWidget *parent = nullptr) : QTabWidget(parent)
    {
        setTabBar(new TFlatTabBar(this));
    }
};

} // namespace

TGlobalDataList::TGlobalDataList(const char *name, const std::vector<TColumn> &columns,
                                 TGlobalDataModel::TValueCheck check, QWidget *parent)
    : QTreeView(parent)
{
    setObjectName(name);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // F2 is taken on its release, below.
    setEditTriggers(QAbstractItemView::SelectedClicked);
    setItemDelegate(new TListRowDelegate(this));
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor(kListBackground));
    setPalette(p);

    QStringList captions;
    for (const TColumn &c : columns)
        captions << c.caption;
    m_rows = new TGlobalDataModel(captions, std::move(check), this);
    // The model has to be set before the widths, because the header has no sections to size until
    // it knows the columns.
    setModel(m_rows);
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[size_t(i)].width > 0)
            setColumnWidth(i, columns[size_t(i)].width);
    // Without clickable sections the header would not emit sectionClicked, and sortByHeader would
    // never run.
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    connect(header(), &QHeaderView::sectionClicked, this, &TGlobalDataList::sortByHeader);
}

void TGlobalDataList::setRows(std::vector<TGlobalDataModel::TRow> rows)
{
    m_rows->setRows(std::move(rows));
    // New rows stand in the order given, with no arrow. Starting from column 0 descending makes a
    // first click on the value column flip to ascending, while a first click on another column
    // sorts it descending.
    m_sortColumn = 0;
    m_ascending = false;
    header()->setSortIndicator(-1, Qt::AscendingOrder);
}

bool TGlobalDataList::selectValueAt(size_t offset)
{
    const int row = m_rows->rowOfValue(offset);
    if (row < 0)
        return false;
    const QModelIndex index = m_rows->index(row, 0);
    // In single-selection mode this also selects the row, replacing the previous selection.
    setCurrentIndex(index);
    scrollTo(index);
    return true;
}

void TGlobalDataList::sortByHeader(int column)
{
    // The direction is kept when the column changes: after column 0 ascending, a click on column 1
    // sorts that ascending too, and a second click there turns it descending.
    if (column == m_sortColumn)
        m_ascending = !m_ascending;
    else
        m_sortColumn = column;
    m_rows->sort(m_sortColumn, m_ascending);
    SetSortArrow(header(), m_sortColumn, m_ascending);
}

void TGlobalDataList::keyReleaseEvent(QKeyEvent *event)
{
    // A held key sends repeated releases, which are passed over so that the editor opens once, on
    // the real one.
    if (event->key() == Qt::Key_F2 && !event->isAutoRepeat()) {
        const QModelIndexList selected = selectionModel()->selectedRows();
        if (!selected.isEmpty()) {
            // selectedRows gives the index in column 0, which is the editable cell. edit opens it
            // although F2 is not among the edit triggers.
            edit(selected.front());
            return;
        }
    }
    QTreeView::keyReleaseEvent(event);
}

TGlobalDataPage::TGlobalDataPage(TEditorPage id, QWidget *parent) : TNodePage(id, parent) {}

bool TGlobalDataPage::showNode(TFOSFile &f, const TNodePath &path, const TMyRec &)
{
    // The file is borrowed, not owned, and is referred to until release or the next showNode.
    m_file = &f;
    m_dataNode = path;
    rebuild();
    return true;
}

void TGlobalDataPage::release()
{
    // Both are cleared before rebuild, so that payload returns null there and no row is read from
    // the file being let go.
    m_file = nullptr;
    m_dataNode.reset();
    rebuild(); // no payload: empty lists that refer to nothing
}

TBytes *TGlobalDataPage::payload() const
{
    // Looked up from the path on each call rather than kept as a pointer to the bytes.
    return m_file && m_dataNode ? PayloadAt(*m_file, *m_dataNode) : nullptr;
}

TGlobalDataList *TGlobalDataPage::makeList(const char *name,
                                           const std::vector<TGlobalDataList::TColumn> &columns)
{
    // The check calls the virtual acceptsValue when an edit is made, not here, so a derived
    // constructor can safely call makeList.
    auto *list = new TGlobalDataList(name, columns,
                                     [this](const QString &value) { return acceptsValue(value); });
    connect(list->rows(), &TGlobalDataModel::valueKept, this, &TGlobalDataPage::commitKeptNode);
    // commit walks m_lists, so a list that is not entered here would never have its edits written.
    m_lists.push_back(list);
    return list;
}

void TGlobalDataPage::commitKeptNode()
{
    if (!m_file || !m_dataNode)
        return;
    // The name has to be set first, as it applies to the commit that follows.
    nameNextCommit(pageId() == epGD04 ? "Edit global variable" : "Edit statistic");
    // Undone, the entry is selected again, which shows this page rather than the bytes.
    commitRecorded(*m_file, *m_dataNode, TMyRec(), m_dataNode->parent());
}

std::vector<TNodePath> TGlobalDataPage::commit(TFOSFile &f, const TNodePath &path, const TMyRec &)
{
    TBytes *data = PayloadAt(f, path);
    bool stale = false;
    // Every list is settled, also when there is no payload: each kept edit then counts as stale
    // and is dropped. A refused edit is dropped too, but causes no rebuild, and its cell goes on
    // showing the old value.
    for (TGlobalDataList *list : m_lists)
        list->rows()->settleEdits([&](size_t offset, const QString &value) {
            const TValueWrite result =
                data ? writeValue(*data, m_binding, offset, value) : TValueWrite::Stale;
            stale = stale || result == TValueWrite::Stale;
            return result == TValueWrite::Written;
        });
    if (stale && !m_rebuildPending) {
        // Not now: the edit that was committed is still closing its editor over the rows.
        m_rebuildPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before rebuilding, so that a stale edit found from here on can queue
                // another rebuild. With the page as context object, a queued call is discarded if
                // the page is destroyed first.
                m_rebuildPending = false;
                rebuild();
            },
            Qt::QueuedConnection);
    }
    return {};
}

void TGlobalDataPage::reportParse(TParseOutcome outcome)
{
    if (outcome == TParseOutcome::NotEnough)
        emit message(QMessageBox::Critical, "Error", kMsgNotEnough);
    else if (outcome == TParseOutcome::NotAllParsed)
        emit message(QMessageBox::Warning, "Warning", kMsgNotAllParsed);
}

void TGlobalDataPage::exportList(const TGlobalDataList *list)
{
    const QString fileName = dialogs().chooseCsvFile(this);
    // An empty name means that no file was chosen, and nothing is written or reported.
    if (fileName.isEmpty())
        return;
    int error = 0;
    if (!WriteCsvFile(ModelFileName(fileName), list->csvLines(ListSeparator()), &error))
        emit message(QMessageBox::Critical, "Error", CsvWriteErrorText(fileName, error));
}

QWidget *TGlobalDataPage::makeExportPanel(const char *panelName, const char *buttonName,
                                          TGlassButton **button, const TGlobalDataList *list)
{
    // The panel has no parent yet; adding it to the caller's layout gives it one.
    auto *panel = new QWidget;
    panel->setObjectName(panelName);
    panel->setFixedHeight(kExportPanelHeight);
    *button = CreateGlassButton(panel, "Export list", giExport, QRect(2, 2, 100, 25));
    (*button)->setObjectName(buttonName);
    // The list is read at the click, so the export follows the sort order of that moment. Edits
    // still waiting to be written are not in it.
    connect(*button, &QPushButton::clicked, this, [this, list] { exportList(list); });
    return panel;
}

TMiscStatsPage::TMiscStatsPage(QWidget *parent) : TGlobalDataPage(epGD01, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pcGD01 = new TFlatTabWidget;
    pcGD01->setObjectName("pcGD01");
    // Set on the tab widget, the font passes down to the tab bar and the lists, which get none of
    // their own.
    pcGD01->setFont(ListFont());
    layout->addWidget(pcGD01);

    // The order matters: rebuild uses a category from 0 to 5 directly as the index of its tab, and
    // 6 for "Other".
    static const char *const kTabs[7] = {"General", "Quest", "Combat", "Crafting",
                                         "Crime",   "Towns", "Other"};
    for (int i = 0; i < 7; ++i) {
        const QByteArray name = "lvGD01Type" + QByteArray::number(i + 1);
        lvGD01Type[i] = makeList(name, {{"Value", 100}, {"Description", 0}});
        pcGD01->addTab(lvGD01Type[i], kTabs[i]);
    }

    auto *all = new QWidget;
    auto *allLayout = new QVBoxLayout(all);
    allLayout->setContentsMargins(0, 0, 0, 0);
    allLayout->setSpacing(0);
    lvGD01All = makeList("lvGD01All", {{"Value", 100}, {"Category", 100}, {"Description", 0}});
    allLayout->addWidget(lvGD01All, 1);
    pnGD01All = makeExportPanel("pnGD01All", "btnGD01All", &btnGD01All, lvGD01All);
    allLayout->addWidget(pnGD01All);
    // Added after the seven category tabs, "All" has index 7. rebuild uses that number, and
    // selectPayloadRow takes the last tab.
    pcGD01->addTab(all, "All");
}

void TMiscStatsPage::rebuild()
{
    pcGD01->setCurrentIndex(7);
    for (TGlobalDataList *list : lvGD01Type)
        list->clearRows();
    lvGD01All->clearRows();
    // The old rows and their binding go before the payload is looked up, so a node without one
    // leaves neither behind.
    unbindPayload();
    const TBytes *data = payload();
    if (!data)
        return;
    bindPayload(*data);

    std::vector<TMiscStat> stats;
    const TParseOutcome outcome = ParseMiscStats(data->span(), stats);
    std::vector<TGlobalDataModel::TRow> inTab[7];
    std::vector<TGlobalDataModel::TRow> all;
    all.reserve(stats.size());
    for (const TMiscStat &s : stats) {
        const QString value = QString::number(s.Value);
        const QString name = AnsiToQString(std::string(s.Name.Data()));
        // Category 3 goes to tab 3, "Crafting", and category 7 to tab 6, "Other". Category 6 and
        // those above 7 have no tab of their own and give -1, so their statistics appear under
        // "All" alone.
        const int list = s.Category <= 5 ? s.Category : s.Category == 7 ? 6 : -1;
        if (list >= 0)
            inTab[list].push_back({{value, name}, s.ValueOffset});
        // The same offset goes into both rows, so either one leads to the same value in the
        // payload.
        all.push_back({{value, AnsiToQString(StatCategoryName(s.Category)), name}, s.ValueOffset});
    }
    for (int i = 0; i < 7; ++i)
        lvGD01Type[i]->setRows(std::move(inTab[i]));
    lvGD01All->setRows(std::move(all));
    // Reported after the lists are filled, so what could be read is shown even when the outcome is
    // an error.
    reportParse(outcome);
    pcGD01->setCurrentIndex(0);
}

bool TMiscStatsPage::selectPayloadRow(int row)
{
    const std::optional<size_t> offset = PayloadRowOffset(payload(), row, &ParseMiscStats);
    if (!offset)
        return false;
    pcGD01->setCurrentIndex(pcGD01->count() - 1); // "All", the last tab
    return lvGD01All->selectValueAt(*offset);
}

bool TMiscStatsPage::acceptsValue(const QString &value) const
{
    return ParseMiscStatValue(value.toStdString()).has_value();
}

TValueWrite TMiscStatsPage::writeValue(TBytes &data, TPayloadBinding &binding, size_t valueOffset,
                                       const QString &value) const
{
    return WriteMiscStatValue(data, binding, valueOffset, value.toStdString());
}

TGlobalVariablesPage::TGlobalVariablesPage(QWidget *parent) : TGlobalDataPage(epGD04, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lvGD04 = makeList("lvGD04", {{"Value", 200}, {"Form ID", 0}});
    lvGD04->setFont(ListFont());
    layout->addWidget(lvGD04, 1);
    pnGD04 = makeExportPanel("pnGD04", "btnGD04", &btnGD04, lvGD04);
    layout->addWidget(pnGD04);
}

void TGlobalVariablesPage::rebuild()
{
    lvGD04->clearRows();
    unbindPayload();
    if (const TBytes *data = payload()) {
        // The binding is made from the same bytes the rows are parsed from; writeValue later
        // receives it together with a row's offset.
        bindPayload(*data);
        std::vector<TGlobalVariable> vars;
        const TParseOutcome outcome = ParseGlobalVariables(data->span(), vars);
        std::vector<TGlobalDataModel::TRow> rows;
        rows.reserve(vars.size());
        for (const TGlobalVariable &v : vars)
            rows.push_back(
                {{FloatText(double(v.Value)), QString::fromStdString(FormIDToStr(v.FormID))},
                 v.ValueOffset});
        lvGD04->setRows(std::move(rows));
        reportParse(outcome);
    }
    // The value column has always ended one pixel wider than its designed 200.
    lvGD04->setColumnWidth(0, 201);
}

bool TGlobalVariablesPage::selectPayloadRow(int row)
{
    const std::optional<size_t> offset = PayloadRowOffset(payload(), row, &ParseGlobalVariables);
    // Without an offset the list is not asked, and the selection stays as it was.
    return offset && lvGD04->selectValueAt(*offset);
}

bool TGlobalVariablesPage::acceptsValue(const QString &value) const
{
    // The arguments match those in writeValue, so that both read a typed text the same way.
    return ParseFloatInput(value, true).value.has_value();
}

TValueWrite TGlobalVariablesPage::writeValue(TBytes &data, TPayloadBinding &binding,
                                             size_t valueOffset, const QString &value) const
{
    // The text passed acceptsValue; a number beyond the range of a float is refused here.
    const std::optional<double> number = ParseFloatInput(value, true).value;
    if (!number)
        return TValueWrite::Refused;
    return WriteGlobalVariableValue(data, binding, valueOffset, *number);
}

} // namespace quillmark
