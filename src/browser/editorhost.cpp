/*
 * Keeps one node at a time tied to the page that edits it, and moves its content back to the model
 * as the selection changes. selectNode commits and forgets the old node, chooses a page for the
 * new one and fills it; only a page that filled makes its node the edited one. m_edited and
 * m_editedPage are set and cleared together, and every write-back runs through CommitEditedNode.
 * Pages have to be added before a node that needs them is selected.
 */
#include "browser/editorhost.h"

#include "browser/structuremodel.h"

#include <QTimer>

namespace quillmark {

TEditorHost::TEditorHost(TFOSFile &file, TStructureModel &tree, TDialogs &dialogs,
                         TWorkRunner &runner, QWidget *parent)
    : QStackedWidget(parent), m_file(file), m_tree(tree), m_dialogs(dialogs), m_runner(runner)
{
    setObjectName("pcEditors");
}

void TEditorHost::addPage(TNodePage *page)
{
    page->setServices(m_dialogs, m_runner);
    const TEditorPage id = page->pageId();
    if (id < 0 || id >= kEditorPageCount || m_pages[id])
        qFatal("editor page %d is out of range or has a page already", int(id));
    m_pages[id] = page;
    // After the pages of the lower ids already here, so that once every id has its page its
    // position in the stack is its id.
    int position = 0;
    // With pages 0 and 3 present, page 2 counts one lower page and goes in at position 1, pushing
    // page 3 to position 2.
    for (int lower = 0; lower < id; ++lower)
        position += m_pages[lower] ? 1 : 0;
    insertWidget(position, page);
    connect(page, &TNodePage::message, this, &TEditorHost::message);
    connect(page, &TNodePage::nodeChanged, this, [this](const TNodePath &path) {
        if (m_tree.isBuilt())
            m_tree.RefreshNode(path);
    });
    connect(page, &TNodePage::valueEdited, this, &TEditorHost::valueEdited);
    connect(page, &TNodePage::commitRequested, this, [this, page] {
        if (m_edited && m_editedPage == page)
            CommitEditedNode();
    });
}

TNodePage *TEditorHost::page(TEditorPage id) const
{
    if (id < 0 || id >= kEditorPageCount || !m_pages[id])
        qFatal("the editor area has no page %s", TNodePage::pageName(id));
    return m_pages[id];
}

bool TEditorHost::leaveEditedNode()
{
    // A refusal holds the selection only if the page keeps the refused input; otherwise the node
    // is forgotten and the model stays as the commit left it.
    if (m_edited && !CommitEditedNode() && m_editedPage->keepsRefusedInput())
        return false;
    forgetEditedNode();
    return true;
}

bool TEditorHost::selectNode(const QModelIndex &node)
{
    // True keeps the area visible, so the user still sees the input that was refused.
    if (!leaveEditedNode())
        return true;
    if (!node.isValid() || !m_tree.isBuilt())
        return false;

    const TNodePath path = m_tree.pathOf(node);
    const TPageChoice choice = ChoosePage(path, m_tree.record(node));
    if (choice.expand)
        emit expandRequested(node);
    if (!choice.page)
        return choice.show; // the active page stays as it is, unfilled
    // The page id serves as the stack index here, which holds only once every id has its page.
    setCurrentIndex(*choice.page);
    TNodePage *shown = page(*choice.page);
    const TNodePath target = choice.edited.value_or(path);
    if (!shown)
        return false;
    // Before the page fills: a page that writes while it fills or while the user types still
    // has its change told as one edit.
    shown->m_unchanged = TakeNodeUnit(m_file, target);
    // The old node is already forgotten, so after a failed fill no node is edited and a later
    // commit writes nothing.
    if (!shown->showNode(m_file, target, m_tree.record(target)))
        return false;
    // A page that takes over its node is never recorded as edited, so the host does not commit it
    // on leaving.
    if (choice.edited && !shown->takesOverNode()) {
        m_edited = choice.edited;
        m_editedPage = shown;
    }
    return choice.show;
}

bool TEditorHost::followSelection(QItemSelectionModel &selection, const QModelIndex &selected)
{
    // Put back on the edited node after a refused commit: nothing is left or entered.
    if (m_edited && selected.isValid() && m_tree.pathOf(selected) == *m_edited)
        return false;
    if (leaveEditedNode())
        return true;
    // Queued: the view may still be setting the selection it started with.
    QMetaObject::invokeMethod(
        this,
        [this, guarded = QPointer<QItemSelectionModel>(&selection)] {
            // Both are tested again because the call runs later: the node may have been forgotten
            // or the selection model destroyed by then.
            if (m_edited && guarded)
                guarded->setCurrentIndex(m_tree.indexOf(*m_edited),
                                         QItemSelectionModel::ClearAndSelect);
        },
        Qt::QueuedConnection);
    return false;
}

bool TEditorHost::CommitEditedNode()
{
    if (!m_edited || !m_editedPage || !m_tree.isBuilt())
        return true;
    const TMyRec rec = m_tree.record(*m_edited);
    // Cleared first, so that a refusal left from an earlier commit is not taken for this one's.
    m_editedPage->m_refused = false;
    for (const TNodePath &changed : m_editedPage->commitRecorded(m_file, *m_edited, rec))
        m_tree.RefreshNode(changed);
    return !m_editedPage->commitRefused();
}

void TEditorHost::modelChanged()
{
    if (m_edited && m_editedPage)
        m_editedPage->m_unchanged = TakeNodeUnit(m_file, *m_edited);
}

void TEditorHost::forgetEditedNode()
{
    m_edited.reset();
    m_editedPage = nullptr;
}

void TEditorHost::setVisible(bool visible)
{
    QWidget *focus = window()->focusWidget();
    // The focus has to move before the base class hides the area, while the control that holds it
    // can still be found.
    if (!visible && isVisible() && m_focusFallback && focus && isAncestorOf(focus)) {
        m_lostFocus = focus;
        m_focusFallback->setFocus(Qt::OtherFocusReason);
        QTimer::singleShot(0, this, [this] { m_lostFocus.clear(); });
    }
    QStackedWidget::setVisible(visible);
    // The focus goes back only if the fallback still has it; a widget focused in the meantime
    // keeps it.
    if (visible && m_lostFocus && window()->focusWidget() == m_focusFallback &&
        isAncestorOf(m_lostFocus) && m_lostFocus->isVisible() && m_lostFocus->isEnabled())
        m_lostFocus->setFocus(Qt::OtherFocusReason);
}

void TEditorHost::release()
{
    forgetEditedNode();
    for (int i = 0; i < count(); ++i)
        if (auto *p = qobject_cast<TNodePage *>(widget(i))) {
            p->m_unchanged = {};
            p->release();
        }
}

} // namespace quillmark
