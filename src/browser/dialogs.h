#pragma once

// Everything the window and its pages ask of the user goes through one object: the window
// answers with real dialogs, the tests with answers of their own. Nothing else in the program
// opens a file dialog, an input box or a question; a page's own dialog (the Add dialogs) gets
// the object from whoever opens it.

#include "model/papyrus/papyrusclean.h"
#include "model/save/fileresult.h"
#include "model/save/fosfile.h"
#include "model/save/fosio.h"

#include <QMessageBox>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace quillmark {

class TDialogs
{
public:
    virtual ~TDialogs() = default;

    // A save to open, from the open dialog with its preview; empty when cancelled.
    virtual QString chooseSaveToOpen(QWidget *owner) = 0;
    // Where to write the save; starts at `current` (the loaded file), or where the open dialog
    // would when it is empty. Empty when cancelled.
    virtual QString chooseSaveTarget(QWidget *owner, const QString &current) = 0;

    // The question before unsaved changes to the save `name` (without its folder) would be
    // lost: "Save changes to NAME?" with Save (the default), Discard and Cancel; Cancel when
    // the box is closed.
    virtual QMessageBox::StandardButton askSaveChanges(QWidget *owner, const QString &name) = 0;
    // The Save button's menu of the three ways to save, shown below `anchor`; none when it is
    // closed without a choice.
    virtual std::optional<TSaveMode> chooseSaveMode(QWidget *anchor) = 0;

    // A message box with one OK button.
    virtual void showMessage(QWidget *owner, QMessageBox::Icon icon, const QString &title,
                             const QString &text) = 0;
    // The About box of `window`, with its title and icon.
    virtual void showAbout(QWidget *window) = 0;
    // The sound of a failed command (a search that found nothing).
    virtual void playErrorSound() = 0;

    // The Add dialogs for the save `f`: the element the user built, or none when cancelled.
    virtual std::optional<TChangeForm> askChangeForm(QWidget *owner, const TFOSFile &f) = 0;
    virtual std::optional<TFormIDEntry> askFormIDEntry(QWidget *owner, const TFOSFile &f) = 0;
    // A one-line input box holding `text` at start; an empty text when cancelled.
    virtual QString askText(QWidget *owner, const QString &caption, const QString &prompt,
                            const QString &text = {}) = 0;
    // A question with Yes and No (No the default); true for Yes.
    virtual bool askYesNo(QWidget *owner, const QString &title, const QString &text) = 0;
    // A warning before a change that is hard to see afterwards, with a button that makes it,
    // called `action`, and Cancel (the default, and the answer when the box is closed); true
    // for `action`.
    virtual bool askConfirm(QWidget *owner, const QString &title, const QString &text,
                            const QString &action) = 0;
    // "Clean scripts…" for the save `f`: what to take out of its script data, or none when
    // cancelled. `plan` is the reading of `f`'s script data that the dialog counts from.
    virtual std::optional<TPapyrusCleanChoice>
    askScriptClean(QWidget *owner, const TFOSFile &f,
                   std::shared_ptr<const TPapyrusCleanPlan> plan) = 0;

    // A binary file to read a data block from, or to write one to (starting at `proposed`, a
    // folder and a file name); empty when cancelled.
    virtual QString chooseBinFileToOpen(QWidget *owner) = 0;
    virtual QString chooseBinFileToSave(QWidget *owner, const QString &proposed) = 0;
    // A CSV file to write a list to; empty when cancelled.
    virtual QString chooseCsvFile(QWidget *owner) = 0;
    // An existing folder, the dialog titled `title`; empty when cancelled.
    virtual QString chooseFolder(QWidget *owner, const QString &title) = 0;
    // A load order to read, the game's plugins.txt or one like it; empty when cancelled.
    virtual QString chooseLoadOrderFile(QWidget *owner) = 0;
};

// A file operation's result as a message box.
struct TResultBox
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// How a load's or save's result is shown; none for success.
std::optional<TResultBox> ResultBox(const TResultMessage &m);

} // namespace quillmark
