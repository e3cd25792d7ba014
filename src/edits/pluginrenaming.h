#pragma once

// "Rename plugin…" on a plugin's node of the tree: asks for the new name, renames the plugin in
// the model and hands the change to the save's history as one value edit, so that Undo gives
// the old name back.

#include "model/save/fosfile.h"
#include "model/structure/nodetable.h"

class QWidget;

namespace quillmark {

class TDialogs;
class TEditorHost;
class TSaveHistory;
class TStructureModel;
class TStructureView;

class TPluginRenaming
{
public:
    // Everything given must outlive the object; `owner` is the window the questions and
    // messages belong to.
    TPluginRenaming(TFOSFile &file, TStructureModel &tree, TStructureView &view, TEditorHost &host,
                    TSaveHistory &history, TDialogs &dialogs, QWidget *owner);

    // Whether `path` is the node of a name in the plugin or the light-plugin list of `f`.
    static bool isPluginNode(const TFOSFile &f, const TNodePath &path);

    // Asks for a new name for the plugin at `path` (the box holds the old one), refuses a name
    // the save's code page cannot write or that RenamePlugin refuses, telling the user why and
    // asking again with what they typed, and otherwise renames it, the edited node written back first and the renamed node shown
    // after. False when nothing changed.
    bool rename(const TNodePath &path);

private:
    TFOSFile &m_file;
    TStructureModel &m_tree;
    TStructureView &m_view;
    TEditorHost &m_host;
    TSaveHistory &m_history;
    TDialogs &m_dialogs;
    QWidget *m_owner;
};

} // namespace quillmark
