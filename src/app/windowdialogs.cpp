#include "app/windowdialogs.h"

#include "app/gamefolders.h"
#include "app/opendialog.h"
#include "app/savemenu.h"
#include "app/uhelper.h"
#include "browser/datapage.h"
#include "browser/desktopservices.h"
#include "edits/adddialogs.h"
#include "edits/cleanscriptsdialog.h"
#include "edits/listviews.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include <functional>

namespace quillmark {

namespace {

// The save dialog. The widget dialog takes a name in a folder that does not exist and the save
// would fail only afterwards; this one says so and stays open for another name.
class TSaveDialog : public QFileDialog
{
public:
    // `missingFolder` is called with the absolute path of the folder and should return once the
    // user has been told; the dialog is still open then.
    TSaveDialog(QWidget *parent, std::function<void(const QString &folder)> missingFolder)
        : QFileDialog(parent), m_missingFolder(std::move(missingFolder))
    {}

    // Leaving without the base call keeps exec() running, which is what lets the user correct the
    // name. The check comes before the base class accepts, so a bad folder is reported before any
    // question about overwriting.
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            // For "/saves/old/a.fos" this is "/saves/old"; the file itself need not exist.
            const QString folder = QFileInfo(files.front()).absolutePath();
            if (!QFileInfo(folder).isDir()) {
                m_missingFolder(folder);
                return;
            }
        }
        QFileDialog::accept();
    }

protected:
    // As the open dialog: Size and Date whole, not cut by an ellipsis.
    void showEvent(QShowEvent *event) override
    {
        QFileDialog::showEvent(event);
        if (!m_shown)
            ShowDetailsWhole(*this);
        m_shown = true;
    }

private:
    std::function<void(const QString &)> m_missingFolder;
    bool m_shown = false;
};

} // namespace

// Returns an empty string on cancel. The folder is remembered after an accepted choice alone, so a
// cancelled dialog does not move the next start folder.
QString TWindowDialogs::chooseSaveToOpen(QWidget *owner)
{
    TExOpenDialog dialog(owner);
    dialog.setDirectory(DialogStartFolder());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    RememberDialogFolder(dialog.selectedFiles().front());
    return dialog.selectedFiles().front();
}

// `current` is the path of the loaded file, or empty for a save that has none yet. The result is
// the chosen path; nothing is written here.
QString TWindowDialogs::chooseSaveTarget(QWidget *owner, const QString &current)
{
    // The lambda names `dialog` before its constructor has run. That holds because it is called
    // from accept(), during exec(), and it makes the message a child of the save dialog, not of
    // the window under it.
    TSaveDialog dialog(owner, [this, &dialog](const QString &folder) {
        m_messages->showMessage(&dialog, QMessageBox::Warning, "Warning",
                    QDir::toNativeSeparators(folder) +
                        "\nThe folder does not exist. Choose a folder that exists.");
    });
    dialog.setObjectName("sdSave");
    // The widget dialog on every platform, so that the folder check above always runs.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // AnyFile lets the user type a name that does not exist yet.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({"Fallout 4 save game file (*.fos)", "All files (*)"});
    // Lower case: a file called X.FOS would not match the *.fos filter on this platform.
    dialog.setDefaultSuffix("fos");
    // The loaded file's own name and folder; a save made from nothing starts where the open
    // dialog would.
    if (!current.isEmpty())
        dialog.selectFile(current);
    else
        dialog.setDirectory(DialogStartFolder());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    RememberDialogFolder(dialog.selectedFiles().front());
    return dialog.selectedFiles().front();
}

// Blocks until the box is closed; there is one button, so no answer is returned.
void TWindowDialogs::showMessage(QWidget *owner, QMessageBox::Icon icon, const QString &title,
                                 const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    box.exec();
}

void TWindowDialogs::showAbout(QWidget *window)
{
    QMessageBox box(window);
    box.setWindowTitle("About");
    box.setIconPixmap(window->windowIcon().pixmap(64, 64));
    box.setText("<b>" + AboutHeading().toHtmlEscaped() + "</b>");
    // The box wraps its informative text to the width of the caption above it; the version
    // line is kept whole, its double blank included.
    box.setInformativeText("<p style=\"white-space:pre\">" + AboutText().toHtmlEscaped() + "</p>");
    box.exec();
}

void TWindowDialogs::playErrorSound()
{
    PlayErrorSound();
}

// Passes this object on, so that the form can ask its own questions through the same TDialogs
// interface.
std::optional<TChangeForm> TWindowDialogs::askChangeForm(QWidget *owner, const TFOSFile &f)
{
    return RunAddForm(owner, f, *this);
}

std::optional<TFormIDEntry> TWindowDialogs::askFormIDEntry(QWidget *owner, const TFOSFile &f)
{
    return RunAddFormIDArray(owner, f);
}

QMessageBox::StandardButton TWindowDialogs::askSaveChanges(QWidget *owner, const QString &name)
{
    QMessageBox box(QMessageBox::Warning, "Quillmark", "Save changes to " + name + "?",
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner);
    // Enter saves; Escape and closing the box cancel.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    // Whatever is neither Save nor Discard becomes Cancel, so a caller such as mayDiscard() keeps
    // the changes in doubt.
    return answer == QMessageBox::Save || answer == QMessageBox::Discard ? answer
                                                                         : QMessageBox::Cancel;
}

// Empty when the menu is dismissed without a choice. exec() blocks, so the lambda's reference to
// `chosen` stays valid for as long as the menu can emit.
std::optional<TSaveMode> TWindowDialogs::chooseSaveMode(QWidget *anchor)
{
    TSaveMenu menu(anchor);
    std::optional<TSaveMode> chosen;
    QObject::connect(&menu, &TSaveMenu::modeChosen, [&chosen](TSaveMode mode) { chosen = mode; });
    // The point (0, height) is the anchor's lower left corner: the menu drops down from under the
    // button.
    menu.exec(anchor->mapToGlobal(QPoint(0, anchor->height())));
    return chosen;
}

QString TWindowDialogs::askText(QWidget *owner, const QString &caption, const QString &prompt,
                                const QString &text)
{
    QInputDialog dialog(owner);
    dialog.setObjectName("idText");
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(text);
    // Wide enough for a long mod name, the text it starts with whole, within the screen.
    const QFontMetrics metrics(dialog.font());
    // Room for about seventy characters of a proportional font whatever the box starts with,
    // and for the whole of a longer text.
    int width =
        std::max(metrics.horizontalAdvance(QString(72, 'n')), metrics.horizontalAdvance(text) + 80);
    if (const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    dialog.resize(std::max(width, dialog.sizeHint().width()), dialog.sizeHint().height());
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

// No is the default button, so a hasty Enter does not confirm.
bool TWindowDialogs::askYesNo(QWidget *owner, const QString &title, const QString &text)
{
    return QMessageBox::question(owner, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool TWindowDialogs::askConfirm(QWidget *owner, const QString &title, const QString &text,
                                const QString &action)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, owner);
    QPushButton *go = box.addButton(action, QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == go;
}

std::optional<TPapyrusCleanChoice>
TWindowDialogs::askScriptClean(QWidget *owner, const TFOSFile &f,
                               std::shared_ptr<const TPapyrusCleanPlan> plan)
{
    return RunCleanScripts(owner, f, std::move(plan));
}

QString TWindowDialogs::chooseBinFileToOpen(QWidget *owner)
{
    return ChooseBinFileToOpen(owner);
}

QString TWindowDialogs::chooseBinFileToSave(QWidget *owner, const QString &proposed)
{
    return ChooseBinFileToSave(owner, proposed);
}

QString TWindowDialogs::chooseCsvFile(QWidget *owner)
{
    return ChooseCsvFile(owner);
}

// `folder` is filled by BrowseForFolder and used when that returns true; the predicate takes
// existing directories and turns down files and missing paths.
QString TWindowDialogs::chooseFolder(QWidget *owner, const QString &title)
{
    QString folder;
    if (!BrowseForFolder(owner, folder, title, {},
                         [](const QString &path) { return QFileInfo(path).isDir(); }))
        return {};
    return folder;
}

// Unlike the open and save dialogs, this one neither sets a start folder nor remembers the one
// chosen.
QString TWindowDialogs::chooseLoadOrderFile(QWidget *owner)
{
    QFileDialog dialog(owner, "Choose load order");
    dialog.setObjectName("odLoadOrder");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"Load order (plugins.txt *.txt)", "All files (*)"});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

} // namespace quillmark
