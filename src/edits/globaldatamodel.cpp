/*
 * Holds table rows of texts, each tied to the offset of the value it shows, and lets the user edit
 * the first column. An edit does not change the row: setData keeps it in m_kept and emits
 * valueKept, and settleEdits later passes it to a writer and updates the cell if the writer
 * accepts it. Edits are kept by offset and not by row, so a sort in between does no harm, while
 * setRows drops them. Sorting uses its own merge sort and moves the persistent indexes along with
 * the rows.
 */
#include "edits/globaldatamodel.h"

#include "browser/nodetext.h"
#include "model/save/payloads.h"

#include <algorithm>
#include <optional>

namespace quillmark {

namespace {

// A merge sort that needs nothing of `less` but an answer: the value comparison is not a
// strict weak order, which the standard sorts require. Stable: an item moves ahead of another
// only when it is strictly less.
template <class T, class Less> void StableSort(std::vector<T> &items, Less less)
{
    const size_t n = items.size();
    std::vector<T> merged(n);
    // Runs of `width` sorted items are merged in pairs, and the width doubles each pass. Five
    // items take widths 1, 2 and 4; in the last pass lo = 0, mid = 4 and hi = 5, cut off by the
    // min. A run without a partner is just copied.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n);
            const size_t hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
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
        // A text that does not parse equals everything, which breaks transitivity: 5 equals "x"
        // and "x" equals 3, yet 5 is greater than 3. Hence StableSort instead of std::sort.
        if (!x || !y || *x == *y)
            return 0;
        return *x < *y ? -1 : 1;
    }
    // Texts are folded first, so those that differ only in case tie and keep their order.
    return Sign(QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()));
}

TGlobalDataModel::TGlobalDataModel(QStringList captions, TValueCheck check, QObject *parent)
    : QAbstractTableModel(parent), m_captions(std::move(captions)), m_check(std::move(check))
{}

int TGlobalDataModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TGlobalDataModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_captions.size());
}

QVariant TGlobalDataModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // A kept edit does not show here until settleEdits has stored it. A column beyond the row's
    // texts gives an empty text.
    return m_rows[size_t(index.row())].texts.value(index.column());
}

QVariant TGlobalDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return m_captions.value(section);
}

Qt::ItemFlags TGlobalDataModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return index.column() == 0 ? flags | Qt::ItemIsEditable : flags;
}

bool TGlobalDataModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::EditRole)
        return false;
    const QString typed = value.toString().trimmed();
    if (m_check && !m_check(typed))
        return false;
    const size_t offset = valueOffset(index.row());
    // A second edit of the same value replaces the first, so the writer sees just the last text
    // typed.
    const auto kept = std::find_if(m_kept.begin(), m_kept.end(),
                                   [offset](const auto &edit) { return edit.first == offset; });
    if (kept != m_kept.end())
        kept->second = typed;
    else
        m_kept.emplace_back(offset, typed);
    emit valueKept();
    return true;
}

void TGlobalDataModel::setRows(std::vector<TRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Kept offsets refer to the rows being replaced and could point at other values among the new
    // ones.
    m_kept.clear();
    endResetModel();
}

int TGlobalDataModel::rowOfValue(size_t offset) const
{
    for (size_t r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].valueOffset == offset)
            return int(r);
    return -1;
}

void TGlobalDataModel::sort(int column, bool ascending)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Row numbers are sorted instead of the rows, because the old positions are needed below to
    // move the persistent indexes.
    std::vector<size_t> order(m_rows.size());
    for (size_t r = 0; r < order.size(); ++r)
        order[r] = r;
    const auto cell = [this, column](size_t r) { return m_rows[r].texts.value(column); };
    StableSort(order, [&](size_t a, size_t b) {
        const QString x = cell(a);
        const QString y = cell(b);
        // A cell that shows nothing goes after the others in either order: sorted descending,
        // the values are what the user wants to see first.
        if (x.isEmpty() || y.isEmpty())
            return !x.isEmpty() && y.isEmpty();
        // Descending swaps the arguments instead of negating the answer, so equal cells are still
        // not "less" and keep their order.
        return ascending ? CompareGlobalDataCells(x, y, column) < 0
                         : CompareGlobalDataCells(y, x, column) < 0;
    });

    std::vector<TRow> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newRowOf(m_rows.size());
    for (size_t r = 0; r < order.size(); ++r) {
        sorted.push_back(std::move(m_rows[order[r]]));
        // The inverse of `order`: {2, 0, 1} gives {1, 2, 0}, so the row that was at 2 is now at 0.
        newRowOf[order[r]] = int(r);
    }
    m_rows = std::move(sorted);

    // The selection keeps a persistent index per selected row; each moves with its value.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before)
        after.push_back(index(newRowOf[size_t(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::vector<std::string> TGlobalDataModel::csvLines(const std::string &separator) const
{
    std::vector<std::string> lines;
    lines.reserve(m_rows.size());
    for (const TRow &row : m_rows) {
        std::string line;
        // Running over the captions gives each line the same number of fields, empty where a row
        // has fewer texts.
        for (int c = 0; c < columnCount(); ++c) {
            if (c > 0)
                line += separator;
            line += QStringToAnsi(row.texts.value(c));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void TGlobalDataModel::settleEdits(const TValueWriter &write)
{
    // Taken first, so that nothing is kept whatever `write` does.
    const std::vector<std::pair<size_t, QString>> kept = std::exchange(m_kept, {});
    for (const auto &[offset, value] : kept) {
        if (!write(offset, value))
            continue;
        // Looked up only after the write, as the rows may have been sorted since the edit. An
        // offset that no row has any more is skipped.
        const int r = rowOfValue(offset);
        if (r < 0)
            continue;
        // The row stays in its place even if the new value would sort elsewhere.
        m_rows[size_t(r)].texts[0] = value;
        emit dataChanged(index(r, 0), index(r, 0));
    }
}

} // namespace quillmark
