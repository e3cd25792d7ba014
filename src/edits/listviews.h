#pragma once

// What every list of the editor pages shares: the row painting (alternating 0xFCFCFC /
// 0xEDEDED, the highlight for selected rows, a focus rectangle round the current row, each
// cell's text 4 pixels in), the sort arrow in a header, the list-separator character of CSV
// exports and the CSV save dialog.

#include <QAbstractItemView>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <string>

class QHeaderView;
class QTableView;
class QWidget;

namespace quillmark {

// Paints every row of `view` the one way the editor pages' lists look (black text, or the
// colour a cell's Qt::ForegroundRole gives, except where the row is selected); install with
// view->setItemDelegate(new TListRowDelegate(view)). Editing (where a list allows it) keeps
// the default editor.
class TListRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TListRowDelegate(QAbstractItemView *view);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

// Sets `view` up as the editor pages' lists look and behave: whole rows selected in `mode`,
// nothing edited in place, no grid, rows painted by TListRowDelegate at one fixed height (a
// list of any length costs the same to lay out), no row numbers, captions on the left and the
// last column stretched to the edge.
void SetUpList(QTableView *view, QAbstractItemView::SelectionMode mode);

// Shows the arrow of `sortColumn` in `header` (up when ascending) and none in the others.
void SetSortArrow(QHeaderView *header, int sortColumn, bool ascending);
// Whether the arrow SetSortArrow put in `header` points up (ascending). The header's own
// sortIndicatorOrder() is the order whose arrow points the right way on this platform: on Linux
// it reads the other way round, as Qt draws its ascending arrow pointing down there.
bool SortArrowAscending(const QHeaderView *header);

// The list-separator character of the user's regional settings where the platform has one,
// else a comma; a semicolon instead when that is also the locale's decimal separator.
std::string ListSeparator();

// "Cannot create file" for a list export to `fileName` that failed with the system's error
// `errorCode`, the name as the system writes it.
QString CsvWriteErrorText(const QString &fileName, int errorCode);

// Asks for a CSV file to write ("CSV files (*.csv)", "All files (*)", default suffix "csv",
// confirms overwriting); empty when cancelled. The dialog is named "sdCSVSave".
QString ChooseCsvFile(QWidget *owner);

// Asks for an existing folder, titled `title`; the dialog starts in `folder` when it names one.
// On OK `folder` is the chosen folder with a trailing separator and the result is true. A
// folder is accepted only when `accept` agrees (when given), else when it holds
// `requiredFile` (when given), else when it is an existing directory.
bool BrowseForFolder(QWidget *owner, QString &folder, const QString &title,
                     const QString &requiredFile = {},
                     const std::function<bool(const QString &path)> &accept = {});

} // namespace quillmark
