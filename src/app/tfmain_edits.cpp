// The structure edits: Add, Delete and the player buttons. Every edit changes the model at
// once and moves the tree along with it, node by node, never by a rebuild: a rebuild would
// close every branch the user had opened.

#include "app/tfmain.h"

#include "browser/editorhost.h"
#include "browser/nodetext.h"
#include "browser/structuremodel.h"
#include "edits/adddialogs.h"
#include "model/edits/fosedits.h"
#include "model/text/vocabulary.h"

#include <QApplication>
#include <QInputDialog>
#include <QTreeView>

namespace quillmark {

namespace {

// Compared with what ChangeFormTypeNumber makes of a form's Type, not with the raw Type itself.
constexpr uint8_t kTypeACHR = 1;
constexpr uint8_t kTypeNPC = 9;

QString FullListText(TNameList list)
{
    return list == TNameList::Plugins
               ? QString("The plugin list is full: a save holds at most %1 plugins")
                     .arg(kMaxPlugins)
               : QString("The light plugin list is full: a save holds at most %1 light plugins")
                     .arg(kMaxLightPlugins);
}

} // namespace

// Empty when the dialog yields no form, which AddToStructure takes as nothing to add.
std::optional<TChangeForm> TfMain::askChangeForm()
{
    return RunAddForm(this, m_fos);
}

std::optional<TFormIDEntry> TfMain::askFormIDEntry()
{
    return RunAddFormIDArray(this, m_fos);
}

QString TfMain::askText(const QString &caption, const QString &prompt)
{
    // A cancelled dialog and an accepted empty line both come back as empty text, so callers need
    // only one isEmpty() test to end the Add quietly.
    bool ok = false;
    const QString text = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, {}, &ok);
    return ok ? text : QString();
}

QModelIndex TfMain::selectedNode() const
{
    // A view without a model has no selection model, so the pointer is tested before its first
    // use.
    if (!m_tree->isBuilt() || !vtStructure->selectionModel())
        return {};
    const QModelIndexList selected = vtStructure->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.front();
}

// Each case follows the same order: ask the user, check the answer against the model, and only
// then let the tree add a node. A return before AddChildNode leaves both model and tree as they
// were.
void TfMain::AddToStructure()
{
    const QModelIndex node = selectedNode();
    if (m_busy || !node.isValid())
        return;
    const TNodePath path = m_tree->pathOf(node);
    if (!AddAllowed(path))
        return;
    switch (path.section()) {
    case secChangeForms: {
        std::optional<TChangeForm> cf = askChangeForm();
        if (!cf)
            return;
        TWaitCursor wait;
        // The check comes before AddChildNode because the callback returns nothing: once the tree
        // has begun to add a node, it could not be told that the form was refused.
        if (CheckChangeForm(m_fos, cf->FormID) != TAddResult::Added) {
            showMessage(this, QMessageBox::Warning, "Warning",
                        QString::fromStdString(FormIDToStr(cf->FormID)) +
                            " already exists in Change Forms");
            return;
        }
        // The form is moved into the model here, so cf must not be read after this line; the
        // message above still needs its FormID.
        m_tree->AddChildNode(node, [&] { AddChangeForm(m_fos, std::move(*cf)); });
        tsForms->formsAdded();
        break;
    }
    case secFormIDArray: {
        const std::optional<TFormIDEntry> entry = askFormIDEntry();
        if (!entry)
            return;
        TWaitCursor wait;
        if (CheckFormIDEntry(m_fos, entry->FormID) != TAddResult::Added) {
            showMessage(this, QMessageBox::Warning, "Warning",
                        QString::fromStdString(FormIDToStr(entry->FormID)) +
                            " already exists in FormID Array");
            return;
        }
        m_tree->AddChildNode(node, [&] { quillmark::AddFormIDEntry(m_fos, *entry); });
        break;
    }
    case secVisitedWorldspaces:
        AddVisitedWorldspace(node);
        break;
    case secPluginInfo: {
        // Whichever child is selected, the name goes to the list it belongs with.
        const QModelIndex section = path.level == 2 ? m_tree->parent(node) : node;
        // Child 2 holds the light plugins and child 1 the plugins. Anything but a selection in
        // child 2 of a save that has light plugins goes to child 1.
        if (path.pos[1] == 2 && m_fos.hasLightPlugins())
            AddName(m_tree->FindChild(section, 2), int(TNameList::LightPlugins),
                    "Add light plugin to FOS structure", "Type light plugin name",
                    " already exists on plugins list");
        else
            AddName(m_tree->FindChild(section, 1), int(TNameList::Plugins),
                    "Add plugin to FOS structure", "Type plugin name",
                    " already exists on plugins list");
        break;
    }
    case secUnknown3:
        // Going up to the parent and down to child 1 reaches the name list from whichever child of
        // the section is selected.
        AddName(m_tree->FindChild(m_tree->parent(node), 1), int(TNameList::Unknown3),
                "Add unknown to FOS structure", "Type unknown name",
                " already exists in Unknown3Table");
        break;
    default:
        return;
    }
    // The counts and sizes shown read the model when painted.
    vtStructure->viewport()->update();
}

void TfMain::AddVisitedWorldspace(const QModelIndex &section)
{
    const QString text =
        askText("Add visited worldspace to array in FOS structure", "Type visited worldspace")
            .trimmed();
    // Blank input, such as a few spaces, ends here like a cancelled dialog, before the parser
    // could report it as a bad number.
    if (text.isEmpty())
        return;
    TWaitCursor wait;
    const std::optional<uint32_t> value = ParseWorldspace(text.toStdString());
    if (!value) {
        showMessage(this, QMessageBox::Critical, "Convert error", text + " isn't integer value");
        return;
    }
    if (CheckVisitedWorldspace(m_fos, *value) != TAddResult::Added) {
        showMessage(this, QMessageBox::Warning, "Warning",
                    text + " already exists in visited worldspace array");
        return;
    }
    // The namespace is spelled out because the unqualified name would find this member function,
    // which hides the free function that changes the model.
    m_tree->AddChildNode(section, [&] { quillmark::AddVisitedWorldspace(m_fos, *value); });
}

// Adds one name under the given list node. The list comes as the int value of a TNameList and is
// cast back here; duplicateText is appended to the typed name, so it has to begin with a space.
void TfMain::AddName(const QModelIndex &list, int nameList, const QString &caption,
                     const QString &prompt, const QString &duplicateText)
{
    const auto which = static_cast<TNameList>(nameList);
    const QString text = askText(caption, prompt).trimmed();
    if (text.isEmpty() || !list.isValid())
        return;
    // A name the save's code page cannot hold is refused, as the string page refuses it,
    // rather than stored with a stand-in character.
    const TAnsiInput ansi = TextToAnsi(text);
    if (!ansi.bytes) {
        showMessage(this, QMessageBox::Critical, "Error", ansi.error);
        return;
    }
    const std::string &bytes = *ansi.bytes;
    TWaitCursor wait;
    // Only Added reaches the model; the tree node and the stored name are then made in one step.
    switch (CheckName(m_fos, which, bytes)) {
    case TAddResult::Added:
        m_tree->AddChildNode(list, [&] { quillmark::AddName(m_fos, which, bytes); });
        break;
    case TAddResult::Duplicate:
        showMessage(this, QMessageBox::Warning, "Warning", text + duplicateText);
        break;
    case TAddResult::Full:
        showMessage(this, QMessageBox::Warning, "Warning", FullListText(which));
        break;
    case TAddResult::Empty:
        break;
    }
}

void TfMain::DeleteFromStructure()
{
    // Persistent, because moving the selection below runs the editor pages' handlers before the
    // node is used again for the deletion.
    const QPersistentModelIndex node = selectedNode();
    if (m_busy || !node.isValid())
        return;
    const TNodePath path = m_tree->pathOf(node);
    if (!DeleteAllowed(path))
        return;
    TWaitCursor wait;
    // The selection leaves the node before it is deleted, so that its page can still write back or
    // refuse while the node exists.
    const QModelIndex neighbour = m_tree->NeighbourNode(node);
    vtStructure->selectionModel()->setCurrentIndex(neighbour, QItemSelectionModel::ClearAndSelect);
    vtStructure->setFocus();
    if (selectedNode() != neighbour)
        return; // the edited node refused to be left
    // The next sibling moves up one place: the page lets go of it while that happens, since
    // it names its node by position.
    const bool shifts = neighbour.parent() == node.parent() && neighbour.row() > node.row();
    if (shifts)
        vtStructureChange(QModelIndex());

    // Taken from the path read before the deletion; the callback uses it as the index into the
    // list of the node's section.
    const auto position = static_cast<size_t>(path.position());
    bool removed = false;
    m_tree->DeleteNode(node, [&] {
        switch (path.section()) {
        case secChangeForms:
            removed = RemoveChangeForm(m_fos, position);
            break;
        case secFormIDArray:
            removed = RemoveFormIDEntry(m_fos, position);
            break;
        case secVisitedWorldspaces:
            removed = RemoveVisitedWorldspace(m_fos, position);
            break;
        case secPluginInfo:
            removed = RemoveName(
                m_fos, path.pos[1] == 2 ? TNameList::LightPlugins : TNameList::Plugins, position);
            break;
        case secUnknown3:
            removed = RemoveName(m_fos, TNameList::Unknown3, position);
            break;
        default:
            break;
        }
    });
    Q_ASSERT(removed); // the tree's nodes come from the lists' lengths
    // The node is asked for anew, since the plain index in neighbour is not kept up to date when
    // rows go.
    if (shifts)
        vtStructureChange(selectedNode());
    vtStructure->viewport()->update();
}

// Deletes several change forms at once. The indexes count from 1, while the model's positions
// count from 0.
void TfMain::DeleteSelectedForms(const std::vector<int32_t> &indexes)
{
    if (m_busy || indexes.empty() || !m_tree->isBuilt())
        return;
    TWaitCursor wait;
    const QModelIndex forms = m_tree->FindChild(m_tree->index(0, 0), secChangeForms);
    // A node inside the branch would be gone with it: the selection goes to the section first.
    const QModelIndex current = selectedNode();
    // Level 1 is the section itself, which stays; only a form or something below it has to be
    // left. A selection in another section is not touched.
    if (current.isValid() && m_tree->pathOf(current).level >= 2 &&
        m_tree->pathOf(current).section() == secChangeForms) {
        vtStructure->selectionModel()->setCurrentIndex(forms, QItemSelectionModel::ClearAndSelect);
        if (selectedNode() != forms)
            return;
    }
    // Read before the deletion, because the list is filled again afterwards and the selection is
    // then put back by row number.
    const int firstRow = tsForms->firstSelectedRow();
    std::vector<int32_t> positions(indexes);
    // Indexes 1 and 4 become positions 0 and 3. They go to the model in one call, so none has to
    // be corrected for the removal of another.
    for (int32_t &p : positions)
        --p;
    m_tree->DeleteChildNodes(forms, [&] { RemoveChangeForms(m_fos, positions); });
    if (pcEditors->currentWidget() == tsForms && selectedNode() == forms) {
        tsForms->showNode(m_fos, m_tree->pathOf(forms), m_tree->record(forms));
        tsForms->selectRow(firstRow);
    }
    vtStructure->viewport()->update();
}

void TfMain::btnDeleteClick()
{
    if (m_busy)
        return;
    // Both tests are needed: a hidden editor area still has a current page, and the forms list
    // must not take the Delete meant for the tree.
    if (!pcEditors->isHidden() && pcEditors->currentWidget() == tsForms)
        DeleteSelectedForms(tsForms->selectedIndexes());
    else
        DeleteFromStructure();
}

void TfMain::btnFirstACHRClick()
{
    SelectFirstForm(kTypeACHR);
}

void TfMain::btnFirstNPCClick()
{
    SelectFirstForm(kTypeNPC);
}

// Selects and opens the first change form of the type in list order; without one, the selection
// stays as it is.
void TfMain::SelectFirstForm(uint8_t type)
{
    if (m_busy || !HoldsSave(m_fos) || !m_tree->isBuilt())
        return;
    const auto found = std::find_if(
        m_fos.ChangeForms.begin(), m_fos.ChangeForms.end(),
        [type](const TChangeForm &cf) { return ChangeFormTypeNumber(cf.Type) == type; });
    if (found == m_fos.ChangeForms.end())
        return;
    const QModelIndex root = m_tree->index(0, 0);
    vtStructure->expand(root);
    const QModelIndex forms = m_tree->FindChild(root, secChangeForms);
    vtStructure->expand(forms);
    // A form's position in the list is also its child number, so a match at position 5 is child 5
    // of the section.
    const QModelIndex node =
        m_tree->FindChild(forms, static_cast<int>(found - m_fos.ChangeForms.begin()));
    vtStructure->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    vtStructure->setFocus();
    vtStructure->scrollTo(node);
    vtStructure->expand(node);
}

} // namespace quillmark
