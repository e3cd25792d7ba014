#pragma once

// The structure edits: Add and Delete on the tree's selected node, the Forms list's Delete of
// many change forms, taking out a plugin's change forms and cleaning the script data. Each asks
// through the dialogs and hands the change to the save's history as one command, which makes
// it at once and moves the tree along node by node, never by a rebuild: a rebuild would close
// every branch the user had opened.

#include "model/save/fosfile.h"
#include "model/edits/fosedits.h"
#include "model/structure/nodetable.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QModelIndex;
class QWidget;

namespace quillmark {

class TDialogs;
class TEditorHost;
class TFormsPage;
class TSaveHistory;
class TStructureModel;
class TStructureView;

class TStructureEdits : public QObject
{
    Q_OBJECT
public:
    // Everything given must outlive the object; `owner` is the window the questions and
    // messages belong to.
    TStructureEdits(TFOSFile &file, TStructureModel &tree, TStructureView &view, TEditorHost &host,
                    TFormsPage &forms, TSaveHistory &history, TDialogs &dialogs, QWidget *owner);

    // Appends an element under the selected section or list node, asking for it first.
    void addToSelected();
    // Removes the selected element; the selection moves to its neighbour first.
    void deleteSelected();
    // Deletes the change forms at `indexes` (1-based, as the Forms list shows them, any
    // order), then lists the rest and selects the row where the first selected one was. The
    // history calls the step `name`, "Delete N change forms" when none is given.
    void deleteForms(const std::vector<int32_t> &indexes, const QString &name = {});
    // Removes every change form of the plugin named `name` (8-bit, as stored) after the user
    // confirms their number, as if they were deleted from the Forms list. False when nothing
    // was removed.
    bool stripPlugin(const std::string &name);
    // "Clean scripts…": asks what to take out of the script data and takes it out, the edited
    // node written back first, the tree following as after a commit of the block's bytes, and
    // tells the user what was done. False when nothing changed (the user was told why, unless
    // they cancelled).
    bool cleanScripts();
    // "Rename plugin…" on the plugin's node at `path` (TPluginRenaming). False when nothing
    // changed.
    bool renamePlugin(const TNodePath &path);

signals:
    // The change forms at `indexes` (1-based) are about to be deleted.
    void deletingForms(const std::vector<int32_t> &indexes);
    // The tree's selection is now `node` (invalid: nothing) and the editor area is to follow
    // it; sent where the edit moves the selection without the view's own signals.
    void selectionMoved(const QModelIndex &node);

private:
    // An element the user gave for Add, with its text as the warnings show it, what they say
    // of it when the list holds it already, and what its Add is called in the history.
    struct TAsked
    {
        TNewElement element;
        QString shown;
        QString duplicate;
        QString name;
    };

    // Each asks for an element of its list; none when cancelled or refused (the user was told
    // why).
    std::optional<TAsked> askChangeForm();
    std::optional<TAsked> askFormIDEntry();
    std::optional<TAsked> askVisitedWorldspace();
    std::optional<TAsked> askName(TNameList which);
    void warn(const QString &text);
    // Asks before the plugin at `path` leaves its list, saying whose change forms pass to
    // other plugins; true to go on.
    bool confirmPluginDelete(const TNodePath &path);

    TFOSFile &m_file;
    TStructureModel &m_tree;
    TStructureView &m_view;
    TEditorHost &m_host;
    TFormsPage &m_forms;
    TSaveHistory &m_history;
    TDialogs &m_dialogs;
    QWidget *m_owner;
};

} // namespace quillmark
