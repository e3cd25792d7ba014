#pragma once

// The editor area (pcEditors): one page per kind of node, the edited node and its commit.
// Whoever moves the selection, the node being left is written back before another one is
// shown, so no caller can drop an edit by going around the tree's events.

#include "browser/nodepage.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QStackedWidget>

#include <array>
#include <optional>

namespace quillmark {

class TStructureModel;

class TEditorHost : public QStackedWidget
{
    Q_OBJECT
public:
    // `file`, `tree`, `dialogs` and `runner` must outlive the host; the host reads the file
    // only while the tree is built over it. The pages ask the user through `dialogs` and run
    // their long work through `runner`.
    TEditorHost(TFOSFile &file, TStructureModel &tree, TDialogs &dialogs, TWorkRunner &runner,
                QWidget *parent = nullptr);

    // Takes `page` as the page for its id, in any order: the area holds its pages at their
    // ids' positions once every id has one. A second page for an id is fatal, and so is
    // asking for the page of an id that has none. The page asks and works through the host's
    // dialogs and runner. A page's nodeChanged refreshes that node's text in the tree; its
    // commitRequested commits it when it is the page of the edited node.
    void addPage(TNodePage *page);
    TNodePage *page(TEditorPage id) const;
    template <class T> T *page(TEditorPage id) const { return static_cast<T *>(page(id)); }
    // The runner the pages' long work goes through, for the edits that act on the pages' save.
    TWorkRunner &runner() const { return m_runner; }

    // The tree's selection is now `node`, or nothing for an invalid index. Commits the edited
    // node first, then opens and fills the page for `node`. Returns whether the editor area
    // is to be shown. When the edited node's page refuses its content and keeps it, nothing
    // changes: that node stays edited and its page shown (see leaveEditedNode).
    bool selectNode(const QModelIndex &node);

    // Commits the edited node before the selection moves away from it. False when its page
    // refused the content and keeps it: the node stays edited, and the caller puts the
    // selection back on it.
    bool leaveEditedNode();

    // The tree's selection (in `selection`) has moved to `selected`, an invalid index when it
    // was cleared. False when nothing is to follow: the selection is the edited node again,
    // or the edited node refused to be left; the selection is then put back on it once the
    // view has done (queued). True when the edited node is left and the area may follow.
    bool followSelection(QItemSelectionModel &selection, const QModelIndex &selected);

    // Writes the edited node's page content back into the model; the node stays edited.
    // False when the page refused the content (the user has been told why).
    bool CommitEditedNode();

    // Forgets the edited node without writing it back, for a caller that has just committed
    // it and now moves the selection: the node is written, and its refusal reported, once.
    void forgetEditedNode();

    // The model was changed by other means than the edited node's page (a structure edit, a
    // step of the history): the page's next commit counts its change from the model as it is
    // now.
    void modelChanged();

    // Forgets the edited node and lets every page go of the model, writing nothing back.
    void release();

    // Where the keyboard focus goes when the area hides while one of its controls has it:
    // `widget` (the tree) rather than the next control of the window, which could be a button
    // that the next Space presses. When the area shows again before the event loop runs on
    // (the hide was only the step between two nodes of one selection change) and the control
    // is on screen again, it gets the focus back.
    void setFocusFallback(QWidget *widget) { m_focusFallback = widget; }
    void setVisible(bool visible) override;

    const std::optional<TNodePath> &editedNode() const { return m_edited; }

signals:
    void message(QMessageBox::Icon icon, const QString &title, const QString &text);
    // A page wants the node opened in the tree (the global data lists show their entry's
    // fields).
    void expandRequested(const QModelIndex &node);
    // A page's commit changed the model: the edit for the history of the save.
    void valueEdited(const TValueEdit &edit);

private:
    TFOSFile &m_file;
    TStructureModel &m_tree;
    TDialogs &m_dialogs;
    TWorkRunner &m_runner;
    std::array<TNodePage *, kEditorPageCount> m_pages{};
    std::optional<TNodePath> m_edited;
    TNodePage *m_editedPage = nullptr;
    QPointer<QWidget> m_focusFallback;
    // The control that had the focus when the area last hid, until the event loop runs on.
    QPointer<QWidget> m_lostFocus;
};

} // namespace quillmark
