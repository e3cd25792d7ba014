#include "model/structure/formviews.h"

#include "model/text/vocabulary.h"

#include <utility>

namespace quillmark {

namespace {

// Compares two rows' keys: negative when a's key comes first in the sorted direction.
template <typename Key> struct TKeyOrder
{
    Key key;
    int sign; // 1 ascending, -1 descending

    int operator()(const TFormView &a, const TFormView &b) const
    {
        const auto ka = key(a);
        const auto kb = key(b);
        return ka < kb ? -sign : (kb < ka ? sign : 0);
    }
};

struct TFormIDOrder
{
    int sign;

    int operator()(const TFormView &a, const TFormView &b) const
    {
        // CompareFormIDs answers 1 when a comes before b.
        return -CompareFormIDs(a.FormID, b.FormID) * sign;
    }
};

// The partitioning quicksort whose tie order the list shows. The smaller part is sorted by
// recursion and the larger one by the loop, so the depth stays logarithmic whatever the keys;
// the two parts never overlap, so the order in which they are sorted changes nothing.
template <typename Order>
void QuickSort(std::vector<TFormView> &rows, int left, int right, const Order &order)
{
    while (left < right) {
        const TFormView pivot = rows[static_cast<size_t>((left + right) / 2)];
        int i = left;
        int j = right;
        do {
            while (order(rows[static_cast<size_t>(i)], pivot) < 0)
                ++i;
            while (order(rows[static_cast<size_t>(j)], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(rows[static_cast<size_t>(i)], rows[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - left < right - i) {
            QuickSort(rows, left, j, order);
            left = i;
        } else {
            QuickSort(rows, i, right, order);
            right = j;
        }
    }
}

template <typename Key>
void SortByKey(std::vector<TFormView> &rows, int first, int last, bool ascending, Key key)
{
    QuickSort(rows, first, last, TKeyOrder<Key>{key, ascending ? 1 : -1});
}

} // namespace

void SortFormViews(std::vector<TFormView> &rows, int first, int last, int column, bool ascending)
{
    if (first < 0 || last >= static_cast<int>(rows.size()) || first >= last)
        return;
    switch (column) {
    case 0:
        SortByKey(rows, first, last, ascending, [](const TFormView &r) { return r.Index; });
        break;
    case 1:
        QuickSort(rows, first, last, TFormIDOrder{ascending ? 1 : -1});
        break;
    case 2:
    case 3:
        SortByKey(rows, first, last, ascending, [](const TFormView &r) { return r.ChangeFlags; });
        break;
    case 4:
    case 5:
        SortByKey(rows, first, last, ascending,
                  [](const TFormView &r) { return ChangeFormTypeNumber(r.Type); });
        break;
    case 6:
        SortByKey(rows, first, last, ascending, [](const TFormView &r) { return r.Version; });
        break;
    case 7:
        SortByKey(rows, first, last, ascending, [](const TFormView &r) { return r.Length; });
        break;
    case 8:
        SortByKey(rows, first, last, ascending,
                  [](const TFormView &r) { return r.UncompressedLength; });
        break;
    case 9:
        SortByKey(rows, first, last, ascending, [](const TFormView &r) { return r.OwnerRank; });
        break;
    default:
        break;
    }
}

} // namespace quillmark
