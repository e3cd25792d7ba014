// Routing between the structure tree, the editor area, the pages of the whole save and the
// structure edits.

#include "app/tfmain.h"

#include "browser/editorhost.h"
#include "browser/longwork.h"
#include "browser/structuremodel.h"
#include "browser/structureview.h"
#include "controls/styled/tglassbutton.h"
#include "edits/comparepage.h"
#include "edits/formspage.h"
#include "edits/reportpage.h"
#include "edits/structureedits.h"
#include "model/text/vocabulary.h"

#include <QLabel>
#include <QTreeView>

namespace quillmark {

void TfMain::onTreeSelectionChanged()
{
    const QModelIndexList selected = vtStructure->selectionModel()->selectedIndexes();
    const QModelIndex node = selected.isEmpty() ? QModelIndex() : selected.front();
    if (!pcEditors->followSelection(*vtStructure->selectionModel(), node))
        return;
    // The tree leaves the old node before it enters the new one.
    vtStructureChange(QModelIndex());
    if (node.isValid())
        vtStructureChange(node);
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
    if (!isBusy() && !btnDelete->isHidden())
        m_edits->deleteForms(indexes);
}

void TfMain::btnDeleteClick()
{
    if (isBusy())
        return;
    if (!pcEditors->isHidden() && pcEditors->currentWidget() == tsForms)
        m_edits->deleteForms(tsForms->selectedIndexes());
    else
        m_edits->deleteSelected();
}

void TfMain::SelectFirstForm(uint8_t type)
{
    if (isBusy() || !HoldsSave(m_fos) || !m_tree->isBuilt())
        return;
    const auto found = std::find_if(
        m_fos.ChangeForms.begin(), m_fos.ChangeForms.end(),
        [type](const TChangeForm &cf) { return ChangeFormTypeNumber(cf.Type) == type; });
    if (found == m_fos.ChangeForms.end())
        return;
    const int position = int(found - m_fos.ChangeForms.begin());
    vtStructure->reveal(TNodePath::of({secChangeForms, position}), true);
    vtStructure->setFocus();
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

const std::optional<TNodePath> &TfMain::editedNode() const
{
    return pcEditors->editedNode();
}

} // namespace quillmark
