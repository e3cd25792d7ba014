#include "edits/savecommands.h"

#include "browser/editorhost.h"
#include "browser/structuremodel.h"
#include "browser/structureview.h"
#include "edits/formspage.h"
#include "edits/savehistory.h"

#include <QPersistentModelIndex>

#include <algorithm>
#include <utility>

namespace quillmark {

TValueCommand::TValueCommand(TSaveHistory &history, TValueEdit edit)
    : QUndoCommand(edit.Name), m_history(history), m_edit(std::move(edit))
{}

void TValueCommand::undo()
{
    put(m_edit.Before);
    m_done = false;
}

void TValueCommand::redo()
{
    if (!m_done)
        put(m_edit.After);
    m_done = true;
}

void TValueCommand::put(const TNodeUnit &unit)
{
    RestoreNodeUnit(m_history.file(), unit);
    // Refreshed before the node is shown: a refresh of a data node reads the script data anew.
    // Each node once, and the one selected below not at all, since selecting repaints it: in
    // a long open list the view pays for finding a row on every refresh.
    TStructureModel &tree = m_history.tree();
    std::vector<TNodePath> refreshed;
    for (const TNodePath &changed : m_edit.Changed) {
        if (std::find(refreshed.begin(), refreshed.end(), changed) != refreshed.end())
            continue;
        refreshed.push_back(changed);
        if (changed == m_edit.Node)
            tree.NoteChanged(changed);
        else
            tree.RefreshNode(changed);
    }
    m_history.reveal(m_edit.Node);
}

TElementCommand::TElementCommand(TSaveHistory &history, const QString &name)
    : QUndoCommand(name), m_history(history)
{}

TElementCommand *TElementCommand::add(TSaveHistory &history, const TNodePath &path,
                                      TNewElement element, const QString &name)
{
    auto *command = new TElementCommand(history, name);
    command->m_adds = true;
    command->m_addPath = path;
    command->m_new = std::move(element);
    return command;
}

TElementCommand *TElementCommand::remove(TSaveHistory &history, const TNodePath &path,
                                         const QString &name)
{
    auto *command = new TElementCommand(history, name);
    command->m_element = path;
    return command;
}

void TElementCommand::redo()
{
    TFOSFile &f = m_history.file();
    TStructureModel &tree = m_history.tree();
    const bool first = std::exchange(m_first, false);
    if (m_adds && m_new) {
        // The user's Add: the element goes to the end of its list, the selection stays.
        const TNodePath list = EditedListNode(m_addPath);
        const TElementList which = EditedList(m_addPath);
        m_before = TakeDerivedFields(f);
        if (CheckElement(f, m_addPath, *m_new) != TAddResult::Added) {
            setObsolete(true);
            return;
        }
        tree.AddChildNode(tree.indexOf(list),
                          [&] { AddElement(f, m_addPath, std::move(*m_new)); });
        m_new.reset();
        m_after = TakeDerivedFields(f);
        m_element = ElementNode(which, size_t(ChildCount(f, list) - 1));
        if (which == TElementList::ChangeForms)
            m_history.forms().formsAdded();
        m_history.view().viewport()->update();
        return;
    }
    if (m_adds) {
        putBack();
        RestoreDerivedFields(f, m_after);
        m_history.reveal(m_element);
        return;
    }
    m_before = TakeDerivedFields(f);
    if (!takeOut()) {
        // Only the user's own Delete can be refused: a step of the history leaves no node
        // edited.
        if (first)
            setObsolete(true);
        return;
    }
    m_after = TakeDerivedFields(f);
}

void TElementCommand::undo()
{
    TFOSFile &f = m_history.file();
    if (m_adds) {
        takeOut();
        RestoreDerivedFields(f, m_before);
        m_history.reveal(m_element.parent());
        return;
    }
    putBack();
    RestoreDerivedFields(f, m_before);
    m_history.reveal(m_element);
}

bool TElementCommand::takeOut()
{
    TStructureModel &tree = m_history.tree();
    const QPersistentModelIndex node = tree.indexOf(m_element);
    if (!node.isValid() || !m_history.leaveNode(m_element))
        return false;
    m_history.view().setFocus();
    m_history.changeTree(
        [&] { tree.DeleteNode(node, [&] { m_taken = TakeElement(m_history.file(), m_element); }); });
    return true;
}

void TElementCommand::putBack()
{
    if (!m_taken)
        return;
    TStructureModel &tree = m_history.tree();
    m_history.changeTree([&] {
        tree.InsertNode(tree.indexOf(m_element.parent()), m_element.position(),
                        [&] { PutBackElement(m_history.file(), *m_taken); });
    });
    m_taken.reset();
}

TFormsCommand::TFormsCommand(TSaveHistory &history, std::vector<int32_t> indexes, int firstRow,
                             const QString &name)
    : QUndoCommand(name), m_history(history), m_positions(std::move(indexes)),
      m_firstRow(firstRow)
{
    for (int32_t &p : m_positions)
        --p;
}

void TFormsCommand::redo()
{
    TFOSFile &f = m_history.file();
    TStructureModel &tree = m_history.tree();
    TFormsPage &forms = m_history.forms();
    const bool first = std::exchange(m_first, false);
    const TNodePath section = TNodePath::of({secChangeForms});
    const QModelIndex branch = tree.indexOf(section);
    // A node inside the branch would be gone with it.
    if (!m_history.leaveBelow(section)) {
        if (first)
            setObsolete(true);
        return;
    }
    m_before = TakeDerivedFields(f);
    tree.DeleteChildNodes(branch, [&] { m_taken = TakeChangeForms(f, m_positions); });
    m_after = TakeDerivedFields(f);
    const bool listShown =
        m_history.host().currentWidget() == &forms && m_history.view().selectedNode() == branch;
    // The user's own delete leaves a page of the whole save where it is (the Report follows by
    // itself); a step of the history shows the list it changed.
    if (listShown)
        forms.showNode(f, section, tree.record(branch));
    else if (!first)
        m_history.reveal(section);
    if (listShown || !first)
        forms.selectRow(m_firstRow);
    m_history.view().viewport()->update();
}

void TFormsCommand::undo()
{
    TFOSFile &f = m_history.file();
    TStructureModel &tree = m_history.tree();
    const TNodePath section = TNodePath::of({secChangeForms});
    m_history.leaveBelow(section);
    std::vector<int32_t> indexes;
    indexes.reserve(m_taken.Positions.size());
    for (uint32_t p : m_taken.Positions)
        indexes.push_back(int32_t(p) + 1);
    tree.DeleteChildNodes(tree.indexOf(section), [&] { PutBackChangeForms(f, m_taken); });
    RestoreDerivedFields(f, m_before);
    m_history.reveal(section);
    m_history.forms().selectForms(indexes);
}

} // namespace quillmark
