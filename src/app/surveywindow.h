#pragma once

// The survey of a folder of saves (dlgSurvey): a row per save, sortable by any column, and a
// double-click or Enter on a row opens that save in the main window. The window only shows
// rows it is given; reading them is TFolderSurvey's.

#include "model/insights/survey.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>

#include <vector>

class QLabel;
class QTableView;

namespace quillmark {

class TDialogs;

// The columns, in the order the table and the command-line survey show them.
enum TSurveyColumn {
    scFile,
    scCharacter,
    scLevel,
    scLocation,
    scGameDate,
    scFileSize,
    scChangeForms,
    scCreatedForms,
    scScriptInstances,
    scPlugins,
    scMissingPlugins,
    scLargestPlugin,
    scLargestPluginBytes,
    scError,
    scColumnCount
};

// The rows in the order last sorted. A cell with nothing to show (what an unreadable file does
// not tell, a count the model could not make) sorts after every cell with a value, whichever
// way the column is sorted; rows that are equal keep the order they had.
class TSurveyModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void setRows(std::vector<TSurveyRow> rows);
    // The survey row shown at `row`; null outside the table.
    const TSurveyRow *rowAt(int row) const;

private:
    std::vector<TSurveyRow> m_rows;
    std::vector<size_t> m_order; // shown row -> index into m_rows
};

class TSurveyWindow : public QDialog
{
    Q_OBJECT
public:
    // `dialogs` plays the error sound for a row that cannot be opened; it must outlive the
    // window.
    TSurveyWindow(TDialogs &dialogs, QWidget *parent);

    // Shows `rows`, the saves of `folder`, sorted as the table was last sorted (by file name
    // at first); `loadOrder` is the line that says which load order judged their plugins.
    void showSurvey(const QString &folder, std::vector<TSurveyRow> rows, const QString &loadOrder);

signals:
    // The user asked to open the save `fileName`.
    void saveChosen(const QString &fileName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitWidthToColumns();
    void sortBy(int column);
    void openRow(const QModelIndex &index);

    TDialogs &m_dialogs;
    TSurveyModel *m_model = nullptr;
    QLabel *lbSurveyFolder = nullptr;
    QLabel *lbSurveyLoadOrder = nullptr;
    QTableView *tvSurvey = nullptr;
    int m_sortColumn = scFile;
    bool m_ascending = true;
};

} // namespace quillmark
