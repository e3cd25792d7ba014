#include "edits/listviews.h"

#include "browser/filenames.h"
#include "model/save/fileresult.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTableView>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace quillmark {

namespace {

constexpr QRgb kEvenRow = 0xFCFCFC;
// Subtracts 0x0F from each channel with no borrow between them: 0xFC - 0x0F = 0xED, so odd rows
// are 0xEDEDED. A subtrahend with a channel above 0xFC would borrow from its neighbour and change
// the hue.
constexpr QRgb kOddRow = kEvenRow - 0x0F0F0F;
constexpr int kTextIndent = 4;

// The folder dialog that lets OK through only for a folder the caller accepts. The widget
// dialog on every platform, since a native one cannot ask.
class TFolderDialog : public QFileDialog
{
public:
    TFolderDialog(QWidget *parent, std::function<bool(const QString &)> acceptable)
        : QFileDialog(parent), m_acceptable(std::move(acceptable))
    {
        connect(this, &QFileDialog::currentChanged, this, [this](const QString &path) {
            // Nothing highlighted means the folder shown, which has been accepted already.
            if (QPushButton *ok = okButton())
                ok->setEnabled(path.isEmpty() || m_acceptable(path));
        });
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        // The button state only follows the highlight, so the final choice is tested again here.
        // Returning without calling the base leaves the dialog open for another choice.
        if (files.isEmpty() || !m_acceptable(files.front()))
            return;
        QFileDialog::accept();
    }

private:
    // Finds OK by its default flag rather than its caption, which may be translated. Null when no
    // button is the default; the highlight then changes nothing and accept() still does the test.
    QPushButton *okButton() const
    {
        for (QPushButton *b : findChildren<QPushButton *>()) {
            if (b->isDefault())
                return b;
        }
        return nullptr;
    }

    std::function<bool(const QString &)> m_acceptable;
};

} // namespace

TListRowDelegate::TListRowDelegate(QAbstractItemView *view) : QStyledItemDelegate(view) {}

// Replaces the base painting entirely: of the model's roles only the display text and the
// foreground colour are used, so icons, check boxes and per-cell fonts or backgrounds would not
// appear.
void TListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // The system's colours whether or not the list has the focus.
    const QColor background = selected ? option.palette.color(QPalette::Active, QPalette::Highlight)
                                       : QColor(index.row() % 2 == 0 ? kEvenRow : kOddRow);
    // A row the model colours (a state to notice) keeps its colour until selected.
    const QVariant own = index.data(Qt::ForegroundRole);
    const QColor text = selected ? option.palette.color(QPalette::Active, QPalette::HighlightedText)
                        : own.canConvert<QColor>() ? own.value<QColor>()
                                                   : QColor(Qt::black);

    // The clip, font and pen set below would otherwise carry over to the next cell drawn with this
    // painter.
    painter->save();
    painter->setClipRect(option.rect);
    painter->fillRect(option.rect, background);
    painter->setFont(option.font);
    painter->setPen(text);
    // Only the left edge moves, so the right edge stays on the cell border and longer text is cut
    // by the clip, without an ellipsis.
    const QRect textRect = option.rect.adjusted(kTextIndent, 0, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());

    if (view && view->currentIndex().isValid() && view->currentIndex().row() == index.row()) {
        // One rectangle round the whole row, each cell drawing the part that falls in it.
        const QAbstractItemModel *model = index.model();
        const int lastColumn = model->columnCount(index.parent()) - 1;
        // Columns 0 and last are logical indexes; they are the outer edges of the row only while
        // the header sections cannot be moved, as SetUpList arranges.
        const QRect first = view->visualRect(model->index(index.row(), 0, index.parent()));
        const QRect last = view->visualRect(model->index(index.row(), lastColumn, index.parent()));
        QStyleOptionFocusRect focus;
        focus.initFrom(view);
        focus.rect = QRect(QPoint(first.left(), option.rect.top()),
                           QPoint(last.right(), option.rect.bottom()));
        focus.backgroundColor = background;
        // Some styles draw the focus frame only when this flag is set, and initFrom sets it only
        // after keyboard navigation; without it the frame could be missing after a mouse click.
        focus.state |= QStyle::State_KeyboardFocusChange;
        view->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
    }
    painter->restore();
}

void SetUpList(QTableView *view, QAbstractItemView::SelectionMode mode)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(mode);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    // The view does not take ownership of a delegate; it is freed with the view because the view
    // is its parent.
    view->setItemDelegate(new TListRowDelegate(view));
    QHeaderView *rows = view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(view->fontMetrics().height() + 4);
    QHeaderView *header = view->horizontalHeader();
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(true);
}

namespace {

// The order the header must be told for its arrow to point up. Qt's styles draw the arrow the
// platform's way: on Linux Qt's ascending order points down (Fusion's own rule), on Windows it
// points up, in the Vista style and in Fusion alike. These lists point it up for ascending.
constexpr Qt::SortOrder kArrowUpOrder =
#ifdef Q_OS_LINUX
    Qt::DescendingOrder;
#else
    Qt::AscendingOrder;
#endif

constexpr Qt::SortOrder kArrowDownOrder =
    kArrowUpOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;

} // namespace

void SetSortArrow(QHeaderView *header, int sortColumn, bool ascending)
{
    // The header only shows the arrow; it never sorts by itself.
    header->setSortIndicatorShown(true);
    header->setSortIndicator(sortColumn, ascending ? kArrowUpOrder : kArrowDownOrder);
}

bool SortArrowAscending(const QHeaderView *header)
{
    return header->sortIndicatorOrder() == kArrowUpOrder;
}

std::string ListSeparator()
{
    std::string separator = ",";
#ifdef Q_OS_WIN
    wchar_t wide[8] = {};
    const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, wide, 8);
    // The count includes the terminating null, so 1 means an empty string and 0 a failure; both
    // keep the comma. For ";" n is 2 and n - 1 = 1 character is converted, which leaves the result
    // without a terminator, hence the explicit length in assign.
    if (n > 1) {
        char narrow[16] = {};
        const int bytes =
            WideCharToMultiByte(CP_ACP, 0, wide, n - 1, narrow, sizeof narrow, nullptr, nullptr);
        if (bytes > 0)
            separator.assign(narrow, static_cast<size_t>(bytes));
    }
#endif
    // The lists write numbers with the locale's decimal separator (0,100000001490116): a list
    // separator that is the same character would split every such number in two.
    if (QString::fromLocal8Bit(separator) == QLocale().decimalPoint())
        return ";";
    return separator;
}

QString CsvWriteErrorText(const QString &fileName, int errorCode)
{
    return QString::fromLocal8Bit(
        CannotCreateFileText(ModelFileName(QDir::toNativeSeparators(fileName)), errorCode));
}

QString ChooseCsvFile(QWidget *owner)
{
    QFileDialog dialog(owner);
    dialog.setObjectName("sdCSVSave");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({"CSV files (*.csv)", "All files (*)"});
    // Added to a name typed without an extension: "stats" becomes "stats.csv".
    dialog.setDefaultSuffix("csv");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

bool BrowseForFolder(QWidget *owner, QString &folder, const QString &title,
                     const QString &requiredFile,
                     const std::function<bool(const QString &path)> &accept)
{
    // The order of the tests is the precedence: the caller's function wins, and requiredFile is
    // then ignored. Past the last one `acceptable` is never empty, which TFolderDialog relies on
    // when calling it.
    std::function<bool(const QString &)> acceptable = accept;
    if (!acceptable && !requiredFile.isEmpty())
        acceptable = [requiredFile](const QString &path) {
            return QFileInfo(QDir(path).filePath(requiredFile)).isFile();
        };
    if (!acceptable)
        acceptable = [](const QString &path) { return QFileInfo(path).isDir(); };
    TFolderDialog dialog(owner, acceptable);
    dialog.setObjectName("dlgFolder");
    dialog.setWindowTitle(title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    QString chosen = dialog.selectedFiles().front();
    if (chosen.isEmpty())
        return false;
    chosen = QDir::toNativeSeparators(chosen);
    // A drive or file system root already ends in a separator and must not get a second one: "C:\"
    // stays as it is, while "C:\Data" becomes "C:\Data\".
    if (!chosen.endsWith(QDir::separator()))
        chosen += QDir::separator();
    // The only write to the caller's string, so it keeps its old value on every path that returns
    // false.
    folder = chosen;
    return true;
}

} // namespace quillmark
