#include "edits/pluginrenaming.h"

#include "browser/dialogs.h"
#include "browser/editorhost.h"
#include "browser/nodetext.h"
#include "browser/structuremodel.h"
#include "browser/structureview.h"
#include "edits/savehistory.h"
#include "model/edits/fosrestore.h"
#include "model/edits/pluginrename.h"

namespace quillmark {

namespace {

// The names of the list whose element `path` is, when it is a plugin list's.
const std::vector<wstring> *NamesAt(const TFOSFile &f, const TNodePath &path)
{
    if (!DeleteAllowed(path))
        return nullptr;
    switch (EditedList(path)) {
    case TElementList::Plugins:
        return &f.PluginInfo.Plugins;
    case TElementList::LightPlugins:
        return f.hasLightPlugins() ? &f.PluginInfo.LightPlugins : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

TPluginRenaming::TPluginRenaming(TFOSFile &file, TStructureModel &tree, TStructureView &view,
                                 TEditorHost &host, TSaveHistory &history, TDialogs &dialogs,
                                 QWidget *owner)
    : m_file(file), m_tree(tree), m_view(view), m_host(host), m_history(history),
      m_dialogs(dialogs), m_owner(owner)
{}

bool TPluginRenaming::isPluginNode(const TFOSFile &f, const TNodePath &path)
{
    const std::vector<wstring> *names = NamesAt(f, path);
    return names && path.position() >= 0 && size_t(path.position()) < names->size();
}

bool TPluginRenaming::rename(const TNodePath &path)
{
    if (!m_tree.isBuilt() || !isPluginNode(m_file, path))
        return false;
    // What the user typed on the edited node, perhaps this very name, is a step of its own.
    if (!m_host.CommitEditedNode())
        return false;
    const std::string oldName(NamesAt(m_file, path)->at(size_t(path.position())).Data());
    const QString shown = AnsiToQString(oldName);
    // A refused name is asked for again, the box holding what was typed, to be mended.
    QString typed = shown;
    TValueEdit edit;
    TRenameResult result;
    for (;;) {
        typed =
            m_dialogs.askText(m_owner, "Rename plugin", "Type the plugin's new file name", typed);
        if (typed.isEmpty())
            return false;
        // Stored with a stand-in character, the name would match no file.
        const TAnsiInput ansi = TextToAnsi(typed);
        if (!ansi.bytes) {
            m_dialogs.showMessage(m_owner, QMessageBox::Critical, "Error", ansi.error);
            continue;
        }
        edit.Before = TakeNodeUnit(m_file, path);
        result = RenamePlugin(m_file, oldName, *ansi.bytes);
        if (result.Status == TRenameStatus::Unchanged)
            return false;
        if (result.Status == TRenameStatus::Renamed)
            break;
        m_dialogs.showMessage(m_owner, QMessageBox::Warning, "Warning",
                              AnsiToQString(RenameRefusalText(result, oldName, *ansi.bytes)));
    }
    // The first element of that name, which is the node's own unless the list names it twice.
    const TNodePath renamed =
        ElementNode(result.Plugin.Kind == TOwnerKind::LightPlugin ? TElementList::LightPlugins
                                                                  : TElementList::Plugins,
                    result.Plugin.Index);
    edit.Node = renamed;
    edit.After = TakeNodeUnit(m_file, renamed);
    edit.Changed = {renamed};
    edit.Name = "Rename plugin " + shown;
    m_tree.RefreshNode(renamed);
    // Shown again from the model: the page's copy of the old name must not be written back.
    m_host.forgetEditedNode();
    m_view.reveal(renamed);
    m_host.modelChanged();
    m_history.recordValue(edit);
    return true;
}

} // namespace quillmark
