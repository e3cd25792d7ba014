/*
 * Compares the open save with a second one and lists the differences in a two-column table.
 * compareWith() loads and compares inside the progress runner, then passes the lines to
 * showDifferences(), which sets the caption and fills the model; until then the page is untouched.
 * A double-click leads from the table row to its TSaveDifference, through DifferenceNode() to a
 * node of the open save, and out as nodeRequested.
 */
#include "edits/comparepage.h"

#include "browser/dialogs.h"
#include "browser/filenames.h"
#include "browser/longwork.h"
#include "edits/listviews.h"
#include "model/insights/sizereport.h"
#include "model/structure/nodetable.h"
#include "model/text/vocabulary.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QVBoxLayout>

#include <array>
#include <new>

namespace quillmark {

std::optional<TNodePath> DifferenceNode(const TSaveDifference &d)
{
    const int section = SectionPosition(d.Section);
    if (section < 0)
        return std::nullopt;
    // The sections whose entries have nodes of their own. A change form difference with IndexA 12
    // leads to {secChangeForms, 12}, one with IndexA -1 to the section itself.
    const bool entries = section == secGlobalData1 || section == secGlobalData2 ||
                         section == secGlobalData3 || section == secChangeForms;
    switch (d.Kind) {
    case TDiffKind::Summary:
        // Among summary lines only those of the header lead to a single field; in other sections
        // IndexA is ignored.
        if (section == secHeader && d.IndexA >= 0)
            return TNodePath::of({section, d.IndexA});
        return TNodePath::of({section});
    case TDiffKind::FormOnlyInB:
        // Nothing of A to show but where it would be.
        return TNodePath::of({section});
    default:
        if (entries && d.IndexA >= 0)
            return TNodePath::of({section, d.IndexA});
        return TNodePath::of({section});
    }
}

int TDifferencesModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: rows have no children, so a valid parent reports none.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TDifferencesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TDifferencesModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() ||
        index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const TSaveDifference &d = m_rows[static_cast<size_t>(index.row())];
    return QString::fromUtf8(AnsiToUtf8(index.column() == 0 ? d.Section : d.Text));
}

QVariant TDifferencesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QString("Section") : section == 1 ? QString("Difference") : QVariant();
}

void TDifferencesModel::setRows(std::vector<TSaveDifference> rows)
{
    // The rows may change only between the two reset calls, so that views drop their old indexes
    // along with the old rows.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

TComparePage::TComparePage(QWidget *parent) : TNodePage(epCompare, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    lbCompare = new QLabel;
    lbCompare->setObjectName("lbCompare");
    lbCompare->setIndent(4);
    // Keeps a file name with characters such as "&" or "<" from being read as markup.
    lbCompare->setTextFormat(Qt::PlainText);
    layout->addWidget(lbCompare);

    m_model = new TDifferencesModel(this);
    lvCompare = new QTableView;
    lvCompare->setObjectName("lvCompare");
    lvCompare->setModel(m_model);
    SetUpList(lvCompare, QAbstractItemView::SingleSelection);
    QHeaderView *header = lvCompare->horizontalHeader();
    header->resizeSection(0, 150);
    // The view sits directly on m_model, so its row is also the index into rows(). A sorting proxy
    // in between would need its indexes mapped back first.
    connect(lvCompare, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.row() < 0 || index.row() >= static_cast<int>(m_model->rows().size()))
            return;
        const TSaveDifference &d = m_model->rows()[static_cast<size_t>(index.row())];
        const bool value = d.Kind == TDiffKind::Statistic || d.Kind == TDiffKind::GlobalVariable;
        if (const std::optional<TNodePath> path = DifferenceNode(d))
            emit nodeRequested(*path, value ? d.RowA : -1);
    });
    layout->addWidget(lvCompare, 1);
}

bool TComparePage::compareWith(const TFOSFile &open, const QString &fileName)
{
    // These outlive the work because it fills them by reference. They are read right after
    // runWithProgress(), which therefore must not return before the work has ended.
    std::vector<TSaveDifference> differences;
    bool stopped = false;
    int lastIO = 0;
    int result = 0;
    std::array<uint8_t, 12> magicRead{};
    workRunner().runWithProgress([&](const TProgressEvent &progress) {
        try {
            // Read-only and gone with this call: the page keeps the lines only.
            TFOSFile other;
            result = LoadFOSFile(other, ModelFileName(fileName), progress, &lastIO);
            // Copied before the result is tested, since the failure message needs it when `other`
            // is already gone.
            magicRead = other.Magic;
            if (result == 0)
                differences = CompareSaves(open, other, progress, &stopped);
        } catch (const std::bad_alloc &) {
            // Running out of memory in either the load or the comparison becomes an ordinary
            // result code, replacing even a 0 from a load that succeeded.
            result = kResultOutOfMemory;
        }
    });
    if (result != 0) {
        workRunner().showFailure();
        if (const auto box =
                ResultBox(LoadResultMessage(QDir::toNativeSeparators(fileName).toStdString(),
                                            result, lastIO, magicRead)))
            emit message(box->icon, box->title, box->text);
        return false;
    }
    // A stopped comparison may be incomplete, so its lines are dropped and the earlier comparison
    // stays.
    if (stopped)
        return false;
    showDifferences(fileName, std::move(differences));
    return true;
}

void TComparePage::showDifferences(const QString &otherFile,
                                   std::vector<TSaveDifference> differences)
{
    // The file name, not the lines, marks that a comparison exists: hasComparison() stays true for
    // two saves without differences. It is kept as passed in; only the caption uses native
    // separators.
    m_otherFile = otherFile;
    const QString name = QDir::toNativeSeparators(otherFile);
    if (differences.empty())
        lbCompare->setText(QString("Compared with %1: no differences").arg(name));
    else
        lbCompare->setText(QString("Compared with %1: %2 %3")
                               .arg(name,
                                    QLocale().toString(static_cast<qulonglong>(differences.size())),
                                    differences.size() == 1 ? "difference" : "differences"));
    // Comes last because the move empties `differences`, whose size the caption needs.
    m_model->setRows(std::move(differences));
}

void TComparePage::release()
{
    // Clearing the name makes hasComparison() false, in step with the emptied table.
    m_otherFile.clear();
    lbCompare->clear();
    m_model->setRows({});
}

} // namespace quillmark
