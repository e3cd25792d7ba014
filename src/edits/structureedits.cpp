#include "edits/structureedits.h"

#include "browser/dialogs.h"
#include "browser/editorhost.h"
#include "browser/longwork.h"
#include "browser/nodetext.h"
#include "browser/structuremodel.h"
#include "browser/structureview.h"
#include "edits/formspage.h"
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
    const char *duplicate;
};

constexpr TNameQuestion kNameQuestions[] = {
    {TNameList::Plugins, "Add plugin to FOS structure", "Type plugin name",
     " already exists on plugins list"},
    {TNameList::LightPlugins, "Add light plugin to FOS structure", "Type light plugin name",
     " already exists on plugins list"},
    {TNameList::Unknown3, "Add unknown to FOS structure", "Type unknown name",
     " already exists in Unknown3Table"},
};

QString FullListText(TNameList list)
{
    return list == TNameList::Plugins
               ? QString("The plugin list is full: a save holds at most %1 plugins")
                     .arg(kMaxPlugins)
               : QString("The light plugin list is full: a save holds at most %1 light plugins")
                     .arg(kMaxLightPlugins);
}

} // namespace

TStructureEdits::TStructureEdits(TFOSFile &file, TStructureModel &tree, TStructureView &view,
                                 TEditorHost &host, TFormsPage &forms, TDialogs &dialogs,
                                 QWidget *owner)
    : QObject(owner), m_file(file), m_tree(tree), m_view(view), m_host(host), m_forms(forms),
      m_dialogs(dialogs), m_owner(owner)
{}

void TStructureEdits::warn(const QString &text)
{
    m_dialogs.showMessage(m_owner, QMessageBox::Warning, "Warning", text);
}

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
    default:
        asked = askName(*NameListFor(which));
        break;
    }
    if (asked && list.isValid()) {
        TWaitCursor wait;
        switch (CheckElement(m_file, path, asked->element)) {
        case TAddResult::Added:
            m_tree.AddChildNode(list, [&] { AddElement(m_file, path, std::move(asked->element)); });
            if (which == TElementList::ChangeForms)
                m_forms.formsAdded();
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
    const QString shown = QString::fromStdString(FormIDToStr(cf->FormID));
    return TAsked{std::move(*cf), shown, " already exists in Change Forms"};
}

std::optional<TStructureEdits::TAsked> TStructureEdits::askFormIDEntry()
{
    const std::optional<TFormIDEntry> entry = m_dialogs.askFormIDEntry(m_owner, m_file);
    if (!entry)
        return std::nullopt;
    const QString shown = QString::fromStdString(FormIDToStr(entry->FormID));
    return TAsked{*entry, shown, " already exists in FormID Array"};
}

std::optional<TStructureEdits::TAsked> TStructureEdits::askVisitedWorldspace()
{
    const QString text = m_dialogs
                             .askText(m_owner, "Add visited worldspace to array in FOS structure",
                                      "Type visited worldspace")
                             .trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<uint32_t> value = ParseWorldspace(text.toStdString());
    if (!value) {
        m_dialogs.showMessage(m_owner, QMessageBox::Critical, "Convert error",
                              text + " isn't integer value");
        return std::nullopt;
    }
    return TAsked{*value, text, " already exists in visited worldspace array"};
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
    return TAsked{std::move(*ansi.bytes), text, q.duplicate};
}

void TStructureEdits::deleteSelected()
{
    const QPersistentModelIndex node = m_view.selectedNode();
    if (!node.isValid())
        return;
    const TNodePath path = m_tree.pathOf(node);
    if (!DeleteAllowed(path))
        return;
    TWaitCursor wait;
    const QModelIndex neighbour = m_tree.NeighbourNode(node);
    m_view.selectionModel()->setCurrentIndex(neighbour, QItemSelectionModel::ClearAndSelect);
    m_view.setFocus();
    if (m_view.selectedNode() != neighbour)
        return; // the edited node refused to be left
    // The next sibling moves up one place: the page lets go of it while that happens, since
    // it names its node by position.
    const bool shifts = neighbour.parent() == node.parent() && neighbour.row() > node.row();
    if (shifts)
        emit selectionMoved(QModelIndex());
    bool removed = false;
    m_tree.DeleteNode(node, [&] { removed = RemoveElement(m_file, path); });
    Q_ASSERT(removed); // the tree's nodes come from the lists' lengths
    (void)removed;
    if (shifts)
        emit selectionMoved(m_view.selectedNode());
    m_view.viewport()->update();
}

void TStructureEdits::deleteForms(const std::vector<int32_t> &indexes)
{
    emit deletingForms(indexes);
    if (indexes.empty() || !m_tree.isBuilt())
        return;
    TWaitCursor wait;
    const QModelIndex forms = m_tree.FindChild(m_tree.index(0, 0), secChangeForms);
    // A node inside the branch would be gone with it: the selection goes to the section first.
    const QModelIndex current = m_view.selectedNode();
    if (current.isValid() && m_tree.pathOf(current).level >= 2 &&
        m_tree.pathOf(current).section() == secChangeForms) {
        m_view.selectionModel()->setCurrentIndex(forms, QItemSelectionModel::ClearAndSelect);
        if (m_view.selectedNode() != forms)
            return;
    }
    const int firstRow = m_forms.firstSelectedRow();
    std::vector<int32_t> positions(indexes);
    for (int32_t &p : positions)
        --p;
    m_tree.DeleteChildNodes(forms, [&] { RemoveChangeForms(m_file, positions); });
    if (m_host.currentWidget() == &m_forms && m_view.selectedNode() == forms) {
        m_forms.showNode(m_file, m_tree.pathOf(forms), m_tree.record(forms));
        m_forms.selectRow(firstRow);
    }
    m_view.viewport()->update();
}

bool TStructureEdits::stripPlugin(const std::string &name)
{
    if (!m_tree.isBuilt())
        return false;
    const std::vector<int32_t> positions = FormsOfPlugin(m_file, name);
    if (positions.empty())
        return false;
    const QString shown = QString::fromUtf8(AnsiToUtf8(name));
    const QString count = QLocale().toString(static_cast<qulonglong>(positions.size()));
    const QString question =
        (positions.size() == 1 ? QString("Remove the change form of %2 from the save?")
                               : QString("Remove the %1 change forms of %2 from the save?"))
            .arg(count, shown) +
        "\n\nThe plugin stays in the plugin list: taking it out would move the index of every "
        "later plugin.";
    if (!m_dialogs.askYesNo(m_owner, "Confirm", question))
        return false;
    std::vector<int32_t> indexes(positions);
    for (int32_t &i : indexes)
        ++i;
    deleteForms(indexes);
    return true;
}

bool TStructureEdits::cleanScripts()
{
    if (!m_tree.isBuilt())
        return false;
    // The cleaning starts from what the user typed into the edited node, and a page that shows
    // the block must not write its old copy back afterwards.
    if (!m_host.CommitEditedNode())
        return false;
    const std::optional<TPapyrusCleanChoice> choice = m_dialogs.askScriptClean(m_owner, m_file);
    if (!choice)
        return false;
    const QString title = "Clean scripts";
    if (!choice->any()) {
        m_dialogs.showMessage(m_owner, QMessageBox::Information, title,
                              "Nothing was chosen: the script data stays as it is.");
        return false;
    }
    TScriptCleaning cleaning(m_file, *choice);
    bool cleaned = false;
    {
        TWaitCursor wait;
        cleaned = cleaning.apply();
    }
    const TPapyrusCleanResult &result = cleaning.result();
    if (!cleaned) {
        if (!result.Understood)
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
    if (edited && entry && edited->level > entry->level && edited->section() == entry->section() &&
        edited->pos[1] == entry->pos[1]) {
        m_host.forgetEditedNode();
        emit selectionMoved(m_view.selectedNode());
    }
    m_view.viewport()->update();
    QStringList lines;
    for (const std::string &line : PapyrusCleanLines(result, false))
        lines << QString::fromStdString(line);
    lines << QString("Script data: %1 bytes, now %2. Save the file to keep the change.")
                 .arg(QLocale().toString(static_cast<qulonglong>(result.BytesBefore)),
                      QLocale().toString(static_cast<qulonglong>(result.BytesAfter)));
    m_dialogs.showMessage(m_owner, QMessageBox::Information, title, lines.join('\n'));
    return true;
}

} // namespace quillmark
