#pragma once

// The history of the save: every change the user makes to it, one command per action, so that
// it can be undone and done again, and whether the save differs from what was last loaded or
// saved. The tree, the editor area and the Forms list follow each step, showing the node the
// change was about.

#include "browser/nodepage.h"
#include "model/save/fosfile.h"

#include <QObject>
#include <QString>
#include <QUndoCommand>
#include <QUndoStack>

#include <functional>

class QModelIndex;

namespace quillmark {

class TEditorHost;
class TFormsPage;
class TStructureModel;
class TStructureView;

class TSaveHistory : public QObject
{
    Q_OBJECT
public:
    // Everything given must outlive the history.
    TSaveHistory(TFOSFile &file, TStructureModel &tree, TStructureView &view, TEditorHost &host,
                 TFormsPage &forms, QObject *parent = nullptr);
    ~TSaveHistory() override;

    TFOSFile &file() const { return m_file; }
    TStructureModel &tree() const { return m_tree; }
    TStructureView &view() const { return m_view; }
    TEditorHost &host() const { return m_host; }
    TFormsPage &forms() const { return m_forms; }

    // Takes `command` and does it now (its redo), the edited node written back first so that
    // what the user typed there is a step of its own. A command that finds nothing to do marks
    // itself obsolete and is dropped. False, with the command dropped undone, when the edited
    // node's page refused its content.
    bool push(QUndoCommand *command);
    // A value edit a page has written already: kept, not done again.
    void recordValue(const TValueEdit &edit);

    // One step back or forward. The edited node is written back first, so what the user typed
    // is the step undone; when its page refuses its content nothing else happens. False when
    // nothing was undone or redone.
    bool undo();
    bool redo();
    bool canUndo() const { return m_stack.canUndo(); }
    bool canRedo() const { return m_stack.canRedo(); }
    // "Undo Delete 300 change forms", "Redo Edit Player level"; just "Undo" / "Redo" when there
    // is nothing to take back or do again.
    QString undoText() const;
    QString redoText() const;
    int count() const { return m_stack.count(); }

    // Whether the save differs from what was last loaded or saved: an edit undone back to that
    // state leaves it unmodified.
    bool isModified() const { return !m_stack.isClean(); }
    // Writes the edited node's page into the model, a step of the history when it changed
    // anything; false when the page refused its content (the user has been told why).
    bool commitEditedNode();
    // The save now matches the file last written.
    void markSaved();
    // Another save replaces this one: the history is forgotten and nothing is modified.
    void clear();

    // For the commands: runs `change`, which moves the tree's rows, with the edited node
    // written back and let go before, and the selected node shown again after, at the place
    // it has then. A page names its node by position: one that stayed open while its node
    // moved would write to the node now standing where it stood.
    void changeTree(const std::function<void()> &change);
    // Opens the branch of `path` and selects it, showing its page filled from the model.
    void reveal(const TNodePath &path);
    // Moves the tree's selection off the node at `path` and everything below it, to the
    // neighbour the tree offers, so that the node can go. False
    // when the edited node's page refused to be left.
    bool leaveNode(const TNodePath &path);
    // Moves the tree's selection from a node below `path` to `path` itself. False when the
    // edited node's page refused to be left.
    bool leaveBelow(const TNodePath &path);

signals:
    void modifiedChanged(bool modified);
    // The tree's selection is now `node` (invalid: none), moved without the view's own signals:
    // the editor area is to follow it.
    void selectionMoved(const QModelIndex &node);

private:
    bool step(bool back);
    // Whether the tree's selection is `path` or a node below it (with `below`, only below).
    bool selectionWithin(const TNodePath &path, bool below) const;
    bool selectNode(const QModelIndex &node);

    TFOSFile &m_file;
    TStructureModel &m_tree;
    TStructureView &m_view;
    TEditorHost &m_host;
    TFormsPage &m_forms;
    QUndoStack m_stack;
};

} // namespace quillmark
