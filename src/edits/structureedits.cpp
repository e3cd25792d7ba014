/*
 * Turns the user's structural requests into steps of the save's undo history: adding and deleting
 * list elements, taking out change forms, cleaning the script data. Most requests check that they
 * apply, ask the user where an answer is needed, and then push a command to TSaveHistory, whose
 * redo makes the change. Cleaning works the other way round: it changes the model here and records
 * the finished edit afterwards. The dialogs for additions all answer with a TAsked, which lets
 * addToSelected check, refuse or add any kind of element by one path.
 */
#include "edits/structureedits.h"

#include "browser/counttext.h"
#include "browser/dialogs.h"
#include "browser/editorhost.h"
#include "browser/longwork.h"
#include "browser/nodetext.h"
#include "browser/structuremodel.h"
#include "browser/structureview.h"
#include "edits/formspage.h"
#include "edits/pluginrenaming.h"
#include "edits/savecommands.h"
#include "edits/savehistory.h"
#include "edits/scriptcleaning.h"
#include "model/save/refid.h"
#include "model/text/vocabulary.h"

#include <QLocale>
#include <QTreeView>

namespace quillmark {

namespace {

// What the input box for a name asks, and what is said of a name the list holds already.
struct TNameQuestion
{
    TNameList list;
    const char *caption;
    const char *prompt;
    // Appended directly to the typed name in the warning, hence the leading space.
    const char *duplicate;
    const char *noun; // in the history's "Add plugin Name.esp"
};

// askName dereferences the row it finds by `list`, so every list it is called with needs a row
// here.
constexpr TNameQuestion kNameQuestions[] = {
    {TNameList::Plugins, "Add plugin to FOS structure", "Type plugin name",
     " already exists on plugins list", "plugin"},
    {TNameList::LightPlugins, "Add light plugin to FOS structure", "Type light plugin name",
     " already exists on plugins list", "light plugin"},
    {TNameList::Unknown3, "Add unknown to FOS structure", "Type unknown name",
     " already exists in Unknown3Table", "unknown"},
};

QString FormsText(size_t count)
{
    return CountText(count, "change form", "change forms");
}

// Words the limit of the two plugin lists: whatever is not Plugins gets the light plugin text.
QString FullListText(TNameList list)
{
    return list == TNameList::Plugins
               ? QString("The plugin list is full: a save holds at most %1 plugins")
                     .arg(kMaxPlugins)
               : QString("The light plugin list is full: a save holds at most %1 light plugins")
                     .arg(kMaxLightPlugins);
}

} // namespace

// `owner` serves twice: as QObject parent it deletes this object, and it is the parent widget
// passed to the dialogs.
TStructureEdits::TStructureEdits(TFOSFile &file, TStructureModel &tree, TStructureView &view,
                                 TEditorHost &host, TFormsPage &forms, TSaveHistory &history,
                                 TDialogs &dialogs, QWidget *owner)
    : QObject(owner), m_file(file), m_tree(tree), m_view(view), m_host(host), m_forms(forms),
      m_history(history), m_dialogs(dialogs), m_owner(owner)
{}

void TStructureEdits::warn(const QString &text)
{
    m_dialogs.showMessage(m_owner, QMessageBox::Warning, "Warning", text);
}

// Nothing is changed before the last switch: until then the selected node only decides which list
// is meant and which question is asked.
void TStructureEdits::addToSelected()
{
    const QModelIndex node = m_view.selectedNode();
    if (!node.isValid())
        return;
    const TNodePath path = m_tree.pathOf(node);
    if (!AddAllowed(path))
        return;
    const QModelIndex list = m_tree.indexOf(EditedListNode(path));
    const TElementList which = EditedList(path);
    std::optional<TAsked> asked;
    switch (which) {
    case TElementList::None:
        return;
    case TElementList::ChangeForms:
        asked = askChangeForm();
        break;
    case TElementList::FormIDArray:
        asked = askFormIDEntry();
        break;
    case TElementList::VisitedWorldspaces:
        asked = askVisitedWorldspace();
        break;
    // What remains are the lists of names. NameListFor is dereferenced unchecked, so a new kind of
    // list without names needs a case of its own above.
    default:
        asked = askName(*NameListFor(which));
        break;
    }
    if (asked && list.isValid()) {
        TWaitCursor wait;
        // Checked here so that a refusal can be explained to the user. The command checks again in
        // its redo, because push first writes back the edited node, and that may change the list
        // in between.
        switch (CheckElement(m_file, path, asked->element)) {
        case TAddResult::Added:
            m_history.push(
                TElementCommand::add(m_history, path, std::move(asked->element), asked->name));
            break;
        case TAddResult::Duplicate:
            warn(asked->shown + asked->duplicate);
            break;
        case TAddResult::Full:
            warn(FullListText(*NameListFor(which)));
            break;
        case TAddResult::Empty:
            break;
        }
    }
    // The counts and sizes shown read the model when painted.
    m_view.viewport()->update();
}

std::optional<TStructureEdits::TAsked> TStructureEdits::askChangeForm()
{
    std::optional<TChangeForm> cf = m_dialogs.askChangeForm(m_owner, m_file);
    if (!cf)
        return std::nullopt;
    // Formatted before the form is moved into the answer, and used both in the duplicate warning
    // and in the history's text.
    const QString shown = QString::fromStdString(FormIDToStr(cf->FormID));
    return TAsked{std::move(*cf), shown, " already exists in Change Forms",
                  "Add change form " + shown};
}

std::optional<TStructureEdits::TAsked> TStructureEdits::askFormIDEntry()
{
    const std::optional<TFormIDEntry> entry = m_dialogs.askFormIDEntry(m_owner, m_file);
    if (!entry)
        return std::nullopt;
    const QString shown = QString::fromStdString(FormIDToStr(entry->FormID));
    return TAsked{*entry, shown, " already exists in FormID Array", "Add form ID " + shown};
}

std::optional<TStructureEdits::TAsked> TStructureEdits::askVisitedWorldspace()
{
    const QString text = m_dialogs
                             .askText(m_owner, "Add visited worldspace to array in FOS structure",
                                      "Type visited worldspace")
                             .trimmed();
    // A cancelled box and one holding only blanks are treated alike: no element and no message.
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<uint32_t> value = ParseWorldspace(text.toStdString());
    if (!value) {
        m_dialogs.showMessage(m_owner, QMessageBox::Critical, "Convert error",
                              text + " isn't integer value");
        return std::nullopt;
    }
    // The list gets the parsed number, while the warning and the history show the text as it was
    // typed.
    return TAsked{*value, text, " already exists in visited worldspace array",
                  "Add visited worldspace " + text};
}

std::optional<TStructureEdits::TAsked> TStructureEdits::askName(TNameList which)
{
    const TNameQuestion &q = *std::find_if(std::begin(kNameQuestions), std::end(kNameQuestions),
                                           [which](const TNameQuestion &n) { return n.list == which; });
    const QString text = m_dialogs.askText(m_owner, q.caption, q.prompt).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A name the save's code page cannot hold is refused, as the string page refuses it,
    // rather than stored with a stand-in character.
    TAnsiInput ansi = TextToAnsi(text);
    if (!ansi.bytes) {
        m_dialogs.showMessage(m_owner, QMessageBox::Critical, "Error", ansi.error);
        return std::nullopt;
    }
    // For the light plugin list and the input Name.esl, the step is called "Add light plugin
    // Name.esl" and a duplicate is reported as "Name.esl already exists on plugins list".
    return TAsked{std::move(*ansi.bytes), text, q.duplicate, QString("Add ") + q.noun + " " + text};
}

// Only a plugin's name needs a confirmation, since its removal shifts the places that forms refer
// to. Other elements go at once and can be brought back by undo.
void TStructureEdits::deleteSelected()
{
    const QModelIndex node = m_view.selectedNode();
    if (!node.isValid())
        return;
    const TNodePath path = m_tree.pathOf(node);
    if (!DeleteAllowed(path))
        return;
    if (TPluginRenaming::isPluginNode(m_file, path) && !confirmPluginDelete(path))
        return;
    m_view.setFocus();
    TWaitCursor wait;
    // The node's text is read now, while its row still exists: the command takes the row out
    // during push.
    m_history.push(TElementCommand::remove(m_history, path, "Delete " + node.data().toString()));
}

// Changes nothing itself: it works out which change forms would end up with another owner and puts
// that in the question. True means the user chose Delete.
bool TStructureEdits::confirmPluginDelete(const TNodePath &path)
{
    const bool light = EditedList(path) == TElementList::LightPlugins;
    const std::vector<wstring> &names =
        light ? m_file.PluginInfo.LightPlugins : m_file.PluginInfo.Plugins;
    // Zero-based place in the list. With 5 plugins and the second one selected, `at` is 1 and
    // `later` is 5 - 1 - 1 = 3; for the last one `at` is 4 and `later` is 0.
    const auto at = size_t(path.position());
    const QString shown = QString::fromUtf8(AnsiToUtf8(std::string(names[at].Data())));
    // A form names its plugin by its place in the list: every later plugin moves up one place
    // and its forms with it, the last plugin's to a place that names none.
    const size_t later = names.size() - at - 1;
    // Counted within the same list as `at`, since a light plugin and a full plugin can stand at
    // the same place in their separate lists.
    const size_t own =
        FormsOwnedBy(m_file, {light ? TOwnerKind::LightPlugin : TOwnerKind::Plugin, uint32_t(at)})
            .size();
    QString text = QString("Delete %1 from the plugin list?").arg(shown);
    // The plugin's own forms are mentioned only when it is the last one, as no other plugin then
    // moves into its place.
    if (later > 0)
        text += (later == 1 ? QString("\n\nThe change forms of the plugin after %1 will belong "
                                      "to another plugin.")
                            : QString("\n\nThe change forms of the %2 plugins after %1 will "
                                      "belong to other plugins."))
                    .arg(shown, CountNumber(later));
    else if (own > 0)
        text += QString("\n\nIts %1 will belong to no plugin of the list.").arg(FormsText(own));
    if (later > 0 || own > 0)
        text += " To take a removed mod's data out of the save, use Remove change forms of this "
                "plugin… on the Report.";
    return m_dialogs.askConfirm(m_owner, "Delete plugin", text, "Delete");
}

// Takes 1-based indexes, which TFormsCommand turns into 0-based positions. An empty `name` gives
// the step a text made from the count.
void TStructureEdits::deleteForms(const std::vector<int32_t> &indexes, const QString &name)
{
    // Emitted before the checks, so listeners also hear of a request that then deletes nothing.
    emit deletingForms(indexes);
    if (indexes.empty() || !m_tree.isBuilt())
        return;
    TWaitCursor wait;
    // The first selected row is read before the command runs, because the deletion rebuilds the
    // list; the command selects that row afterwards.
    m_history.push(new TFormsCommand(m_history, indexes, m_forms.firstSelectedRow(),
                                     name.isEmpty() ? "Delete " + FormsText(indexes.size())
                                                    : name));
}

// Removes the plugin's change forms but not its name. False when the tree is not built, the plugin
// has no forms or the user declines.
bool TStructureEdits::stripPlugin(const std::string &name)
{
    if (!m_tree.isBuilt())
        return false;
    const std::vector<int32_t> positions = FormsOfPlugin(m_file, name);
    if (positions.empty())
        return false;
    const QString shown = QString::fromUtf8(AnsiToUtf8(name));
    const QString count = CountNumber(positions.size());
    const QString question =
        (positions.size() == 1 ? QString("Remove the change form of %2 from the save?")
                               : QString("Remove the %1 change forms of %2 from the save?"))
            .arg(count, shown) +
        "\n\nThe plugin stays in the plugin list: taking it out would move the index of every "
        "later plugin.";
    if (!m_dialogs.askYesNo(m_owner, "Confirm", question))
        return false;
    // FormsOfPlugin gives 0-based positions but deleteForms expects 1-based indexes: {4, 7}
    // becomes {5, 8} here, and TFormsCommand takes it back to {4, 7}.
    std::vector<int32_t> indexes(positions);
    for (int32_t &i : indexes)
        ++i;
    deleteForms(indexes, "Remove " + FormsText(positions.size()) + " of " + shown);
    return true;
}

// Runs in a fixed order: commit the edited node, read the block into a plan, ask, clean, refresh
// the tree and the open page, then record the edit. Each early return before the clean leaves the
// script data as it was.
bool TStructureEdits::cleanScripts()
{
    if (!m_tree.isBuilt())
        return false;
    // The cleaning starts from what the user typed into the edited node, and a page that shows
    // the block must not write its old copy back afterwards.
    if (!m_host.CommitEditedNode())
        return false;
    // The dialog's one reading of a large block takes a while: with the progress display and
    // Break, as the clean itself.
    std::shared_ptr<const TPapyrusCleanPlan> plan;
    m_host.runner().runWithProgress([&](const TProgressEvent &progress) {
        plan = std::make_shared<const TPapyrusCleanPlan>(m_file, progress);
    });
    // The plan is still null when the runner did not run the work, and broken when the user
    // stopped the reading; neither can be offered in the dialog.
    if (!plan || plan->broken())
        return false;
    const std::optional<TPapyrusCleanChoice> choice =
        m_dialogs.askScriptClean(m_owner, m_file, std::move(plan));
    if (!choice)
        return false;
    const QString title = "Clean scripts";
    if (!choice->any()) {
        m_dialogs.showMessage(m_owner, QMessageBox::Information, title,
                              "Nothing was chosen: the script data stays as it is.");
        return false;
    }
    TScriptCleaning cleaning(m_file, std::move(*choice));
    // The state before must be taken ahead of run, which replaces the block. Without an entry
    // `Before` stays unfilled, but then the clean fails and the edit is not recorded.
    TValueEdit edit;
    if (const std::optional<TNodePath> entry = cleaning.entryNode())
        edit.Before = TakeNodeUnit(m_file, *entry);
    // A large block takes seconds: with the progress display and Break, as a load does.
    const bool cleaned = cleaning.run(m_host.runner());
    const TPapyrusCleanResult &result = cleaning.result();
    if (!cleaned) {
        // A clean that was broken off is reported first, so that stopping it is not presented as a
        // block that could not be understood.
        if (result.Broken)
            m_dialogs.showMessage(m_owner, QMessageBox::Information, title,
                                  "The clean was broken off: the script data stays as it is.");
        else if (!result.Understood)
            m_dialogs.showMessage(m_owner, QMessageBox::Warning, title,
                                  "The script data was not changed: " +
                                      QString::fromStdString(result.Reason));
        else
            m_dialogs.showMessage(m_owner, QMessageBox::Information, title,
                                  "The choice removes nothing: the script data stays as it is.");
        return false;
    }
    for (const TNodePath &changed : cleaning.changedNodes())
        m_tree.RefreshNode(changed);
    // A page showing a node of the entry shows it again from the new block.
    const std::optional<TNodePath> edited = m_host.editedNode();
    const std::optional<TNodePath> entry = cleaning.entryNode();
    // True only for a node strictly below the cleaned entry. If the entry is {secGlobalData3, 2},
    // then {secGlobalData3, 2, 1} matches, while the entry itself and {secGlobalData3, 3, 1} do
    // not.
    if (edited && entry && edited->level > entry->level && edited->section() == entry->section() &&
        edited->pos[1] == entry->pos[1]) {
        // The page's content is dropped before the signal has the node shown again; otherwise
        // leaving the page could write the old block's values over the new one.
        m_host.forgetEditedNode();
        emit selectionMoved(m_view.selectedNode());
    }
    m_view.viewport()->update();
    // `entry` holds a value here: a successful clean means that an entry of this type was found in
    // the table.
    edit.Node = *entry;
    edit.After = TakeNodeUnit(m_file, *entry);
    edit.Changed = cleaning.changedNodes();
    edit.Name = "Clean scripts";
    // The command starts as already done, so this push does not write the block again. Undo
    // restores `Before` and redo `After`; neither needs `cleaning`, which ends with this function.
    m_history.recordValue(edit);
    QStringList lines;
    for (const std::string &line : PapyrusCleanLines(result, false, WindowNumbers()))
        lines << QString::fromStdString(line);
    lines << QString("Script data: %1 bytes, now %2. Save the file to keep the change.")
                 .arg(CountNumber(result.BytesBefore), CountNumber(result.BytesAfter));
    m_dialogs.showMessage(m_owner, QMessageBox::Information, title, lines.join('\n'));
    return true;
}

// The renamer lives only for this call, so anything undo needs later must be held by the history
// and not by it.
bool TStructureEdits::renamePlugin(const TNodePath &path)
{
    return TPluginRenaming(m_file, m_tree, m_view, m_host, m_history, m_dialogs, m_owner)
        .rename(path);
}

} // namespace quillmark
