// The file commands: Open and Save, the comparison with a second save, and the refresh that
// follows them. Each runs through the long-work runner.

#include "app/tfmain.h"

#include "app/savemenu.h"
#include "app/uhelper.h"
#include "app/unsavedwork.h"
#include "browser/dialogs.h"
#include "browser/editorhost.h"
#include "browser/filenames.h"
#include "browser/longwork.h"
#include "browser/structuremodel.h"
#include "browser/structureview.h"
#include "controls/styled/tglassbutton.h"
#include "edits/savehistory.h"
#include "edits/savepages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTreeView>

namespace quillmark {

void TfMain::btnOpenClick()
{
    if (isBusy())
        return;
    const QString name = m_dialogs->chooseSaveToOpen(this);
    if (!name.isEmpty())
        OpenFile(name);
}

void TfMain::detachFromModel()
{
    pcEditors->release();
    m_tree->Clear();
    setEditorAreaVisible(false);
}

void TfMain::OpenFile(const QString &fileName)
{
    if (isBusy() || fileName.isEmpty() || !m_unsaved->mayDiscard())
        return;
    m_currentFileName.clear();
    // The history's steps point into the save that goes now.
    m_history->clear();
    // The loader clears and refills the model while the window keeps handling events: nothing
    // may point into it until the refresh afterwards.
    detachFromModel();
    int lastIO = 0;
    int result = 0;
    m_work->run(
        [&](const TProgressEvent &progress) {
            result = LoadFOSFile(m_fos, ModelFileName(fileName), progress, &lastIO);
        },
        [&](TLongWork::TEnd end) {
            if (end == TLongWork::TEnd::OutOfMemory)
                result = kResultOutOfMemory;
            if (result == 0)
                m_currentFileName = fileName;
            reportResult(LoadResultMessage(QDir::toNativeSeparators(fileName).toStdString(), result,
                                           lastIO, m_fos.Magic));
        },
        [this](TLongWork::TEnd) { Refresh(); });
}

void TfMain::btnSaveClick()
{
    if (isBusy() || btnSave->isHidden())
        return;
    pmSave->popup(btnSave->mapToGlobal(QPoint(0, btnSave->height())));
}

bool TfMain::pmiClick(TSaveMode mode)
{
    if (isBusy() || m_currentFileName.isEmpty())
        return false;
    // Committed whatever happens next, also when the dialog is cancelled. An edit that
    // cannot be written (the user has just been told why) is not saved around.
    if (!CommitEditedNode())
        return false;
    const QString name = m_dialogs->chooseSaveTarget(this, m_currentFileName);
    if (name.isEmpty())
        return false;
    const TSaveTarget target = QFileInfo::exists(name) ? TSaveTarget::Existing : TSaveTarget::New;
    int lastIO = 0;
    int result = 0;
    bool written = false;
    m_work->run(
        [&](const TProgressEvent &progress) {
            result = SaveFOSFileInMode(m_fos, ModelFileName(name), mode, progress, &lastIO);
        },
        [&](TLongWork::TEnd end) {
            if (end == TLongWork::TEnd::OutOfMemory)
                result = kResultOutOfMemory;
            if (result == 0) {
                written = true;
                m_currentFileName = name;
                m_history->markSaved();
                FormResize();
            }
            reportResult(SaveResultMessage(result, lastIO, target));
        },
        [this](TLongWork::TEnd) { Refresh(); });
    return written;
}

void TfMain::CompareWith()
{
    // Written back before the dialog, so that a refused edit is told before a file is chosen;
    // a cancelled dialog leaves the node selected and edited.
    if (isBusy() || !HoldsSave(m_fos) || !m_tree->isBuilt() || !CommitEditedNode())
        return;
    CompareWithFile(m_dialogs->chooseSaveToOpen(this));
}

void TfMain::CompareWithFile(const QString &fileName)
{
    m_savePages->compareWithFile(fileName);
}

void TfMain::reportResult(const TResultMessage &message)
{
    if (const auto box = ResultBox(message)) {
        m_work->showFailure();
        m_dialogs->showMessage(this, box->icon, box->title, box->text);
    }
}

bool TfMain::isBusy() const
{
    return m_work->isBusy();
}

void TfMain::setBusy(bool busy)
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{pnStructure, pcEditors, btnOpen, btnSave, btnPlayerACHR,
                                          btnPlayerNPC, btnReport, btnDelete, btnAdd})
        w->setEnabled(!busy);
    // The status line makes way for the progress display, and comes back only with a save:
    // work that runs without one (a survey) leaves no empty status line behind.
    pnStatus->setVisible(!busy && !m_currentFileName.isEmpty());
    m_unsaved->setStatusHidden(busy);
}

void TfMain::Refresh()
{
    // Anything not committed by now is dropped: the tree is rebuilt from the model as it is,
    // and selecting its root shows the editor area again.
    detachFromModel();
    const bool loaded = !m_currentFileName.isEmpty();
    m_unsaved->showFile(m_currentFileName);
    if (loaded) {
        pnStatus->show();
        btnSave->show();
        m_tree->BuildStructureTree(m_fos, m_currentFileName);
        const QModelIndex root = m_tree->index(0, 0);
        vtStructure->expand(root);
        pnStructure->show();
        FormResize();
        vtStructure->setCurrentIndex(root);
        vtStructure->scrollToTop();
    } else {
        ClearFOSFile(m_fos);
        pnStructure->hide();
        pnStatus->hide();
        btnSave->hide();
        UpdateStructureButtons();
    }
    btnPlayerACHR->setVisible(loaded);
    btnPlayerNPC->setVisible(loaded);
    btnReport->setVisible(loaded);
}

} // namespace quillmark
