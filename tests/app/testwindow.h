#pragma once

// The window as the app tests drive it: its dialogs answered from queues, and its message
// boxes, About box and error sound recorded instead of waiting for a user.

#include "app/tfmain.h"
#include "app/windowdialogs.h"
#include "edits/structureedits.h"
#include "../testdialogs.h"

#include <QList>

#include <cstdint>
#include <vector>

namespace quillmark {

// Made before the window, which asks through it from its first moment.
struct TTestDialogsHolder
{
    TTestDialogs dialogs;
    // Its dialogs' own messages are recorded with the rest.
    TWindowDialogs realDialogs{&dialogs};
};

class TTestWindow : private TTestDialogsHolder, public TfMain
{
public:
    TTestWindow() : TfMain(TTestDialogsHolder::dialogs)
    {
        dialogs.real = &realDialogs;
        QObject::connect(&structureEdits(), &TStructureEdits::deletingForms, this,
                         [this](const std::vector<int32_t> &indexes) {
                             formDeletes.append(indexes);
                         });
    }

    TTestDialogs &testDialogs() { return dialogs; }

    QStringList &openAnswers = dialogs.openAnswers;
    QStringList &saveAnswers = dialogs.saveAnswers;
    bool &realSaveDialog = dialogs.realSaveDialog;
    bool &realOpenDialog = dialogs.realOpenDialog;
    QList<TMessage> &messages = dialogs.messages;
    int &aboutShown = dialogs.aboutShown;
    int &openDialogs = dialogs.openDialogs;
    int &saveDialogs = dialogs.saveDialogs;
    int &sounds = dialogs.sounds;
    QList<std::optional<TChangeForm>> &changeFormAnswers = dialogs.changeFormAnswers;
    QList<std::optional<TFormIDEntry>> &formIDAnswers = dialogs.formIDAnswers;
    QStringList &textAnswers = dialogs.textAnswers;
    QStringList &textQuestions = dialogs.textQuestions;
    QList<bool> &yesNoAnswers = dialogs.yesNoAnswers;
    QStringList &yesNoQuestions = dialogs.yesNoQuestions;
    QList<bool> &confirmAnswers = dialogs.confirmAnswers;
    QStringList &confirmQuestions = dialogs.confirmQuestions;
    // The Indexes of every change-form delete asked for.
    QList<std::vector<int32_t>> formDeletes;

    void showRealAbout() { realDialogs.showAbout(this); }
};

} // namespace quillmark
