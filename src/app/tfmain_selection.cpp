// Routing between the structure tree and the editor area.

#include "app/tfmain.h"

#include "browser/editorhost.h"
#include "browser/structuremodel.h"
#include "browser/treecolumnfit.h"
#include "controls/styled/tglassbutton.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeView>

namespace quillmark {

void TfMain::onTreeSelectionChanged()
{
    const QModelIndexList selected = vtStructure->selectionModel()->selectedIndexes();
    const std::optional<TNodePath> &edited = pcEditors->editedNode();
    // Put back on the edited node after a refused commit: nothing is left or entered.
    if (edited && !selected.isEmpty() && m_tree->pathOf(selected.front()) == *edited)
        return;
    if (!pcEditors->leaveEditedNode()) {
        // Queued: the view may still be setting the selection it started with.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (const std::optional<TNodePath> &held = pcEditors->editedNode())
                    vtStructure->selectionModel()->setCurrentIndex(
                        m_tree->indexOf(*held), QItemSelectionModel::ClearAndSelect);
            },
            Qt::QueuedConnection);
        return;
    }
    // The tree leaves the old node before it enters the new one.
    vtStructureChange(QModelIndex());
    if (!selected.isEmpty())
        vtStructureChange(selected.front());
}

void TfMain::vtStructureChange(const QModelIndex &node)
{
    setEditorAreaVisible(pcEditors->selectNode(node));
    // Nothing selected (and nothing left to write back, or the host would have kept its
    // node): the change-forms list lets go of its rows.
    if (!node.isValid() && !pcEditors->editedNode())
        tsForms->clearRows();
    UpdateStructureButtons();
}

void TfMain::lvFormsSelectItem()
{
    // Shown, never hidden here: a deselection leaves the button as it is.
    btnDelete->show();
    if (!btnAdd->isHidden() && btnAdd->x() == btnDelete->x())
        btnAdd->move(btnDelete->x() + btnDelete->width() + 4, btnAdd->y());
}

void TfMain::lvFormsDeleteKey(const std::vector<int32_t> &indexes)
{
    if (!m_busy && !btnDelete->isHidden())
        DeleteSelectedForms(indexes);
}

void TfMain::lvFormsDblClick(int32_t index)
{
    if (m_busy || index <= 0 || !m_tree->isBuilt())
        return;
    const QModelIndex root = m_tree->index(0, 0);
    vtStructure->expand(root);
    const QModelIndex forms = m_tree->FindChild(root, secChangeForms);
    vtStructure->expand(forms);
    const QModelIndex node = m_tree->FindChild(forms, index - 1);
    if (!node.isValid())
        return;
    vtStructure->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    vtStructure->expand(node);
    RevealInTree(vtStructure, node);
}

bool TfMain::CommitEditedNode()
{
    return pcEditors->CommitEditedNode();
}

void TfMain::setEditorAreaVisible(bool visible)
{
    pcEditors->setVisible(visible);
    imLogo->setVisible(!visible);
}

void TfMain::UpdateStructureButtons()
{
    const QModelIndexList selected =
        vtStructure->selectionModel() ? vtStructure->selectionModel()->selectedIndexes()
                                      : QModelIndexList();
    const bool any = !selected.isEmpty();
    const TNodePath path = any ? m_tree->pathOf(selected.front()) : TNodePath();
    const bool del = any && DeleteAllowed(path);
    const bool add = any && AddAllowed(path);
    btnDelete->setVisible(del);
    btnAdd->setVisible(add);
    if (add) {
        const int left = del ? btnDelete->x() + btnDelete->width() + 4 : btnDelete->x();
        btnAdd->move(left, btnAdd->y());
    }
}

void TfMain::treeKeyUp(QKeyEvent *event)
{
    if (m_busy)
        return;
    if (event->matches(QKeySequence::Copy)) {
        const QModelIndexList selected = vtStructure->selectionModel()->selectedIndexes();
        if (!selected.isEmpty())
            QApplication::clipboard()->setText(m_tree->record(selected.front()).Caption);
        return;
    }
    if (event->isAutoRepeat())
        return;
    if (event->key() == Qt::Key_Insert && !btnAdd->isHidden())
        AddToStructure();
    else if (event->key() == Qt::Key_Delete && !btnDelete->isHidden())
        DeleteFromStructure();
}

} // namespace quillmark
