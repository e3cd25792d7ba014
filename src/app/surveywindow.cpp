/*
 * Shows surveyed save files in a sortable table and reports the one the user picks. showSurvey
 * hands the rows to the model, which never reorders them: sorting rearranges a vector of
 * positions, and cells, tooltips and colours are worked out from the row when the view asks. The
 * window keeps the sort column and direction and applies them again to each new survey. Double
 * click, Return and Enter all end in openRow, which emits saveChosen for a row that was read and
 * plays the error sound for one that was not.
 */
#include "app/surveywindow.h"

#include "browser/counttext.h"
#include "browser/dialogs.h"
#include "browser/filenames.h"
#include "edits/listviews.h"
#include "model/text/vocabulary.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace quillmark {

namespace {

// Wide enough for a location or plugin name of the usual length; the full text is in the
// cell's tooltip.
constexpr int kMaxColumnWidth = 260;
constexpr int kMinWidth = 640;

// Whether `column` holds numbers; they sort by value and read best from the largest.
bool IsNumberColumn(int column)
{
    switch (column) {
    case scLevel:
    case scFileSize:
    case scChangeForms:
    case scCreatedForms:
    case scScriptInstances:
    case scPlugins:
    case scMissingPlugins:
    case scLargestPluginBytes:
        return true;
    default:
        return false;
    }
}

// The value behind a number column, used both for the cell's text and as the sort key. No value
// means an empty cell, which sort puts after every row that has one.
std::optional<uint64_t> NumberOf(const TSurveyRow &row, int column)
{
    // What an unreadable file cannot tell stays empty, not 0: a 0 would read as a fact.
    const bool read = row.Error.empty();
    const auto known = [read](uint64_t n) { return read ? std::optional(n) : std::nullopt; };
    switch (column) {
    case scLevel:
        return known(row.Level);
    // The size does not pass through `known`, so it is shown for an unreadable file too.
    case scFileSize:
        return row.FileSize;
    case scChangeForms:
        return known(row.ChangeForms);
    case scCreatedForms:
        return known(row.CreatedForms);
    case scScriptInstances:
        return row.ScriptInstances;
    case scPlugins:
        return known(row.Plugins);
    case scMissingPlugins:
        return row.MissingPlugins;
    case scLargestPluginBytes:
        // Without a largest plugin the size stays empty, as the name beside it does, instead of
        // claiming 0 bytes.
        if (row.LargestPlugin.empty())
            return std::nullopt;
        return row.LargestPluginBytes;
    default:
        return std::nullopt;
    }
}

// The error without the file's path, which the File column shows already and which would
// push the reason out of sight: "The file is not a Fallout 4 save: …".
QString ReasonOf(const TSurveyRow &row)
{
    QString text = QString::fromStdString(row.Error);
    const QString path = PathText(row.File);
    // The test for an empty path matters: searching for an empty string succeeds at position 0 and
    // would put "The file" in front of the whole message. Only the first occurrence is replaced,
    // with a capital when it opens the sentence.
    if (const qsizetype at = path.isEmpty() ? -1 : text.indexOf(path); at >= 0)
        text.replace(at, path.size(), at == 0 ? "The file" : "the file");
    return text;
}

// The text of the columns that hold no number; a number column gives an empty string here, so
// callers ask IsNumberColumn first. The same text is the sort key.
QString TextOf(const TSurveyRow &row, int column)
{
    switch (column) {
    case scFile:
        return PathText(row.File.filename());
    case scCharacter:
        return QString::fromStdString(AnsiToUtf8(row.Character));
    case scLocation:
        return QString::fromStdString(AnsiToUtf8(row.Location));
    case scGameDate:
        return QString::fromStdString(AnsiToUtf8(row.GameDate));
    case scLargestPlugin:
        return QString::fromStdString(AnsiToUtf8(row.LargestPlugin));
    case scError:
        return ReasonOf(row);
    default:
        return {};
    }
}

// ASCII digits only. QChar::isDigit also accepts the digits of other scripts, for which the zero
// skipping and the comparison by character in NaturalCompare would not give the value.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Runs of digits compared by their value, so that Save2 comes before Save10 as a player
// numbers them, and the rest without regard to case. The locale's collator would do that only
// in some locales, and not at all in the C locale.
int NaturalCompare(QStringView a, QStringView b)
{
    // Two positions, because runs of equal value may differ in length: after "007" against "7" one
    // has moved by three and the other by one.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const auto run = [](QStringView s, qsizetype &at) {
                // Stops before the run's last digit, so "000" is compared as "0" and a run is
                // never empty.
                while (at + 1 < s.size() && s[at] == u'0' && IsDigit(s[at + 1]))
                    ++at; // leading zeros
                const qsizetype from = at;
                while (at < s.size() && IsDigit(s[at]))
                    ++at;
                return s.sliced(from, at - from);
            };
            const QStringView x = run(a, i);
            const QStringView y = run(b, j);
            // With leading zeros gone, the longer run is the larger number: "2" against "10" is
            // decided by 1 < 2. Nothing is converted to an integer, so a run of any length cannot
            // overflow.
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0)
                return c;
            continue;
        }
        if (const int c = a.sliced(i, 1).compare(b.sliced(j, 1), Qt::CaseInsensitive); c != 0)
            return c;
        ++i;
        ++j;
    }
    // One text is the beginning of the other as far as the comparison goes; the shorter comes
    // first, "Save" before "Save1".
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Also reached by texts that differ only in case or leading zeros, such as "save01" and
    // "Save1"; the stable sort then leaves them in the order they had.
    return 0;
}

} // namespace

int TSurveyModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int TSurveyModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : scColumnCount;
}

// Translates a shown row into the survey row behind it, or null when out of range. The pointer
// leads into m_rows: sorting leaves it valid, the next setRows does not.
const TSurveyRow *TSurveyModel::rowAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return &m_rows[m_order[static_cast<size_t>(row)]];
}

QVariant TSurveyModel::data(const QModelIndex &index, int role) const
{
    const TSurveyRow *row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!row)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (IsNumberColumn(column)) {
            const std::optional<uint64_t> n = NumberOf(*row, column);
            return n ? QLocale().toString(static_cast<qulonglong>(*n)) : QString();
        }
        return TextOf(*row, column);
    case Qt::ToolTipRole:
        // The whole path, and the whole reason, which the cells may cut short.
        if (column == scFile)
            return QDir::toNativeSeparators(PathText(row->File));
        // For an unreadable file every column but File shows the full error, path included, unlike
        // the shortened text in the Error column.
        if (!row->Error.empty())
            return QString::fromStdString(row->Error);
        if (!IsNumberColumn(column) && !TextOf(*row, column).isEmpty())
            return TextOf(*row, column);
        return {};
    case Qt::ForegroundRole:
        if (!row->Error.empty())
            return QColor(0xC0, 0x1C, 0x1C); // the Plugins tab's red
        return {};
    default:
        return {};
    }
}

QVariant TSurveyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= scColumnCount)
        return {};
    // Looked up by column number, so the captions must stay in the order of the sc constants.
    static const char *const captions[scColumnCount] = {"File",
                                                        "Character",
                                                        "Level",
                                                        "Location",
                                                        "Game date",
                                                        "File size",
                                                        "Change forms",
                                                        "Created forms",
                                                        "Script instances",
                                                        "Plugins",
                                                        "Missing plugins",
                                                        "Largest plugin",
                                                        "Largest plugin bytes",
                                                        "Error"};
    return QString::fromLatin1(captions[section]);
}

// Sorts m_order, the positions in m_rows by shown row. The sort is stable and starts from the
// current order, so sorting by Level and then by Location keeps the levels in order within each
// location.
void TSurveyModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= scColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after the signal above, because views and selection models may make their persistent
    // indexes in answer to it; those made then must be moved too.
    const QModelIndexList before = persistentIndexList();
    const std::vector<size_t> oldOrder = m_order;
    const bool descending = order == Qt::DescendingOrder;
    if (IsNumberColumn(column)) {
        // Worked out once per row rather than at each comparison, and indexed by position in
        // m_rows, which is what m_order's elements are.
        std::vector<std::optional<uint64_t>> keys;
        keys.reserve(m_rows.size());
        for (const TSurveyRow &row : m_rows)
            keys.push_back(NumberOf(row, column));
        std::stable_sort(m_order.begin(), m_order.end(), [&](size_t a, size_t b) {
            const std::optional<uint64_t> &x = keys[a];
            const std::optional<uint64_t> &y = keys[b];
            // Rows without a value go last in both directions: 5, none, 9 becomes 9, 5, none when
            // descending. Two such rows count as equal.
            if (!x || !y)
                return x && !y;
            // Descending swaps the operands instead of negating the result; a negated comparison
            // would call equal keys less than each other, which std::stable_sort does not allow.
            return descending ? *y < *x : *x < *y;
        });
    } else {
        std::vector<QString> keys;
        keys.reserve(m_rows.size());
        for (const TSurveyRow &row : m_rows)
            keys.push_back(TextOf(row, column));
        std::stable_sort(m_order.begin(), m_order.end(), [&](size_t a, size_t b) {
            const QString &x = keys[a];
            const QString &y = keys[b];
            if (x.isEmpty() || y.isEmpty())
                return !x.isEmpty() && y.isEmpty();
            const int c = NaturalCompare(x, y);
            return descending ? c > 0 : c < 0;
        });
    }
    // The inverse of m_order: for each position in m_rows, the row it is now shown at. With
    // m_order {2, 0, 1} it is {1, 2, 0}, so an index that stood on position 2 moves to row 0.
    std::vector<int> shownAt(m_rows.size());
    for (size_t r = 0; r < m_order.size(); ++r)
        shownAt[m_order[r]] = static_cast<int>(r);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before)
        after.append(index(shownAt[oldOrder[static_cast<size_t>(i.row())]], i.column()));
    // Keeps the current cell and the selection on the same save, not on the same row number. Both
    // lists must run in parallel.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Replaces all rows and returns to the order given, dropping any earlier sort; the caller sorts
// again. The reset also invalidates the views' indexes, and with them the selection.
void TSurveyModel::setRows(std::vector<TSurveyRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_order.resize(m_rows.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = i;
    endResetModel();
}

TSurveyWindow::TSurveyWindow(TDialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_dialogs(dialogs)
{
    setObjectName("dlgSurvey");
    setWindowTitle("Survey");
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    // The labels and the table are made without a parent; adding them to this window's layout
    // gives them to the window, which deletes them.
    lbSurveyFolder = new QLabel;
    lbSurveyFolder->setObjectName("lbSurveyFolder");
    lbSurveyLoadOrder = new QLabel;
    lbSurveyLoadOrder->setObjectName("lbSurveyLoadOrder");
    for (QLabel *label : {lbSurveyFolder, lbSurveyLoadOrder}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
    }

    m_model = new TSurveyModel(this);
    tvSurvey = new QTableView;
    tvSurvey->setObjectName("tvSurvey");
    tvSurvey->setModel(m_model);
    SetUpList(tvSurvey, QAbstractItemView::SingleSelection);
    QHeaderView *header = tvSurvey->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, &TSurveyWindow::sortBy);
    SetSortArrow(header, m_sortColumn, m_ascending);
    connect(tvSurvey, &QAbstractItemView::doubleClicked, this, &TSurveyWindow::openRow);
    // Lets eventFilter see Return and Enter before the table does.
    tvSurvey->installEventFilter(this);
    layout->addWidget(tvSurvey, 1);
    resize(1040, 420);
}

void TSurveyWindow::showSurvey(const QString &folder, std::vector<TSurveyRow> rows,
                               const QString &loadOrder)
{
    // Counted before the rows are moved into the model below. Of 12 rows with 2 errors, 10 are
    // counted as saves.
    const size_t unread = size_t(std::count_if(
        rows.begin(), rows.end(), [](const TSurveyRow &r) { return !r.Error.empty(); }));
    const QString where = QDir::toNativeSeparators(QDir::cleanPath(folder));
    // A .fos file that does not read is not counted as a save: it may be none at all.
    const QString saves = CountText(rows.size() - unread, "save", "saves");
    lbSurveyFolder->setText(
        where + ": " +
        (unread == 0 ? saves + ", every one read"
                     : saves + "; " +
                           CountText(unread, ".fos file could not be read",
                                 ".fos files could not be read")));
    lbSurveyLoadOrder->setText(loadOrder);
    setWindowTitle("Survey of " + where);

    m_model->setRows(std::move(rows));
    // setRows has undone the order, so the user's last choice is applied again; the header's arrow
    // already shows it.
    m_model->sort(m_sortColumn, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    tvSurvey->resizeColumnsToContents();
    QHeaderView *header = tvSurvey->horizontalHeader();
    // The last column, Error, is left out because it stretches to the edge.
    for (int c = 0; c < scColumnCount - 1; ++c)
        header->resizeSection(c, std::min(header->sectionSize(c), kMaxColumnWidth));
    tvSurvey->setCurrentIndex(m_model->index(0, 0));
    tvSurvey->scrollToTop();
    // As wide as the columns need, within the screen, when the window comes up; a window the
    // user has in front of them keeps the size they gave it.
    if (isHidden())
        fitWidthToColumns();
    show();
    raise();
    activateWindow();
    tvSurvey->setFocus();
}

void TSurveyWindow::fitWidthToColumns()
{
    const QHeaderView *header = tvSurvey->horizontalHeader();
    int columns = 0;
    for (int c = 0; c < scColumnCount - 1; ++c)
        columns += header->sectionSize(c);
    // The last column stretches to the edge; its own width is what its texts need (asked of
    // the view's public side, which QTableView hides).
    const QAbstractItemView *view = tvSurvey;
    // The wider of the texts and the caption, so that neither is cut when the other is short.
    columns += std::max(view->sizeHintForColumn(scError), header->sectionSizeHint(scError));
    const QMargins margins = layout()->contentsMargins();
    const int wanted = columns + 2 * tvSurvey->frameWidth() +
                       tvSurvey->verticalScrollBar()->sizeHint().width() + margins.left() +
                       margins.right();
    const QRect available = screen()->availableGeometry();
    resize(std::clamp(wanted, kMinWidth, available.width() * 9 / 10), height());
}

void TSurveyWindow::sortBy(int column)
{
    if (column < 0 || column >= scColumnCount)
        return;
    // A second click on the same column turns the order round; a new column starts in its own
    // direction. Clicking Level gives largest first, clicking it again smallest first, and File
    // after that starts from A.
    if (column == m_sortColumn) {
        m_ascending = !m_ascending;
    } else {
        m_sortColumn = column;
        // Names read best from A, counts and sizes from the largest.
        m_ascending = !IsNumberColumn(column);
    }
    m_model->sort(column, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    SetSortArrow(tvSurvey->horizontalHeader(), column, m_ascending);
}

void TSurveyWindow::openRow(const QModelIndex &index)
{
    const TSurveyRow *row = index.isValid() ? m_model->rowAt(index.row()) : nullptr;
    if (!row)
        return;
    // Its reason is in the row already, and in the row's tooltip whole.
    if (!row->Error.empty()) {
        m_dialogs.playErrorSound();
        return;
    }
    // The window stays open, so that another save can be picked from the same survey.
    emit saveChosen(PathText(row->File));
}

bool TSurveyWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tvSurvey && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The Enter key of the number pad carries KeypadModifier, so that one is ignored; with
        // Ctrl, Shift or Alt held the key goes on to the table.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            openRow(tvSurvey->currentIndex());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quillmark
