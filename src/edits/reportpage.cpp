#include "edits/reportpage.h"

#include "controls/styled/glassimages.h"
#include "controls/styled/tglassbutton.h"
#include "edits/listviews.h"
#include "model/text/vocabulary.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmark {

namespace {

constexpr int kPanelHeight = 29;

QString Number(uint64_t value)
{
    return QLocale().toString(static_cast<qulonglong>(value));
}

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
        TListRowDelegate::paint(painter, option, index);
        if (index.column() != m_barColumn)
            return;
        const double fraction = index.data(TSizeRowsModel::kBarRole).toDouble();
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
        if (column != barColumn() || m_largest == 0)
            return {};
        return static_cast<double>(size) / static_cast<double>(m_largest);
    }
    if (role != Qt::DisplayRole && role != Qt::UserRole)
        return {};
    const bool text = role == Qt::DisplayRole;
    if (column == 0)
        return QString::fromUtf8(AnsiToUtf8(row.Name));
    // The share column, last in both shapes.
    if (column == columnCount() - 1)
        return text ? QVariant(QString::fromLatin1(SharePercent(size, m_fileSize)))
                    : QVariant(static_cast<qulonglong>(size));
    const uint64_t values[] = {0, m_groups ? row.Forms : size, size, row.Inflated};
    const uint64_t value = values[column];
    return text ? QVariant(Number(value)) : QVariant(static_cast<qulonglong>(value));
}

QVariant TSizeRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const groupCaptions[] = {nullptr, "Change forms", "Stored bytes",
                                                "Inflated bytes", "Share of file (%)"};
    static const char *const sectionCaptions[] = {nullptr, "Bytes", "Share of file (%)"};
    if (section == 0)
        return m_nameCaption;
    if (section < 0 || section >= columnCount())
        return {};
    return QString::fromLatin1(m_groups ? groupCaptions[section] : sectionCaptions[section]);
}

void TSizeRowsModel::setRows(std::vector<TSizeRow> rows, uint64_t fileSize)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_fileSize = fileSize;
    m_largest = 0;
    for (const TSizeRow &r : m_rows)
        m_largest = std::max(m_largest, r.Stored);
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

    auto *pluginPage = new QWidget;
    makeTab(m_plugins, "lvReportPlugins", "By plugin", "Plugin", true, pluginPage);
    auto *panel = new QWidget;
    panel->setFixedHeight(kPanelHeight);
    btnReportStrip = CreateGlassButton(panel, "Remove change forms of this plugin…", giDelete,
                                       QRect(2, 2, 260, 25));
    btnReportStrip->setObjectName("btnReportStrip");
    btnReportStrip->setEnabled(false);
    connect(btnReportStrip, &QPushButton::clicked, this, [this] {
        const int row = selectedPluginRow();
        if (row >= 0)
            emit pluginStripRequested(
                QByteArray::fromStdString(m_plugins.model->rows()[size_t(row)].Name));
    });
    pluginPage->layout()->addWidget(panel);
    QItemSelectionModel *selection = m_plugins.view->selectionModel();
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
            [this] { updateStripButton(); });
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            [this] { updateStripButton(); });
}

void TReportPage::makeTab(TTab &tab, const char *name, const QString &caption,
                          const QString &nameCaption, bool groups, QWidget *page)
{
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);

    tab.model = new TSizeRowsModel(nameCaption, groups, this);
    tab.proxy = new QSortFilterProxyModel(this);
    tab.proxy->setSourceModel(tab.model);
    tab.proxy->setSortRole(Qt::UserRole);
    tab.proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    tab.view = new QTableView;
    tab.view->setObjectName(name);
    tab.view->setModel(tab.proxy);
    SetUpList(tab.view, QAbstractItemView::SingleSelection);
    // Painted by a delegate of its own, the list's look and a bar.
    QAbstractItemDelegate *plain = tab.view->itemDelegate();
    tab.view->setItemDelegate(new TBarDelegate(tab.view, tab.model->barColumn()));
    delete plain;
    QHeaderView *header = tab.view->horizontalHeader();
    header->setSectionsClickable(true);
    header->resizeSection(0, groups ? 200 : 170);
    for (int c = 1; c < tab.model->columnCount(); ++c)
        header->resizeSection(c, c == tab.model->barColumn() ? 160 : 110);
    TTab *t = &tab;
    connect(header, &QHeaderView::sectionClicked, this, [this, t](int c) { sortTab(*t, c); });
    if (groups)
        connect(tab.view, &QAbstractItemView::doubleClicked, this,
                [this, t](const QModelIndex &index) { rowActivated(*t, index); });
    // Groups come largest first; sections in file order, without an arrow.
    if (groups)
        tab.sortColumn = tab.model->barColumn();
    SetSortArrow(header, tab.sortColumn, tab.ascending);
    pageLayout->addWidget(tab.view, 1);
    pcReport->addTab(page, caption);
}

void TReportPage::showReport(const TFOSFile &f)
{
    std::vector<TSizeRow> sections = SectionSizes(f);
    uint64_t fileSize = 0;
    for (const TSizeRow &r : sections)
        fileSize += r.Stored;
    lbReportTotal->setText(QString("File size: %1 bytes    Change forms: %2")
                               .arg(Number(fileSize), Number(f.ChangeForms.size())));
    m_sections.model->setRows(std::move(sections), fileSize);
    m_types.model->setRows(ChangeFormSizes(f, TSizeGroup::Type), fileSize);
    m_plugins.model->setRows(ChangeFormSizes(f, TSizeGroup::Plugin), fileSize);
    // Each tab keeps the order the user chose.
    for (TTab *tab : {&m_sections, &m_types, &m_plugins})
        tab->proxy->sort(tab->sortColumn,
                         tab->ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    updateStripButton();
}

void TReportPage::release()
{
    for (TTab *tab : {&m_sections, &m_types, &m_plugins})
        tab->model->setRows({}, 0);
    lbReportTotal->clear();
    updateStripButton();
}

void TReportPage::sortTab(TTab &tab, int column)
{
    if (column < 0 || column >= tab.model->columnCount())
        return;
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
    if (!current.isValid() || !tab.view->selectionModel()->isRowSelected(current.row()))
        return -1;
    return tab.proxy->mapToSource(current).row();
}

int TReportPage::selectedPluginRow() const
{
    const int row = sourceRow(m_plugins);
    if (row < 0 || !m_plugins.model->rows()[size_t(row)].Plugin)
        return -1;
    return row;
}

void TReportPage::updateStripButton()
{
    btnReportStrip->setEnabled(selectedPluginRow() >= 0);
}

void TReportPage::rowActivated(const TTab &tab, const QModelIndex &index)
{
    const int row = tab.proxy->mapToSource(index).row();
    if (row < 0 || row >= static_cast<int>(tab.model->rows().size()))
        return;
    emit formsFilterRequested(QString::fromUtf8(AnsiToUtf8(tab.model->rows()[size_t(row)].Name)));
}

} // namespace quillmark
