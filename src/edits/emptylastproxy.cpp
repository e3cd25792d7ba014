#include "edits/emptylastproxy.h"

namespace quillmark {

namespace {

bool ShowsNothing(const QModelIndex &index)
{
    return index.data(Qt::DisplayRole).toString().isEmpty();
}

} // namespace

bool TEmptyLastProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const bool leftEmpty = ShowsNothing(left);
    const bool rightEmpty = ShowsNothing(right);
    if (leftEmpty || rightEmpty) {
        if (leftEmpty == rightEmpty)
            return false;
        // A descending sort shows the rows in the reverse of this order: the empty cell is
        // the lesser one there, the greater one ascending.
        return sortOrder() == Qt::AscendingOrder ? rightEmpty : leftEmpty;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}

} // namespace quillmark
