#pragma once

// The Forms page, opened for the "Change forms" section: every change form of the save in one
// sortable list (lvForms) and its two exports, the list as CSV and each form's data as a file
// of its own.

#include "browser/nodepage.h"
#include "model/text/csvrows.h"
#include "model/edits/formexport.h"
#include "model/save/fosio.h"

#include <QAbstractTableModel>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QTableView;

namespace quillmark {

class TGlassButton;

// The list's rows: a snapshot of each change form's fixed part in the list's current order,
// its texts made only when asked for.
class TFormsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kColumnCount = 10;
    // The owning plugin's column, the last.
    static constexpr int kPluginColumn = 9;

    explicit TFormsModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the cell's text; UserRole: the row's Index (any column).
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The save the rows come from, which names their owners; null shows no owner.
    void setFile(const TFOSFile *file) { m_file = file; }
    void setRows(std::vector<TFormView> rows);
    void clear() { setRows({}); }
    // Reorders the rows; selected and current rows stay those of the same change forms.
    void sort(int column, bool ascending);
    const std::vector<TFormView> &rows() const { return m_rows; }

private:
    std::vector<TFormView> m_rows;
    const TFOSFile *m_file = nullptr;
};

class TFormsPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TFormsPage(QWidget *parent = nullptr);

    // Takes a new snapshot of the change forms, sorted the way the list is sorted.
    bool showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    void release() override;
    // The file the list shows gained change forms at its end: while the page is shown, the
    // list takes a new snapshot at once, keeping what was selected (the forms before keep
    // their Indexes).
    void formsAdded();
    // Empties the list, as when the tree has nothing selected.
    void clearRows();

    // The sort state, column * 2 + 1 when ascending. It outlives files and page changes.
    int sortTag() const { return m_sortColumn * 2 + (m_ascending ? 1 : 0); }
    // A header click: the same column flips the direction, another one keeps it.
    void lvFormsColumnClick(int column);

    // Shows only the rows whose type name, form ID or owning plugin contains `text`, in any
    // case; an empty text shows every row. The box shows `text`.
    void setFilter(const QString &text);
    QString filter() const;

    // The two exports, asking for their file or folder first. "Export data" tells at the end
    // how it went (FormExportReport): "Information" when every file was written or the user
    // broke off, "Warning" when any failed.
    void btnFormsClick();
    void btnFormsDataClick();

    // The rows shown, in list order: those the filter keeps.
    const std::vector<TFormView> &rows() const { return m_model->rows(); }
    // The Indexes of the selected rows, in list order.
    std::vector<int32_t> selectedIndexes() const;
    // The display position of the first selected row, or -1 when none is selected.
    int firstSelectedRow() const;
    // Makes the row at `row` the one selected and current row, when the list has it.
    void selectRow(int row);
    // Selects the rows of the change forms at `indexes` (1-based) that the list shows, the
    // first of them in list order current and scrolled into view.
    void selectForms(const std::vector<int32_t> &indexes);

signals:
    // A row became selected.
    void formSelected();
    // The Delete key was released in the list; the rows' Indexes in list order.
    void deleteRequested(const std::vector<int32_t> &indexes);
    // A double-click on the row of the change form at `index` (1-based).
    void formActivated(int32_t index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void exportList(const QString &fileName, const TProgressEvent &onProgress);
    // Writes the shown rows' forms into `folder` (8-bit, ending with a separator).
    TFormExportResult exportData(const std::string &folder, const TProgressEvent &onProgress);
    void updateSortArrow();
    // Puts the rows of m_all that the filter keeps into the list. With `keepSelection` the
    // selected rows that are still shown stay selected, and so does the current row.
    void applyFilter(bool keepSelection = true);
    // Selects the rows of the change forms at `indexes` and makes that of `current` the
    // current row, where the list shows them.
    void reselect(const std::vector<int32_t> &indexes, int32_t current);
    // The Index of the list's current row, 0 when there is none.
    int32_t currentForm() const;

    // What the filter looks in for each change form (by position), besides the row's own
    // form ID and type: the form ID its RefID stands for (0 when unknown) and its owner's
    // slot in m_ownerTexts.
    struct TFilterKey
    {
        uint32_t FormID = 0;
        uint32_t Owner = 0;
    };
    // One filter text's answers for the texts that many forms share.
    struct TFilterMatch
    {
        std::array<bool, 64> types{}; // by type number
        std::vector<bool> owners;     // by slot
        std::string ascii;            // the filter, when it could match hex digits
    };
    void makeFilterKeys();
    bool keepsRow(const TFormView &row, const TFilterMatch &match) const;

    TFOSFile *m_file = nullptr;
    TFormsModel *m_model = nullptr;
    QLineEdit *edFormsFilter = nullptr;
    QTableView *lvForms = nullptr;
    QWidget *pnForms = nullptr;
    TGlassButton *btnForms = nullptr;
    TGlassButton *btnFormsData = nullptr;
    // Every row in list order while a filter is set; the list holds them all otherwise.
    std::vector<TFormView> m_all;
    // Made once a filter is typed, dropped with the rows.
    std::vector<TFilterKey> m_filterKeys;
    std::vector<QString> m_ownerTexts; // folded
    QString m_filter;                  // folded
    int m_sortColumn = 0;
    bool m_ascending = true;
};

} // namespace quillmark
