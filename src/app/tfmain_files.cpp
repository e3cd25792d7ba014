// Open and Save with the progress display, and the refresh that follows them.

#include "app/tfmain.h"

#include "app/gamefolders.h"
#include "app/opendialog.h"
#include "browser/editorhost.h"
#include "browser/structuremodel.h"
#include "controls/styled/anchors.h"
#include "controls/styled/glassimages.h"
#include "controls/styled/tglassbutton.h"
#include "controls/styled/tvistaprogressbar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTreeView>

#include <functional>
#include <new>
#include <optional>

namespace quillmark {

namespace {

std::string FileSystemName(const QString &name)
{
    return QFile::encodeName(name).toStdString();
}

// The save dialog. The widget dialog takes a name in a folder that does not exist and the save
// would fail only afterwards; this one says so and stays open for another name.
class TSaveDialog : public QFileDialog
{
public:
    TSaveDialog(QWidget *parent, std::function<void(const QString &folder)> missingFolder)
        : QFileDialog(parent), m_missingFolder(std::move(missingFolder))
    {}

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QString folder = QFileInfo(files.front()).absolutePath();
            if (!QFileInfo(folder).isDir()) {
                m_missingFolder(folder);
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    std::function<void(const QString &)> m_missingFolder;
};

struct TResultBox
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// How the window shows a load's or save's result; none for success.
std::optional<TResultBox> ResultBox(const TResultMessage &m)
{
    if (m.Severity == TResultSeverity::None)
        return std::nullopt;
    QString text = QString::fromStdString(m.Text);
    if (!m.Reason.empty())
        text += "\n" + QString::fromLocal8Bit(m.Reason);
    if (!m.Note.empty())
        text += "\n" + QString::fromStdString(m.Note);
    if (m.Severity == TResultSeverity::Information)
        return TResultBox{QMessageBox::Information, "Information", text};
    return TResultBox{QMessageBox::Critical, "Error", text};
}

} // namespace

QString TfMain::chooseOpenFileName()
{
    TExOpenDialog dialog(this);
    dialog.setDirectory(DialogStartFolder());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    RememberDialogFolder(dialog.selectedFiles().front());
    return dialog.selectedFiles().front();
}

QString TfMain::chooseSaveFileName()
{
    TSaveDialog dialog(this, [this, &dialog](const QString &folder) {
        showMessage(&dialog, QMessageBox::Warning, "Warning",
                    QDir::toNativeSeparators(folder) +
                        "\nThe folder does not exist. Choose a folder that exists.");
    });
    dialog.setObjectName("sdSave");
    // The widget dialog on every platform, so that the folder check above always runs.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({"Fallout 4 save game file (*.fos)", "All files (*)"});
    // Lower case: a file called X.FOS would not match the *.fos filter on this platform.
    dialog.setDefaultSuffix("fos");
    // The loaded file's own name and folder; a save made from nothing starts where the open
    // dialog would.
    if (!m_currentFileName.isEmpty())
        dialog.selectFile(m_currentFileName);
    else
        dialog.setDirectory(DialogStartFolder());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    RememberDialogFolder(dialog.selectedFiles().front());
    return dialog.selectedFiles().front();
}

void TfMain::btnOpenClick()
{
    if (m_busy)
        return;
    const QString name = chooseOpenFileName();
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
    if (m_busy || fileName.isEmpty())
        return;
    m_currentFileName.clear();
    m_userBreak = false;
    // The loader clears and refills the model while the window keeps handling events: nothing
    // may point into it until the refresh afterwards.
    detachFromModel();
    setBusy(true);
    ShowProgress();
    int lastIO = 0;
    int result;
    try {
        result = LoadFOSFile(
            m_fos, FileSystemName(fileName),
            [this](int position, bool &breakFlag) { onProgress(position, breakFlag); }, &lastIO);
    } catch (const std::bad_alloc &) {
        result = kResultOutOfMemory;
    }
    if (result == 0)
        m_currentFileName = fileName;
    reportResult(LoadResultMessage(fileName.toStdString(), result, lastIO, m_fos.Magic));
    finishOperation();
}

void TfMain::btnSaveClick()
{
    if (m_busy || btnSave->isHidden())
        return;
    pmSave->popup(btnSave->mapToGlobal(QPoint(0, btnSave->height())));
}

void TfMain::pmiClick(TSaveMode mode)
{
    if (m_busy || m_currentFileName.isEmpty())
        return;
    // Committed whatever happens next, also when the dialog is cancelled. An edit that
    // cannot be written (the user has just been told why) is not saved around.
    if (!CommitEditedNode())
        return;
    const QString name = chooseSaveFileName();
    if (name.isEmpty())
        return;
    const TSaveTarget target = QFileInfo::exists(name) ? TSaveTarget::Existing : TSaveTarget::New;
    m_userBreak = false;
    setBusy(true);
    ShowProgress();
    int lastIO = 0;
    int result;
    try {
        result = SaveFOSFileInMode(
            m_fos, FileSystemName(name), mode,
            [this](int position, bool &breakFlag) { onProgress(position, breakFlag); }, &lastIO);
    } catch (const std::bad_alloc &) {
        result = kResultOutOfMemory;
    }
    if (result == 0) {
        m_currentFileName = name;
        FormResize();
    }
    reportResult(SaveResultMessage(result, lastIO, target));
    finishOperation();
}

void TfMain::RunWithProgress(const TProgressWork &work)
{
    if (m_busy)
        return;
    m_userBreak = false;
    setBusy(true);
    ShowProgress();
    try {
        work([this](int position, bool &breakFlag) { onProgress(position, breakFlag); });
    } catch (const std::bad_alloc &) {
        reportResult(FileResultMessage(TFileOperation::Write, kResultOutOfMemory, 0));
    }
    HideProgress();
    setBusy(false);
    // The work leaves the model and the tree as they were: nothing to refresh.
    if (m_closeRequested)
        close();
}

void TfMain::reportResult(const TResultMessage &message)
{
    if (const auto box = ResultBox(message)) {
        m_taskbar->setState(TTaskbarState::Error);
        showMessage(this, box->icon, box->title, box->text);
    }
}

void TfMain::finishOperation()
{
    HideProgress();
    setBusy(false);
    Refresh();
    if (m_closeRequested)
        close();
}

void TfMain::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget *w : std::initializer_list<QWidget *>{pnStructure, pcEditors, btnOpen, btnSave,
                                                       btnPlayerACHR, btnPlayerNPC, btnReport,
                                                       btnDelete, btnAdd})
        w->setEnabled(!busy);
}

void TfMain::ShowProgress()
{
    pnStatus->hide();
    const int w = pnWorkplace->width();
    const int h = pnWorkplace->height();
    btnBreak = MakeButton("x", &TfMain::btnBreakClick, giNone, pnWorkplace,
                          QRect(w - 16, h - 16, 16, 16), Qt::RightEdge | Qt::BottomEdge);
    btnBreak->show();
    pbProgress = new TVistaProgressBar(pnWorkplace);
    pbProgress->setObjectName("pbProgress");
    pbProgress->setRange(0, 100);
    pbProgress->setPosition(0);
    pbProgress->setGeometry(0, h - 16, w - 17, 16);
    SetAnchors(pbProgress, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    pbProgress->show();
    m_taskbar->setState(TTaskbarState::Indeterminate);
}

void TfMain::HideProgress()
{
    m_taskbar->setValue(0, 100);
    m_taskbar->setState(TTaskbarState::NoProgress);
    delete btnBreak;
    btnBreak = nullptr;
    delete pbProgress;
    pbProgress = nullptr;
    pnStatus->show();
}

void TfMain::onProgress(int position, bool &breakFlag)
{
    if (pbProgress) {
        pbProgress->setPosition(position);
        m_taskbar->setValue(position, pbProgress->maximum());
    }
    breakFlag = m_userBreak;
    QCoreApplication::processEvents();
}

void TfMain::Refresh()
{
    // Anything not committed by now is dropped: the tree is rebuilt from the model as it is,
    // and selecting its root shows the editor area again.
    detachFromModel();
    const bool loaded = !m_currentFileName.isEmpty();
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
