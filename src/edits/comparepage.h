#pragma once

// The Compare page (tsCompare): what a second save differs in from the open one, a line per
// difference in file order. The second save itself is not kept: the page holds the lines, and
// a double-click on one asks for the node of the open save it is about.

#include "browser/nodepage.h"
#include "model/insights/savediff.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

class QLabel;
class QTableView;

namespace quillmark {

// The node of save A that difference `d` is about: the header field, change form, global data
// entry or section; none for what only B holds outside a section A has.
std::optional<TNodePath> DifferenceNode(const TSaveDifference &d);

// The differences as rows: the section, then the line.
class TDifferencesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void setRows(std::vector<TSaveDifference> rows);
    const std::vector<TSaveDifference> &rows() const { return m_rows; }

private:
    std::vector<TSaveDifference> m_rows;
};

class TComparePage : public TNodePage
{
    Q_OBJECT
public:
    explicit TComparePage(QWidget *parent = nullptr);

    // Reads the save in `fileName` with the progress display and Break and lists what it
    // differs in from `open`, as it is now; the second save is let go again. True when the
    // page then holds the comparison; a file that does not read is reported, and Break leaves
    // the page as it was.
    bool compareWith(const TFOSFile &open, const QString &fileName);
    // Shows the differences of the save in `otherFile` against the open one.
    void showDifferences(const QString &otherFile, std::vector<TSaveDifference> differences);
    // Whether there is a comparison to show again.
    bool hasComparison() const { return !m_otherFile.isEmpty(); }
    void release() override;

    const std::vector<TSaveDifference> &differences() const { return m_model->rows(); }

signals:
    // A double-click on a difference about the node at `path` of the open save; for a
    // statistic or global variable `valueRow` is its row in that entry's list in file order,
    // else -1.
    void nodeRequested(const TNodePath &path, int valueRow);

private:
    QLabel *lbCompare = nullptr;
    QTableView *lvCompare = nullptr;
    TDifferencesModel *m_model = nullptr;
    QString m_otherFile;
};

} // namespace quillmark
