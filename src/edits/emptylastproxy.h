#pragma once

// The sort of the report's and the load order's tables: by the source's sort role as a
// QSortFilterProxyModel sorts, except that a cell that shows nothing (a plugin the save does
// not hold has no change form count) goes after every cell that shows something, in either
// order. Sorted descending, an empty cell first would push every value down out of sight.

#include <QSortFilterProxyModel>

namespace quillmark {

class TEmptyLastProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

} // namespace quillmark
