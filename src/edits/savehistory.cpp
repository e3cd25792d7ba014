#include "edits/savehistory.h"

#include "browser/editorhost.h"
#include "browser/longwork.h"
#include "browser/structuremodel.h"
#include "browser/structureview.h"
#include "edits/savecommands.h"

#include <QSignalBlocker>

namespace quillmark {

TSaveHistory::TSaveHistory(TFOSFile &file, TStructureModel &tree, TStructureView &view,
                           TEditorHost &host, TFormsPage &forms, QObject *parent)
    : QObject(parent), m_file(file), m_tree(tree), m_view(view), m_host(host), m_forms(forms)
{
    connect(&m_stack, &QUndoStack::cleanChanged, this,
            [this](bool clean) { emit modifiedChanged(!clean); });
}

TSaveHistory::~TSaveHistory()
{
    // Going with the window: nobody is left to show that the save is no longer modified.
    m_stack.blockSignals(true);
    m_stack.clear();
}

bool TSaveHistory::push(QUndoCommand *command)
{
    if (!m_host.CommitEditedNode()) {
        delete command;
        return false;
    }
    m_stack.push(command);
    m_host.modelChanged();
    return true;
}

void TSaveHistory::recordValue(const TValueEdit &edit)
{
    m_stack.push(new TValueCommand(*this, edit));
}

QString TSaveHistory::undoText() const
{
    return m_stack.canUndo() ? "Undo " + m_stack.undoText() : QString("Undo");
}

QString TSaveHistory::redoText() const
{
    return m_stack.canRedo() ? "Redo " + m_stack.redoText() : QString("Redo");
}

bool TSaveHistory::undo()
{
    return step(true);
}

bool TSaveHistory::redo()
{
    return step(false);
}

bool TSaveHistory::step(bool back)
{
    if (!m_tree.isBuilt())
        return false;
    // What the user typed is written first: undo then takes that back, and redo, which the
    // write would have cut off, finds nothing to do.
    if (!m_host.CommitEditedNode())
        return false;
    if (back ? !m_stack.canUndo() : !m_stack.canRedo())
        return false;
    // The command shows the node it was about, filled from the model it leaves behind; the
    // page's copy of the old content must not be written over that.
    m_host.forgetEditedNode();
    TWaitCursor wait;
    if (back)
        m_stack.undo();
    else
        m_stack.redo();
    m_host.modelChanged();
    return true;
}

bool TSaveHistory::commitEditedNode()
{
    return m_host.CommitEditedNode();
}

void TSaveHistory::markSaved()
{
    m_stack.setClean();
}

void TSaveHistory::clear()
{
    m_stack.clear();
}

void TSaveHistory::changeTree(const std::function<void()> &change)
{
    emit selectionMoved(QModelIndex());
    {
        // The view's own selection signals would open the moving node at its old place.
        const QSignalBlocker quiet(m_view.selectionModel());
        change();
    }
    emit selectionMoved(m_view.selectedNode());
    m_view.viewport()->update();
}

void TSaveHistory::reveal(const TNodePath &path)
{
    m_view.reveal(path);
    m_view.viewport()->update();
}

bool TSaveHistory::selectionWithin(const TNodePath &path, bool below) const
{
    const QModelIndex current = m_view.selectedNode();
    if (!current.isValid())
        return false;
    const TNodePath selected = m_tree.pathOf(current);
    if (selected.level < path.level + (below ? 1 : 0))
        return false;
    for (int i = 0; i < path.level; ++i)
        if (selected.pos[i] != path.pos[i])
            return false;
    return true;
}

bool TSaveHistory::selectNode(const QModelIndex &node)
{
    m_view.selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    return m_view.selectedNode() == node;
}

bool TSaveHistory::leaveNode(const TNodePath &path)
{
    return !selectionWithin(path, false) || selectNode(m_tree.NeighbourNode(m_tree.indexOf(path)));
}

bool TSaveHistory::leaveBelow(const TNodePath &path)
{
    return !selectionWithin(path, true) || selectNode(m_tree.indexOf(path));
}

} // namespace quillmark
