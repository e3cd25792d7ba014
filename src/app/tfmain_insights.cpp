// The window's part of the save insights: the Report page and what it leads to, and the
// comparison with a second save.

#include "app/tfmain.h"

#include "browser/editorhost.h"
#include "browser/structuremodel.h"
#include "edits/comparepage.h"
#include "edits/reportpage.h"
#include "model/save/fileresult.h"
#include "model/structure/nodetable.h"
#include "model/save/refid.h"
#include "model/insights/savediff.h"
#include "model/text/vocabulary.h"

#include <QFile>
#include <QLocale>
#include <QTreeView>

namespace quillmark {

bool TfMain::leaveTree()
{
    // Cleared the way a user leaves a node: the edited node is committed on its way out, and a
    // page that refuses its content puts the selection back.
    vtStructure->selectionModel()->clear();
    return !pcEditors->editedNode();
}

void TfMain::showSavePage(TNodePage *page)
{
    pcEditors->setCurrentWidget(page);
    setEditorAreaVisible(true);
    UpdateStructureButtons();
}

void TfMain::btnReportClick()
{
    if (m_busy || !HoldsSave(m_fos) || !m_tree->isBuilt() || !leaveTree())
        return;
    tsReport->showReport(m_fos);
    showSavePage(tsReport);
}

void TfMain::showFormsFiltered(const QString &text)
{
    if (m_busy || !m_tree->isBuilt())
        return;
    // Filtered before it is shown, so that the list is made once.
    tsForms->setFilter(text);
    revealNode(TNodePath::of({secChangeForms}));
}

bool TfMain::askYesNo(const QString &title, const QString &text)
{
    return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TfMain::StripPluginForms(const QByteArray &name)
{
    if (m_busy || !m_tree->isBuilt())
        return;
    const std::vector<int32_t> positions = FormsOfPlugin(m_fos, name.toStdString());
    if (positions.empty())
        return;
    const QString shown = QString::fromUtf8(AnsiToUtf8(name.toStdString()));
    const QString count = QLocale().toString(static_cast<qulonglong>(positions.size()));
    const QString question =
        (positions.size() == 1 ? QString("Remove the change form of %2 from the save?")
                               : QString("Remove the %1 change forms of %2 from the save?"))
            .arg(count, shown) +
        "\n\nThe plugin stays in the plugin list: taking it out would move the index of every "
        "later plugin.";
    if (!askYesNo("Confirm", question))
        return;
    std::vector<int32_t> indexes(positions);
    for (int32_t &i : indexes)
        ++i;
    DeleteSelectedForms(indexes);
    if (!pcEditors->isHidden() && pcEditors->currentWidget() == tsReport)
        tsReport->showReport(m_fos);
}

void TfMain::CompareWith()
{
    // Written back before the dialog, so that a refused edit is told before a file is chosen;
    // a cancelled dialog leaves the node selected and edited.
    if (m_busy || !HoldsSave(m_fos) || !m_tree->isBuilt() || !CommitEditedNode())
        return;
    CompareWithFile(chooseOpenFileName());
}

void TfMain::CompareWithFile(const QString &fileName)
{
    // The open save is compared as it is now, its edited node written back.
    if (m_busy || fileName.isEmpty() || !HoldsSave(m_fos) || !m_tree->isBuilt() || !leaveTree())
        return;
    m_userBreak = false;
    setBusy(true);
    ShowProgress();
    const TProgressEvent progress = [this](int position, bool &breakFlag) {
        onProgress(position, breakFlag);
    };
    std::vector<TSaveDifference> differences;
    bool stopped = false;
    int lastIO = 0;
    int result;
    std::array<uint8_t, 12> magicRead{};
    try {
        // Read-only and gone with this call: the page keeps the lines only.
        TFOSFile other;
        result = LoadFOSFile(other, QFile::encodeName(fileName).toStdString(), progress, &lastIO);
        magicRead = other.Magic;
        if (result == 0)
            differences = CompareSaves(m_fos, other, progress, &stopped);
    } catch (const std::bad_alloc &) {
        result = kResultOutOfMemory;
    }
    HideProgress();
    setBusy(false);
    if (result != 0) {
        reportResult(LoadResultMessage(fileName.toStdString(), result, lastIO, magicRead));
    } else if (!stopped) {
        tsCompare->showDifferences(fileName, std::move(differences));
        showComparison();
    }
    if (m_closeRequested)
        close();
}

void TfMain::showComparison()
{
    if (m_busy || !tsCompare->hasComparison() || !leaveTree())
        return;
    showSavePage(tsCompare);
}

} // namespace quillmark
