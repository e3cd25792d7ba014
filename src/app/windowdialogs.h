#pragma once

// The real dialogs behind TDialogs: the open dialog with its preview, the save dialog that
// refuses a missing folder, the Add dialogs, input boxes, questions, message boxes and the
// file dialogs of the pages.

#include "browser/dialogs.h"

namespace quillmark {

class TWindowDialogs : public TDialogs
{
public:
    // A dialog's own message (the save dialog's missing folder) goes through `messages`, this
    // object when none is given.
    explicit TWindowDialogs(TDialogs *messages = nullptr) : m_messages(messages ? messages : this)
    {}

    QString chooseSaveToOpen(QWidget *owner) override;
    QString chooseSaveTarget(QWidget *owner, const QString &current) override;
    QMessageBox::StandardButton askSaveChanges(QWidget *owner, const QString &name) override;
    std::optional<TSaveMode> chooseSaveMode(QWidget *anchor) override;
    void showMessage(QWidget *owner, QMessageBox::Icon icon, const QString &title,
                     const QString &text) override;
    void showAbout(QWidget *window) override;
    void playErrorSound() override;
    std::optional<TChangeForm> askChangeForm(QWidget *owner, const TFOSFile &f) override;
    std::optional<TFormIDEntry> askFormIDEntry(QWidget *owner, const TFOSFile &f) override;
    QString askText(QWidget *owner, const QString &caption, const QString &prompt,
                    const QString &text) override;
    bool askYesNo(QWidget *owner, const QString &title, const QString &text) override;
    bool askConfirm(QWidget *owner, const QString &title, const QString &text,
                    const QString &action) override;
    std::optional<TPapyrusCleanChoice>
    askScriptClean(QWidget *owner, const TFOSFile &f,
                   std::shared_ptr<const TPapyrusCleanPlan> plan) override;
    QString chooseBinFileToOpen(QWidget *owner) override;
    QString chooseBinFileToSave(QWidget *owner, const QString &proposed) override;
    QString chooseCsvFile(QWidget *owner) override;
    QString chooseFolder(QWidget *owner, const QString &title) override;
    QString chooseLoadOrderFile(QWidget *owner) override;

private:
    TDialogs *m_messages;
};

} // namespace quillmark
