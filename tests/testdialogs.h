#pragma once

// The dialogs and the long-work runner as the tests answer them: every question is answered
// from a queue or a function the test set (none: cancelled, No), and every message box, About
// box and error sound is recorded instead of waiting for a user. One object of each serves a
// whole test program (TestDialogs(), TestRunner()); reset() between test functions.

#include "browser/dialogs.h"
#include "browser/longwork.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillmark {

struct TMessage
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class TTestDialogs : public TDialogs
{
public:
    // The save to open and the name to save under, taken in turn.
    QStringList openAnswers;
    QStringList saveAnswers;
    // With no answer queued the dialog is cancelled, unless `real` is set and these ask for the
    // real dialog, for tests that drive it.
    bool realOpenDialog = false;
    bool realSaveDialog = false;
    TDialogs *real = nullptr;
    int openDialogs = 0;
    int saveDialogs = 0;

    QList<TMessage> messages;
    int aboutShown = 0;
    int sounds = 0;

    // "Save changes to NAME?": answered in turn, and Discard when none is queued, so that a
    // test about something else opens and closes files as it did before the question existed.
    // Every question asked, as its file name. The save mode menu's choices, Normal when none
    // is queued.
    QList<QMessageBox::StandardButton> saveChangesAnswers;
    QStringList saveChangesQuestions;
    QList<std::optional<TSaveMode>> saveModeAnswers;

    // Answers for the Add dialogs and input boxes; none queued means cancelled.
    QList<std::optional<TChangeForm>> changeFormAnswers;
    QList<std::optional<TFormIDEntry>> formIDAnswers;
    QStringList textAnswers;
    // Every input box asked, as "caption|prompt", and the text it held at start.
    QStringList textQuestions;
    QStringList textPrefills;
    // Answers for Yes/No questions (none queued: No), and every question, as "title|text".
    QList<bool> yesNoAnswers;
    QStringList yesNoQuestions;
    // Answers for warnings that ask to go on (none queued: Cancel), and every one asked, as
    // "title|text|action".
    QList<bool> confirmAnswers;
    QStringList confirmQuestions;
    // "Clean scripts…": answered by this function when set, else by the real dialog when
    // `realScriptCleanDialog` is set (for tests that drive it), else cancelled.
    std::function<std::optional<TPapyrusCleanChoice>(const TFOSFile &f)> scriptClean;
    bool realScriptCleanDialog = false;
    int scriptCleanDialogs = 0;

    // The file and folder dialogs of the pages; an empty function cancels.
    std::function<QString(QWidget *owner)> binOpen;
    std::function<QString(QWidget *owner, const QString &proposed)> binSave;
    std::function<QString(QWidget *owner)> csvFile;
    std::function<QString(QWidget *owner, const QString &title)> folder;
    QStringList loadOrderAnswers; // taken from the front; none left: cancelled

    void reset() { *this = TTestDialogs(); }

    QString chooseSaveToOpen(QWidget *owner) override
    {
        ++openDialogs;
        if (!openAnswers.isEmpty())
            return openAnswers.takeFirst();
        return realOpenDialog && real ? real->chooseSaveToOpen(owner) : QString();
    }
    QString chooseSaveTarget(QWidget *owner, const QString &current) override
    {
        ++saveDialogs;
        if (!saveAnswers.isEmpty())
            return saveAnswers.takeFirst();
        return realSaveDialog && real ? real->chooseSaveTarget(owner, current) : QString();
    }
    QMessageBox::StandardButton askSaveChanges(QWidget *, const QString &name) override
    {
        saveChangesQuestions.append(name);
        return saveChangesAnswers.isEmpty() ? QMessageBox::Discard
                                            : saveChangesAnswers.takeFirst();
    }
    std::optional<TSaveMode> chooseSaveMode(QWidget *) override
    {
        return saveModeAnswers.isEmpty() ? std::optional(TSaveMode::Normal)
                                         : saveModeAnswers.takeFirst();
    }
    void showMessage(QWidget *, QMessageBox::Icon icon, const QString &title,
                     const QString &text) override
    {
        messages.append({icon, title, text});
    }
    void showAbout(QWidget *) override { ++aboutShown; }
    void playErrorSound() override { ++sounds; }
    std::optional<TChangeForm> askChangeForm(QWidget *, const TFOSFile &) override
    {
        return changeFormAnswers.isEmpty() ? std::nullopt : changeFormAnswers.takeFirst();
    }
    std::optional<TFormIDEntry> askFormIDEntry(QWidget *, const TFOSFile &) override
    {
        return formIDAnswers.isEmpty() ? std::nullopt : formIDAnswers.takeFirst();
    }
    QString askText(QWidget *, const QString &caption, const QString &prompt,
                    const QString &text) override
    {
        textQuestions.append(caption + "|" + prompt);
        textPrefills.append(text);
        return textAnswers.isEmpty() ? QString() : textAnswers.takeFirst();
    }
    bool askYesNo(QWidget *, const QString &title, const QString &text) override
    {
        yesNoQuestions.append(title + "|" + text);
        return !yesNoAnswers.isEmpty() && yesNoAnswers.takeFirst();
    }
    bool askConfirm(QWidget *, const QString &title, const QString &text,
                    const QString &action) override
    {
        confirmQuestions.append(title + "|" + text + "|" + action);
        return !confirmAnswers.isEmpty() && confirmAnswers.takeFirst();
    }
    std::optional<TPapyrusCleanChoice>
    askScriptClean(QWidget *owner, const TFOSFile &f,
                   std::shared_ptr<const TPapyrusCleanPlan> plan) override
    {
        ++scriptCleanDialogs;
        if (scriptClean)
            return scriptClean(f);
        if (realScriptCleanDialog && real)
            return real->askScriptClean(owner, f, std::move(plan));
        return std::nullopt;
    }
    QString chooseBinFileToOpen(QWidget *owner) override
    {
        return binOpen ? binOpen(owner) : QString();
    }
    QString chooseBinFileToSave(QWidget *owner, const QString &proposed) override
    {
        return binSave ? binSave(owner, proposed) : QString();
    }
    QString chooseCsvFile(QWidget *owner) override { return csvFile ? csvFile(owner) : QString(); }
    QString chooseFolder(QWidget *owner, const QString &title) override
    {
        return folder ? folder(owner, title) : QString();
    }
    QString chooseLoadOrderFile(QWidget *) override
    {
        return loadOrderAnswers.isEmpty() ? QString() : loadOrderAnswers.takeFirst();
    }
};

// Runs a page's long work at once; `progress` (when set) stands for the progress display and
// sees every report.
class TTestRunner : public TWorkRunner
{
public:
    int runs = 0;
    int failures = 0;
    TProgressEvent progress;

    void reset() { *this = TTestRunner(); }
    void runWithProgress(const TProgressWork &work) override
    {
        ++runs;
        work(progress);
    }
    void showFailure() override { ++failures; }
};

inline TTestDialogs &TestDialogs()
{
    static TTestDialogs dialogs;
    return dialogs;
}

inline TTestRunner &TestRunner()
{
    static TTestRunner runner;
    return runner;
}

// Sets one of the dialogs' answering functions; an empty one cancels.
template <class Slot, class Answer> void SetChooser(Slot &slot, Answer answer)
{
    slot = std::move(answer);
}

// The page tests' dialogs, one object for the program: these set its file dialogs.
template <class Answer> void SetBinOpenChooser(Answer answer)
{
    SetChooser(TestDialogs().binOpen, std::move(answer));
}
template <class Answer> void SetBinSaveChooser(Answer answer)
{
    SetChooser(TestDialogs().binSave, std::move(answer));
}
template <class Answer> void SetCsvFileChooser(Answer answer)
{
    SetChooser(TestDialogs().csvFile, std::move(answer));
}
template <class Answer> void SetFolderChooser(Answer answer)
{
    SetChooser(TestDialogs().folder, std::move(answer));
}

} // namespace quillmark
