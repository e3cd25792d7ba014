/*
 * Turns one loaded save into tables of where its bytes go, and lets the user act on a row.
 * showReport computes the size rows and reads the script data once, hands each result to its model
 * through setRows, then sorts every table again. Each table is a source model under a sort proxy
 * under a view, so a row taken from a view has to be mapped back before it indexes the model's
 * rows. The models answer separate roles for text, sort value and bar length, and the delegate
 * paints from the last. The constructor has to build all the tabs before any fill, since filling
 * and clearing use their widgets unchecked.
 */
#include "edits/reportpage.h"

#include "browser/counttext.h"
#include "browser/dialogs.h"
#include "controls/styled/glassimages.h"
#include "controls/styled/tglassbutton.h"
#include "edits/listviews.h"
#include "edits/pluginstab.h"
#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrushealth.h"
#include "model/text/vocabulary.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace quillmark {

namespace {

// The height leaves two pixels above and below the buttons on these panels: they start at y 2 and
// are 25 high, and 2 + 25 + 2 = 29.
constexpr int kPanelHeight = 29;

// The list's row look, with the size drawn as a bar under the number: the longest bar is the
// largest row's.
class TBarDelegate : public TListRowDelegate
{
public:
    TBarDelegate(QAbstractItemView *view, int barColumn)
        : TListRowDelegate(view), m_barColumn(barColumn)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The base paints the whole cell first, so the bar lies over the finished text and
        // selection.
        TListRowDelegate::paint(painter, option, index);
        if (index.column() != m_barColumn)
            return;
        // A cell for which the model gives no fraction reads as 0 and so gets no bar.
        const double fraction = index.data(TSizeRowsModel::kBarRole).toDouble();
        // The insets take 6 pixels off the width: a cell 160 wide leaves a track of 154, and a
        // fraction of 0.25 gives 38.5, rounded by the added 0.5 to a bar of 39. A row far smaller
        // than the largest can round to 0 and shows no bar.
        const QRect track = option.rect.adjusted(2, 3, -4, -3);
        const int width = static_cast<int>(fraction * track.width() + 0.5);
        if (width <= 0)
            return;
        painter->save();
        // See-through, so that the number stays readable on top of it.
        painter->fillRect(QRect(track.left(), track.top(), width, track.height()),
                          QColor(0x33, 0x77, 0xDD, 0x60));
        painter->restore();
    }

private:
    int m_barColumn;
};

} // namespace

TSizeRowsModel::TSizeRowsModel(const QString &nameCaption, bool groups, QObject *parent)
    : QAbstractTableModel(parent), m_nameCaption(nameCaption), m_groups(groups)
{}

int TSizeRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

// The two shapes have different column counts, and data, headerData and barColumn all depend on
// the same flag. A new column has to be added to the captions, the values array and, if it moves
// the size, to barColumn together.
int TSizeRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (m_groups ? 5 : 3);
}

QVariant TSizeRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const TSizeRow &row = m_rows[static_cast<size_t>(index.row())];
    const int column = index.column();
    const uint64_t size = row.Stored;
    if (role == kBarRole) {
        // The test for a zero largest guards the division below, for an empty table as well as for
        // one whose rows all hold 0 bytes.
        if (column != barColumn() || m_largest == 0)
            return {};
        return static_cast<double>(size) / static_cast<double>(m_largest);
    }
    if (role != Qt::DisplayRole && role != Qt::UserRole)
        return {};
    const bool text = role == Qt::DisplayRole;
    // Names are stored as 8-bit text and converted for each request, for display and sorting
    // alike; the rows keep the stored bytes, which the strip signal needs.
    if (column == 0)
        return QString::fromUtf8(AnsiToUtf8(row.Name));
    // The share column, last in both shapes.
    if (column == columnCount() - 1)
        return text ? QVariant(QString::fromLatin1(SharePercent(size, m_fileSize)))
                    : QVariant(static_cast<qulonglong>(size));
    // Indexed by column; entry 0 is a filler, because the name has returned above. With groups,
    // columns 1 to 3 give forms, stored and inflated bytes. Without them only column 1 gets here,
    // since column 2 is the share, so that entry has to be the size.
    const uint64_t values[] = {0, m_groups ? row.Forms : size, size, row.Inflated};
    const uint64_t value = values[column];
    return text ? QVariant(CountNumber(value)) : QVariant(static_cast<qulonglong>(value));
}

QVariant TSizeRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const groupCaptions[] = {nullptr, "Change forms", "Stored bytes",
                                                "Inflated bytes", "Share of file (%)"};
    static const char *const sectionCaptions[] = {nullptr, "Bytes", "Share of file (%)"};
    // The first caption comes from the constructor, so the null at index 0 of both arrays is never
    // turned into a string.
    if (section == 0)
        return m_nameCaption;
    // Keeps the lookup inside the shorter array too: without groups, section 3 would lie past the
    // end of its captions.
    if (section < 0 || section >= columnCount())
        return {};
    return QString::fromLatin1(m_groups ? groupCaptions[section] : sectionCaptions[section]);
}

void TSizeRowsModel::setRows(std::vector<TSizeRow> rows, uint64_t fileSize)
{
    // The reset brackets the change of rows, total and largest together, so that the proxy and
    // view do not ask for cells while these disagree. It also drops the view's selection and
    // current row.
    beginResetModel();
    m_rows = std::move(rows);
    m_fileSize = fileSize;
    // Starts from 0 on each fill, or a larger row of the previous save would shorten all the new
    // bars.
    m_largest = 0;
    for (const TSizeRow &r : m_rows)
        m_largest = std::max(m_largest, r.Stored);
    endResetModel();
}

TScriptRowsModel::TScriptRowsModel(const QString &nameCaption, QObject *parent)
    : QAbstractTableModel(parent), m_nameCaption(nameCaption)
{}

int TScriptRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TScriptRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant TScriptRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const TPapyrusSizeRow &row = m_rows[static_cast<size_t>(index.row())];
    const int column = index.column();
    // The role is the other model's constant because the one delegate class serves both models and
    // asks for that role only.
    if (role == TSizeRowsModel::kBarRole) {
        if (column != kBarColumn || m_largest == 0)
            return {};
        return static_cast<double>(row.Bytes) / static_cast<double>(m_largest);
    }
    if (role != Qt::DisplayRole && role != Qt::UserRole)
        return {};
    const bool text = role == Qt::DisplayRole;
    switch (column) {
    case 0: {
        const QString name = QString::fromUtf8(AnsiToUtf8(row.Name));
        // Sorted by the name alone, so that a stub stands among its namesakes.
        return text && row.Undefined ? name + "  (undefined)" : name;
    }
    case 1:
        return text ? QVariant(CountNumber(row.Instances)) : QVariant(qulonglong(row.Instances));
    // Bytes and share sort by the same number, as the share grows with the bytes. Only the display
    // text differs: column 3 gives the percentage of the script block, not of the file.
    case 2:
    case 3:
        if (text && column == 3)
            return QString::fromLatin1(SharePercent(row.Bytes, m_blockSize));
        return text ? QVariant(CountNumber(row.Bytes)) : QVariant(qulonglong(row.Bytes));
    default:
        return {};
    }
}

QVariant TScriptRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const captions[] = {nullptr, "Instances", "Bytes",
                                           "Share of script data (%)"};
    if (section == 0)
        return m_nameCaption;
    if (section < 0 || section >= columnCount())
        return {};
    return QString::fromLatin1(captions[section]);
}

void TScriptRowsModel::setRows(std::vector<TPapyrusSizeRow> rows, uint64_t blockSize)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_blockSize = blockSize;
    m_largest = 0;
    // The largest row fills its whole bar whatever its share: rows of 400 and 100 bytes give
    // fractions of 1 and 0.25, even in a block of 10,000 bytes.
    for (const TPapyrusSizeRow &r : m_rows)
        m_largest = std::max(m_largest, r.Bytes);
    endResetModel();
}

TReportPage::TReportPage(QWidget *parent) : TNodePage(epReport, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    lbReportTotal = new QLabel;
    lbReportTotal->setObjectName("lbReportTotal");
    lbReportTotal->setIndent(4);
    QFont bold = lbReportTotal->font();
    bold.setBold(true);
    lbReportTotal->setFont(bold);
    layout->addWidget(lbReportTotal);

    pcReport = new QTabWidget;
    pcReport->setObjectName("pcReport");
    layout->addWidget(pcReport, 1);

    makeTab(m_sections, "lvReportSections", "By section", "Section", false, new QWidget);
    makeTab(m_types, "lvReportTypes", "By type", "Type", true, new QWidget);

    // Created here rather than inside the call, because the button panel is added below the table
    // through the layout that makeTab gives this page.
    auto *pluginPage = new QWidget;
    makeTab(m_plugins, "lvReportPlugins", "By plugin", "Plugin", true, pluginPage);
    auto *panel = new QWidget;
    panel->setFixedHeight(kPanelHeight);
    btnReportStrip = CreateGlassButton(panel, "Remove change forms of this plugin…", giDelete,
                                       QRect(2, 2, 260, 25));
    btnReportStrip->setObjectName("btnReportStrip");
    btnReportStrip->setEnabled(false);
    connect(btnReportStrip, &QPushButton::clicked, this, [this] {
        // The row is looked up at the click, not remembered, so sorting or refilling in between
        // cannot make it point at another plugin. The name goes out in its stored bytes, unlike
        // the filter text in rowActivated, which is converted for display.
        const int row = selectedPluginRow();
        if (row >= 0)
            emit pluginStripRequested(
                QByteArray::fromStdString(m_pluginRows->rows()[size_t(row)].Name));
    });
    pluginPage->layout()->addWidget(panel);
    // Taken only after makeTab, because setting a model on a view gives it a new selection model.
    QItemSelectionModel *selection = m_plugins.view->selectionModel();
    // Both signals are needed, as the button depends on the current row and on its being selected,
    // and either can change while the other stays: a row can be deselected and still be current.
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
            [this] { updateStripButton(); });
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            [this] { updateStripButton(); });
    makeScriptsTab();
    m_loadOrder = new TPluginsTab([this] { return dialogs().chooseLoadOrderFile(this); });
    m_loadOrder->setObjectName("tsReportLoadOrder");
    // Passed on as this page's own signal, so the window has one place to listen for filter
    // requests from the group tables and from this tab.
    connect(m_loadOrder, &TPluginsTab::formsFilterRequested, this,
            &TReportPage::formsFilterRequested);
    pcReport->addTab(m_loadOrder, "Plugins");
}

void TReportPage::makeTab(TTab &tab, const char *name, const QString &caption,
                          const QString &nameCaption, bool groups, QWidget *page)
{
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    // The model belongs to the page, while the view goes into the layout of the tab's page widget.
    auto *model = new TSizeRowsModel(nameCaption, groups, this);
    // Tells the tabs apart by address, so any tab with groups other than the types is taken for
    // the plugins. The sections' model gets no typed pointer and is reached by a cast of its tab's
    // model.
    if (groups)
        (&tab == &m_types ? m_typeRows : m_pluginRows) = model;
    makeTable(tab, name, model, model->barColumn(), groups);
    pageLayout->addWidget(tab.view, 1);
    QHeaderView *header = tab.view->horizontalHeader();
    header->resizeSection(0, groups ? 200 : 170);
    // The lambda keeps a pointer to the tab, which works because the tabs are members of the page
    // and live as long as the connection. A local or moved tab would leave it dangling.
    TTab *t = &tab;
    if (groups)
        connect(tab.view, &QAbstractItemView::doubleClicked, this,
                [this, t](const QModelIndex &index) { rowActivated(*t, index); });
    pcReport->addTab(page, caption);
}

void TReportPage::makeTable(TTab &tab, const char *name, QAbstractTableModel *model, int barColumn,
                            bool bySize)
{
    tab.model = model;
    tab.barColumn = barColumn;
    tab.proxy = new QSortFilterProxyModel(this);
    tab.proxy->setSourceModel(tab.model);
    // Sorting goes by the raw numbers: as display text, 1000 would come before 99.
    tab.proxy->setSortRole(Qt::UserRole);
    tab.proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    tab.view = new QTableView;
    tab.view->setObjectName(name);
    tab.view->setModel(tab.proxy);
    // Runs before the delegate is replaced below, and the view must already have its model, as the
    // header sizes set further down apply to existing columns.
    SetUpList(tab.view, QAbstractItemView::SingleSelection);
    // Painted by a delegate of its own, the list's look and a bar.
    QAbstractItemDelegate *plain = tab.view->itemDelegate();
    tab.view->setItemDelegate(new TBarDelegate(tab.view, barColumn));
    // A view does not take ownership of its delegate, so the replaced one is deleted by hand, and
    // only after the new one is in place.
    delete plain;
    QHeaderView *header = tab.view->horizontalHeader();
    header->setSectionsClickable(true);
    header->resizeSection(0, 200);
    // The column with the bar is wider, to give the bars room to differ. Callers may change the
    // width of column 0 afterwards.
    for (int c = 1; c < tab.model->columnCount(); ++c)
        header->resizeSection(c, c == barColumn ? 160 : 110);
    TTab *t = &tab;
    connect(header, &QHeaderView::sectionClicked, this, [this, t](int c) { sortTab(*t, c); });
    // Groups come largest first; sections in file order, without an arrow.
    if (bySize)
        tab.sortColumn = barColumn;
    // Only the arrow is set here; the rows are first sorted when showReport fills them.
    SetSortArrow(header, tab.sortColumn, tab.ascending);
}

void TReportPage::makeScriptsTab()
{
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(2);

    lbScriptsState = new QLabel;
    lbScriptsState->setObjectName("lbScriptsState");
    lbScriptsState->setWordWrap(true);
    lbScriptsState->setMargin(6);
    lbScriptsState->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbScriptsState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pageLayout->addWidget(lbScriptsState);

    m_scriptsContent = new QWidget;
    auto *contentLayout = new QVBoxLayout(m_scriptsContent);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(2);
    pnScriptsHealth = new QWidget;
    pnScriptsHealth->setObjectName("pnScriptsHealth");
    auto *grid = new QGridLayout(pnScriptsHealth);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(1);
    // The size on a line of its own, then three figures a row: counts, what is broken, what
    // runs.
    static const char *const figures[][2] = {
        {"Script data", "lbScriptsSize"},
        {"Scripts", "lbScriptsScripts"},
        {"Script instances", "lbScriptsInstances"},
        {"Undefined scripts", "lbScriptsUndefined"},
        {"Instances of undefined scripts", "lbScriptsUndefinedInstances"},
        {"Unattached instances", "lbScriptsUnattached"},
        {"Instances whose created form is gone", "lbScriptsMissingForms"},
        {"Scripts with a missing parent", "lbScriptsMissingParents"},
        {"Instances with mismatched members", "lbScriptsMismatched"},
        {"Active scripts", "lbScriptsActive"},
        {"Suspended stacks", "lbScriptsSuspended"},
    };
    // The counter gives the grid place. The size, at -2, takes row 0 and spans the five columns
    // after its caption, then the counter restarts at 0. Figure 4 goes to row 1 + 4 / 3 = 2 and
    // column (4 % 3) * 2 = 2, with its value in column 3.
    int n = -2; // the size takes a whole row
    for (const auto &figure : figures) {
        auto *caption = new QLabel(QString::fromLatin1(figure[0]) + ":");
        auto *value = new QLabel;
        value->setObjectName(figure[1]);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        const int row = n < 0 ? 0 : 1 + n / 3;
        const int column = n < 0 ? 0 : (n % 3) * 2;
        grid->addWidget(caption, row, column);
        grid->addWidget(value, row, column + 1, 1, n < 0 ? 5 : 1);
        // Filled in the order of the figures above, which showScripts relies on: label 0 is the
        // size, and label i + 1 takes its count i. A figure added or moved here has to be added or
        // moved there too.
        m_healthValues.push_back(value);
        n = n < 0 ? 0 : n + 1;
    }
    // Spare width goes to the value columns 1, 3 and 5, so the captions stay next to their values.
    for (int c = 0; c < 6; c += 2)
        grid->setColumnStretch(c + 1, 1);
    contentLayout->addWidget(pnScriptsHealth);

    auto *tables = new QSplitter(Qt::Vertical);
    tables->setChildrenCollapsible(false);
    m_scriptRows = new TScriptRowsModel("Script", this);
    m_scriptPluginRows = new TScriptRowsModel("Plugin", this);
    makeTable(m_scripts, "lvReportScripts", m_scriptRows, TScriptRowsModel::kBarColumn, true);
    makeTable(m_scriptPlugins, "lvReportScriptPlugins", m_scriptPluginRows,
              TScriptRowsModel::kBarColumn, true);
    for (QTableView *view : {m_scripts.view, m_scriptPlugins.view}) {
        view->horizontalHeader()->resizeSection(0, 260);
        tables->addWidget(view);
    }
    contentLayout->addWidget(tables, 1);
    pageLayout->addWidget(m_scriptsContent, 1);

    auto *panel = new QWidget;
    panel->setFixedHeight(kPanelHeight);
    btnCleanScripts = CreateGlassButton(panel, "Clean scripts…", giDelete, QRect(2, 2, 140, 25));
    btnCleanScripts->setObjectName("btnCleanScripts");
    btnCleanScripts->setEnabled(false);
    connect(btnCleanScripts, &QPushButton::clicked, this, &TReportPage::scriptCleanRequested);
    pageLayout->addWidget(panel);
    pcReport->addTab(page, "Scripts");
    // Comes last, because it uses both models, the labels and the button made above. It leaves the
    // tab in its empty state until a save is shown.
    clearScripts();
}

void TReportPage::showReport(const TFOSFile &f)
{
    // The file size is the sum of the section sizes, so the shares on the first tab add up to the
    // whole apart from rounding. It has to be added up before the rows are moved into the model.
    std::vector<TSizeRow> sections = SectionSizes(f);
    uint64_t fileSize = 0;
    for (const TSizeRow &r : sections)
        fileSize += r.Stored;
    lbReportTotal->setText(QString("File size: %1 bytes    Change forms: %2")
                               .arg(CountNumber(fileSize), CountNumber(f.ChangeForms.size())));
    static_cast<TSizeRowsModel *>(m_sections.model)->setRows(std::move(sections), fileSize);
    m_typeRows->setRows(ChangeFormSizes(f, TSizeGroup::Type), fileSize);
    m_pluginRows->setRows(ChangeFormSizes(f, TSizeGroup::Plugin), fileSize);
    // The script data is read once, for the Scripts and the Plugins tab.
    const TGlobalData *entry = FindPapyrusEntry(f);
    // Stays in this scope until the end, as the two calls below are given pointers into it. It is
    // empty when the save has no script entry.
    const std::optional<TPapyrusRead> read =
        entry ? std::optional(ReadPapyrus(entry->Data.span(), f.FormVersion)) : std::nullopt;
    showScripts(f, fileSize, read ? &*read : nullptr);
    // Script instances are counted only from data that was understood; otherwise the tab gets null
    // and compares the plugins without a new count.
    m_loadOrder->show(f, read && read->Understood ? &read->Index : nullptr);
    // Each tab keeps the order the user chose.
    for (TTab *tab : {&m_sections, &m_types, &m_plugins, &m_scripts, &m_scriptPlugins})
        tab->proxy->sort(tab->sortColumn,
                         tab->ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Needed although the button follows the selection's signals: a model reset clears the
    // selection without sending them, and the button would stay enabled with no row selected.
    updateStripButton();
}

void TReportPage::showScripts(const TFOSFile &f, uint64_t fileSize, const TPapyrusRead *reading)
{
    // Starting from the empty state lets the early returns below just set a message: the figures
    // are already hidden, the tables empty and the cleaning button disabled.
    clearScripts();
    const TGlobalData *entry = FindPapyrusEntry(f);
    if (!entry || !reading) {
        lbScriptsState->setText("The save has no script data.");
        return;
    }
    const std::span<const uint8_t> block = entry->Data.span();
    // The health and both tables come from the same index.
    const TPapyrusRead &read = *reading;
    if (!read.Understood) {
        lbScriptsState->setText(
            QString("The script data (%1 bytes) is not understood: %2, at offset %3 of the "
                    "block. It is shown as raw bytes only, and cannot be cleaned.")
                .arg(CountNumber(block.size()), QString::fromStdString(read.Reason),
                     CountNumber(read.StoppedAt)));
        return;
    }
    // Reached only for understood data, as the health and both tables rest on the index being
    // complete.
    const TPapyrusFileHealth health = PapyrusFileHealth(f, block, read.Index);
    const QString size =
        QString("%1 bytes, %2 % of the file")
            .arg(CountNumber(block.size()),
                 QString::fromLatin1(SharePercent(block.size(), fileSize)));
    // What a removed mod leaves behind stands out; the rest is information (the game keeps a
    // few unattached instances on purpose).
    const struct
    {
        uint64_t count;
        bool warns;
    } counts[] = {
        {read.Index.Scripts.size(), false},  {read.Index.Instances.size(), false},
        {health.UndefinedScripts, true},     {health.UndefinedInstances, true},
        {health.UnattachedInstances, false}, {health.MissingCreatedForms, true},
        {health.MissingParentScripts, true}, {health.MismatchedInstances, true},
        {health.ActiveScripts, false},       {health.SuspendedStacks, false},
    };
    m_healthValues[0]->setText(size);
    for (size_t i = 0; i < std::size(counts); ++i) {
        QLabel *value = m_healthValues[i + 1];
        value->setText(CountNumber(counts[i].count));
        const bool warn = counts[i].warns && counts[i].count != 0;
        // The style is set in both cases because the labels are reused from save to save: 3
        // undefined scripts turn red, 0 in the next save has to turn plain again, and 3 unattached
        // instances stay plain.
        value->setStyleSheet(warn ? "color: #B00000; font-weight: bold" : QString());
    }
    m_scriptRows->setRows(PapyrusSizes(f, block, read.Index, TPapyrusGroup::Script), block.size());
    m_scriptPluginRows->setRows(PapyrusSizes(f, block, read.Index, TPapyrusGroup::Plugin),
                                block.size());
    // The message and the figures are never shown together; this is the reverse of the end of
    // clearScripts.
    lbScriptsState->hide();
    m_scriptsContent->show();
    btnCleanScripts->setEnabled(true);
}

void TReportPage::clearScripts()
{
    // Also safe to repeat: empty rows with a total of 0 ask for no cell, so no share of 0 is
    // worked out.
    m_scriptRows->setRows({}, 0);
    m_scriptPluginRows->setRows({}, 0);
    for (QLabel *value : m_healthValues)
        value->clear();
    lbScriptsState->clear();
    lbScriptsState->show();
    m_scriptsContent->hide();
    btnCleanScripts->setEnabled(false);
}

void TReportPage::release()
{
    static_cast<TSizeRowsModel *>(m_sections.model)->setRows({}, 0);
    m_typeRows->setRows({}, 0);
    m_pluginRows->setRows({}, 0);
    clearScripts();
    // The Plugins tab keeps a pointer to the save it shows, so this has to run before that save is
    // destroyed.
    m_loadOrder->clear();
    lbReportTotal->clear();
    updateStripButton();
}

void TReportPage::sortTab(TTab &tab, int column)
{
    if (column < 0 || column >= tab.model->columnCount())
        return;
    // A second click on a column turns its order round. On By type, which starts at stored bytes
    // from the largest, the first click on that header therefore gives the smallest first, while a
    // click on the name starts at A.
    if (column == tab.sortColumn) {
        tab.ascending = !tab.ascending;
    } else {
        tab.sortColumn = column;
        // Names read best from A, sizes from the largest.
        tab.ascending = column == 0;
    }
    tab.proxy->sort(column, tab.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    SetSortArrow(tab.view->horizontalHeader(), column, tab.ascending);
}

int TReportPage::sourceRow(const TTab &tab)
{
    const QModelIndex current = tab.view->currentIndex();
    // The current index can outlive the selection, so it counts only while its row is selected.
    // Otherwise an action could hit a row that is not highlighted.
    if (!current.isValid() || !tab.view->selectionModel()->isRowSelected(current.row()))
        return -1;
    // View rows are in sorted order: the top row of a table sorted by size may be row 7 of the
    // model.
    return tab.proxy->mapToSource(current).row();
}

int TReportPage::selectedPluginRow() const
{
    const int row = sourceRow(m_plugins);
    // A row whose Plugin does not hold also gives -1, so the group is listed with its size but
    // cannot be stripped.
    if (row < 0 || !m_pluginRows->rows()[size_t(row)].Plugin)
        return -1;
    return row;
}

void TReportPage::updateStripButton()
{
    btnReportStrip->setEnabled(selectedPluginRow() >= 0);
}

void TReportPage::rowActivated(const TTab &tab, const QModelIndex &index)
{
    // The cast holds because only the tabs built by makeTab with groups are connected here; the
    // script tables have another model type and must not be.
    const auto *model = static_cast<const TSizeRowsModel *>(tab.model);
    const int row = tab.proxy->mapToSource(index).row();
    // An index that maps to nothing gives row -1 and is dropped here.
    if (row < 0 || row >= static_cast<int>(model->rows().size()))
        return;
    emit formsFilterRequested(QString::fromUtf8(AnsiToUtf8(model->rows()[size_t(row)].Name)));
}

} // namespace quillmark
