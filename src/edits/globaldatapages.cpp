#include "edits/globaldatapages.h"

#include "browser/dialogs.h"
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
#include <QLineEdit>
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
    parse(data->span(), rows);
    if (static_cast<size_t>(row) >= rows.size())
        return std::nullopt;
    return rows[static_cast<size_t>(row)].ValueOffset;
}
constexpr int kExportPanelHeight = 27;
constexpr int kRowOffsetRole = Qt::UserRole;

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
            if (current)
                painter.fillRect(r.left(), r.bottom() - 2, r.width(), 3,
                                 palette().color(QPalette::Highlight));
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

// A merge sort that needs nothing of `less` but an answer: the value comparison is not a
// strict weak order, which the standard sorts require. Stable: a row moves ahead of another
// only when it is strictly less.
template <class T, class Less> void StableSort(QList<T> &items, Less less)
{
    const qsizetype n = items.size();
    QList<T> merged(n);
    for (qsizetype width = 1; width < n; width *= 2) {
        for (qsizetype lo = 0; lo < n; lo += 2 * width) {
            const qsizetype mid = std::min(lo + width, n);
            const qsizetype hi = std::min(lo + 2 * width, n);
            qsizetype i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                merged[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid)
                merged[k++] = items[i++];
            while (j < hi)
                merged[k++] = items[j++];
        }
        items.swap(merged);
    }
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

int CompareGlobalDataCells(const QString &a, const QString &b, int column)
{
    if (column == 0) {
        const std::optional<int32_t> x = ParseMiscStatValue(a.toStdString());
        const std::optional<int32_t> y = ParseMiscStatValue(b.toStdString());
        if (!x || !y || *x == *y)
            return 0;
        return *x < *y ? -1 : 1;
    }
    return Sign(QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()));
}

// Only the value is edited, and what the typed text means is the page's to decide.
class TValueCellDelegate : public TListRowDelegate
{
public:
    explicit TValueCellDelegate(TGlobalDataList *list) : TListRowDelegate(list), m_list(list) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        if (index.column() != 0)
            return nullptr;
        return TListRowDelegate::createEditor(parent, option, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *,
                      const QModelIndex &index) const override
    {
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            m_list->valueEdited(index.row(), edit->text());
    }

private:
    TGlobalDataList *m_list;
};

TGlobalDataList::TGlobalDataList(const char *name, const std::vector<TColumn> &columns,
                                 QWidget *parent)
    : QTreeWidget(parent)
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
    setItemDelegate(new TValueCellDelegate(this));
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor(kListBackground));
    setPalette(p);

    QStringList captions;
    for (const TColumn &c : columns)
        captions << c.caption;
    setHeaderLabels(captions);
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[size_t(i)].width > 0)
            setColumnWidth(i, columns[size_t(i)].width);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    connect(header(), &QHeaderView::sectionClicked, this, &TGlobalDataList::sortByHeader);
}

void TGlobalDataList::clearRows()
{
    clear();
    m_sortColumn = 0;
    m_ascending = false;
    header()->setSortIndicator(-1, Qt::AscendingOrder);
}

QTreeWidgetItem *TGlobalDataList::addRow(const QStringList &texts, size_t valueOffset)
{
    auto *row = new QTreeWidgetItem(this, texts);
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    row->setData(0, kRowOffsetRole, qulonglong(valueOffset));
    return row;
}

size_t TGlobalDataList::valueOffset(const QTreeWidgetItem *row)
{
    return size_t(row->data(0, kRowOffsetRole).toULongLong());
}

bool TGlobalDataList::selectValueAt(size_t offset)
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = topLevelItem(i);
        if (valueOffset(row) == offset) {
            setCurrentItem(row);
            scrollToItem(row);
            return true;
        }
    }
    return false;
}

void TGlobalDataList::sortByHeader(int column)
{
    if (column == m_sortColumn)
        m_ascending = !m_ascending;
    else
        m_sortColumn = column;

    QTreeWidgetItem *selected = selectedItems().value(0);
    QList<QTreeWidgetItem *> rows = invisibleRootItem()->takeChildren();
    const int c = m_sortColumn;
    if (m_ascending)
        StableSort(rows, [c](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
            return CompareGlobalDataCells(a->text(c), b->text(c), c) < 0;
        });
    else
        StableSort(rows, [c](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
            return CompareGlobalDataCells(b->text(c), a->text(c), c) < 0;
        });
    addTopLevelItems(rows);
    if (selected)
        setCurrentItem(selected);
    SetSortArrow(header(), m_sortColumn, m_ascending);
}

std::vector<std::string> TGlobalDataList::csvLines(const std::string &separator) const
{
    std::vector<std::string> lines;
    lines.reserve(size_t(topLevelItemCount()));
    for (int r = 0; r < topLevelItemCount(); ++r) {
        const QTreeWidgetItem *row = topLevelItem(r);
        std::string line;
        for (int c = 0; c < columnCount(); ++c) {
            if (c > 0)
                line += separator;
            line += QStringToAnsi(row->text(c));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void TGlobalDataList::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2 && !event->isAutoRepeat()) {
        if (QTreeWidgetItem *row = selectedItems().value(0)) {
            editItem(row, 0);
            return;
        }
    }
    QTreeWidget::keyReleaseEvent(event);
}

void TGlobalDataList::valueEdited(int row, const QString &typed)
{
    if (QTreeWidgetItem *item = topLevelItem(row); item && m_onEdit)
        m_onEdit(item, typed);
}

TGlobalDataPage::TGlobalDataPage(TEditorPage id, QWidget *parent) : TNodePage(id, parent) {}

bool TGlobalDataPage::showNode(TFOSFile &f, const TNodePath &path, const TMyRec &)
{
    m_file = &f;
    m_dataNode = path;
    rebuild();
    return true;
}

void TGlobalDataPage::release()
{
    m_file = nullptr;
    m_dataNode.reset();
    rebuild(); // no payload: empty lists that refer to nothing
}

TBytes *TGlobalDataPage::payload() const
{
    if (!m_file || !m_dataNode)
        return nullptr;
    const TNodeInfo info = NodeInfo(*m_file, *m_dataNode);
    auto *bytes = std::get_if<TBytes *>(&info.Data);
    if (info.Kind != nkRawData || info.Size <= 0 || !bytes)
        return nullptr;
    return *bytes;
}

TValueWrite
TGlobalDataPage::storeValue(const std::function<TValueWrite(TBytes &, TPayloadBinding &)> &write)
{
    TBytes *data = payload();
    const TValueWrite result = data ? write(*data, m_binding) : TValueWrite::Stale;
    if (result == TValueWrite::Stale && !m_rebuildPending) {
        // Not now: the edit that asked is still closing its editor over the rows.
        m_rebuildPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_rebuildPending = false;
                rebuild();
            },
            Qt::QueuedConnection);
    }
    return result;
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
    if (fileName.isEmpty())
        return;
    int error = 0;
    if (!WriteCsvFile(QFile::encodeName(fileName).toStdString(), list->csvLines(ListSeparator()),
                      &error))
        emit message(
            QMessageBox::Critical, "Error",
            QString::fromLocal8Bit(CannotCreateFileText(
                QFile::encodeName(QDir::toNativeSeparators(fileName)).toStdString(), error)));
}

QWidget *TGlobalDataPage::makeExportPanel(const char *panelName, const char *buttonName,
                                          TGlassButton **button, const TGlobalDataList *list)
{
    auto *panel = new QWidget;
    panel->setObjectName(panelName);
    panel->setFixedHeight(kExportPanelHeight);
    *button = CreateGlassButton(panel, "Export list", giExport, QRect(2, 2, 100, 25));
    (*button)->setObjectName(buttonName);
    connect(*button, &QPushButton::clicked, this, [this, list] { exportList(list); });
    return panel;
}

TMiscStatsPage::TMiscStatsPage(QWidget *parent) : TGlobalDataPage(epGD01, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pcGD01 = new TFlatTabWidget;
    pcGD01->setObjectName("pcGD01");
    pcGD01->setFont(ListFont());
    layout->addWidget(pcGD01);

    const auto onEdit = [this](QTreeWidgetItem *row, const QString &typed) {
        valueEdited(row, typed);
    };
    static const char *const kTabs[7] = {"General", "Quest", "Combat", "Crafting",
                                         "Crime",   "Towns", "Other"};
    for (int i = 0; i < 7; ++i) {
        const QByteArray name = "lvGD01Type" + QByteArray::number(i + 1);
        lvGD01Type[i] = new TGlobalDataList(name, {{"Value", 100}, {"Description", 0}});
        lvGD01Type[i]->setEditHandler(onEdit);
        pcGD01->addTab(lvGD01Type[i], kTabs[i]);
    }

    auto *all = new QWidget;
    auto *allLayout = new QVBoxLayout(all);
    allLayout->setContentsMargins(0, 0, 0, 0);
    allLayout->setSpacing(0);
    lvGD01All =
        new TGlobalDataList("lvGD01All", {{"Value", 100}, {"Category", 100}, {"Description", 0}});
    lvGD01All->setEditHandler(onEdit);
    allLayout->addWidget(lvGD01All, 1);
    pnGD01All = makeExportPanel("pnGD01All", "btnGD01All", &btnGD01All, lvGD01All);
    allLayout->addWidget(pnGD01All);
    pcGD01->addTab(all, "All");
}

void TMiscStatsPage::rebuild()
{
    pcGD01->setCurrentIndex(7);
    for (TGlobalDataList *list : lvGD01Type)
        list->clearRows();
    lvGD01All->clearRows();
    unbindPayload();
    const TBytes *data = payload();
    if (!data)
        return;
    bindPayload(*data);

    std::vector<TMiscStat> stats;
    const TParseOutcome outcome = ParseMiscStats(data->span(), stats);
    for (const TMiscStat &s : stats) {
        const QString value = QString::number(s.Value);
        const QString name = AnsiToQString(std::string(s.Name.Data()));
        const int list = s.Category <= 5 ? s.Category : s.Category == 7 ? 6 : -1;
        if (list >= 0)
            lvGD01Type[list]->addRow({value, name}, s.ValueOffset);
        lvGD01All->addRow({value, AnsiToQString(StatCategoryName(s.Category)), name},
                          s.ValueOffset);
    }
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

void TMiscStatsPage::valueEdited(QTreeWidgetItem *row, const QString &typed)
{
    const QString trimmed = typed.trimmed();
    const size_t offset = TGlobalDataList::valueOffset(row);
    const TValueWrite result = storeValue([&](TBytes &data, TPayloadBinding &binding) {
        return WriteMiscStatValue(data, binding, offset, trimmed.toStdString());
    });
    if (result == TValueWrite::Written)
        row->setText(0, trimmed);
}

TGlobalVariablesPage::TGlobalVariablesPage(QWidget *parent) : TGlobalDataPage(epGD04, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lvGD04 = new TGlobalDataList("lvGD04", {{"Value", 200}, {"Form ID", 0}});
    lvGD04->setFont(ListFont());
    lvGD04->setEditHandler(
        [this](QTreeWidgetItem *row, const QString &typed) { valueEdited(row, typed); });
    layout->addWidget(lvGD04, 1);
    pnGD04 = makeExportPanel("pnGD04", "btnGD04", &btnGD04, lvGD04);
    layout->addWidget(pnGD04);
}

void TGlobalVariablesPage::rebuild()
{
    lvGD04->clearRows();
    unbindPayload();
    if (const TBytes *data = payload()) {
        bindPayload(*data);
        std::vector<TGlobalVariable> vars;
        const TParseOutcome outcome = ParseGlobalVariables(data->span(), vars);
        for (const TGlobalVariable &v : vars)
            lvGD04->addRow(
                {FloatText(double(v.Value)), QString::fromStdString(FormIDToStr(v.FormID))},
                v.ValueOffset);
        reportParse(outcome);
    }
    // The value column has always ended one pixel wider than its designed 200.
    lvGD04->setColumnWidth(0, 201);
}

bool TGlobalVariablesPage::selectPayloadRow(int row)
{
    const std::optional<size_t> offset = PayloadRowOffset(payload(), row, &ParseGlobalVariables);
    return offset && lvGD04->selectValueAt(*offset);
}

void TGlobalVariablesPage::valueEdited(QTreeWidgetItem *row, const QString &typed)
{
    const QString trimmed = typed.trimmed();
    const TFloatInput input = ParseFloatInput(trimmed, true);
    if (!input.value)
        return;
    const size_t offset = TGlobalDataList::valueOffset(row);
    const TValueWrite result = storeValue([&](TBytes &data, TPayloadBinding &binding) {
        return WriteGlobalVariableValue(data, binding, offset, *input.value);
    });
    if (result == TValueWrite::Written)
        row->setText(0, trimmed);
}

} // namespace quillmark
