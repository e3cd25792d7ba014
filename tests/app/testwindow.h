#pragma once

// The window as the app tests drive it: its dialogs answered from queues, and its message
// boxes, About box and error sound recorded instead of waiting for a user.

#include "app/tfmain.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark {

struct TMessage
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class TTestWindow : public TfMain
{
public:
    QStringList openAnswers;
    QStringList saveAnswers;
    // With no answer queued a dialog is cancelled; with these set the real dialog comes up
    // instead, for tests that drive it.
    bool realSaveDialog = false;
    bool realOpenDialog = false;
    QList<TMessage> messages;
    int aboutShown = 0;
    int openDialogs = 0;
    int saveDialogs = 0;
    int sounds = 0;
    // The Indexes of every change-form delete asked for.
    QList<std::vector<int32_t>> formDeletes;
    // With this set, a change-form delete is also carried out.
    bool realFormDeletes = false;
    // Answers for the Add dialogs and input boxes; none queued means cancelled.
    QList<std::optional<TChangeForm>> changeFormAnswers;
    QList<std::optional<TFormIDEntry>> formIDAnswers;
    QStringList textAnswers;
    // Every input box asked, as "caption|prompt".
    QStringList textQuestions;
    // Answers for Yes/No questions (none queued: No), and every question, as "title|text".
    QList<bool> yesNoAnswers;
    QStringList yesNoQuestions;

    void showRealAbout() { TfMain::showAbout(); }

protected:
    QString chooseOpenFileName() override
    {
        ++openDialogs;
        if (!openAnswers.isEmpty())
            return openAnswers.takeFirst();
        return realOpenDialog ? TfMain::chooseOpenFileName() : QString();
    }
    QString chooseSaveFileName() override
    {
        ++saveDialogs;
        if (!saveAnswers.isEmpty())
            return saveAnswers.takeFirst();
        return realSaveDialog ? TfMain::chooseSaveFileName() : QString();
    }
    void showMessage(QWidget *, QMessageBox::Icon icon, const QString &title,
                     const QString &text) override
    {
        messages.append({icon, title, text});
    }
    void showAbout() override { ++aboutShown; }
    void playErrorSound() override { ++sounds; }
    void DeleteSelectedForms(const std::vector<int32_t> &indexes) override
    {
        formDeletes.append(indexes);
        if (realFormDeletes)
            TfMain::DeleteSelectedForms(indexes);
    }
    std::optional<TChangeForm> askChangeForm() override
    {
        return changeFormAnswers.isEmpty() ? std::nullopt : changeFormAnswers.takeFirst();
    }
    std::optional<TFormIDEntry> askFormIDEntry() override
    {
        return formIDAnswers.isEmpty() ? std::nullopt : formIDAnswers.takeFirst();
    }
    QString askText(const QString &caption, const QString &prompt) override
    {
        textQuestions.append(caption + "|" + prompt);
        return textAnswers.isEmpty() ? QString() : textAnswers.takeFirst();
    }
    bool askYesNo(const QString &title, const QString &text) override
    {
        yesNoQuestions.append(title + "|" + text);
        return !yesNoAnswers.isEmpty() && yesNoAnswers.takeFirst();
    }
};

} // namespace quillmark
