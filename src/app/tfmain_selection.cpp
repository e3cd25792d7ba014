// Node selection, the editor pages and the write-back of the edited node.

#include "app/tfmain.h"

#include "app/hexport.h"
#include "browser/nodetext.h"
#include "browser/selectionrules.h"
#include "browser/structuremodel.h"
#include "controls/styled/tglassbutton.h"
#include "model/vocabulary.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTreeView>
#include <QTreeWidget>

#include <cfloat>
#include <cmath>

namespace quillmark {

void TfMain::onTreeSelectionChanged()
{
    // The tree leaves the old node before it enters the new one, and the commit relies on
    // seeing the editor content of the node being left.
    vtStructureChange(QModelIndex());
    const QModelIndexList selected = vtStructure->selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        vtStructureChange(selected.front());
}

void TfMain::vtStructureChange(const QModelIndex &node)
{
    if (!node.isValid()) {
        if (m_editedNode) {
            CommitEditedNode();
            m_editedNode.reset();
        }
        setEditorAreaVisible(false);
        UpdateStructureButtons();
        return;
    }

    m_editedNode.reset();
    const TNodePath path = m_tree->pathOf(node);
    const TMyRec rec = m_tree->record(node);
    TPageChoice choice = ChoosePage(path, rec);
    if (choice.page)
        pcEditors->setCurrentIndex(*choice.page);
    if (choice.loadBytes) {
        auto *bytes = std::get_if<TBytes *>(&rec.Data);
        const int32_t unpacked = rec.Kind == nkFormData ? rec.UnpackedSize : 0;
        if (!bytes || !LoadNodeBytes(**bytes, m_hexBuffer, rec.Size, *m_hex, unpacked)) {
            m_hexBuffer.clear();
            choice.show = false;
            choice.edited.reset();
        }
    }
    if (choice.expand)
        vtStructure->expand(node);
    m_editedNode = choice.edited;
    if (choice.show)
        runPageFill();
    setEditorAreaVisible(choice.show);
    UpdateStructureButtons();
}

void TfMain::setEditorAreaVisible(bool visible)
{
    pcEditors->setVisible(visible);
    imLogo->setVisible(!visible);
}

void TfMain::runPageFill()
{
    switch (pcEditors->currentIndex()) {
    case epString:
        tsStringShow();
        break;
    case epFloat:
        tsFloatShow();
        break;
    case epFlags:
        tsFlagsShow();
        break;
    case epGD01:
    case epGD04:
        // The list pages take the entry's "Data" node over: leaving them must not write the
        // hex editor's content into that entry.
        m_listNode = m_editedNode;
        m_editedNode.reset();
        break;
    default:
        break;
    }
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

void TfMain::CommitEditedNode()
{
    if (!m_editedNode || !m_tree->isBuilt())
        return;
    const TMyRec rec = m_tree->record(*m_editedNode);
    switch (rec.Kind) {
    case nkRawData:
    case nkFormData:
        for (const TNodePath &p : CommitNodeBytes(m_fos, *m_editedNode, m_hexBuffer, *m_hex))
            m_tree->RefreshNode(p);
        break;
    case nkFloat:
        commitFloat(rec);
        break;
    case nkString:
        commitString(rec);
        break;
    case nkFlags:
        commitFlags(rec);
        break;
    default:
        break;
    }
}

void TfMain::commitFloat(const TMyRec &rec)
{
    const QString text = edFloat->text().trimmed();
    if (text == m_filledText)
        return; // unchanged: keep the stored bits exactly, NaN payloads included
    const std::optional<double> value = ParseFloatText(text);
    if (!value) {
        showMessage(vtStructure, QMessageBox::Critical, "Error", "Wrong float value: " + text);
        return;
    }
    if (auto p = std::get_if<double *>(&rec.Data)) {
        **p = *value;
    } else if (auto p = std::get_if<float *>(&rec.Data)) {
        if (std::isfinite(*value) && std::fabs(*value) > double(FLT_MAX)) {
            showMessage(vtStructure, QMessageBox::Critical, "Error", "Floating point overflow");
            return;
        }
        **p = float(*value);
    }
    m_filledText = text;
    m_tree->RefreshNode(*m_editedNode);
}

void TfMain::commitString(const TMyRec &rec)
{
    auto p = std::get_if<wstring *>(&rec.Data);
    if (!p || edWString->text() == m_filledText)
        return; // untouched: characters without an 8-bit form must not be rewritten
    **p = StrToWString(QStringToAnsi(edWString->text()));
    m_filledText = edWString->text();
    m_tree->RefreshNode(*m_editedNode);
}

void TfMain::commitFlags(const TMyRec &rec)
{
    auto p = std::get_if<uint32_t *>(&rec.Data);
    if (!p)
        return;
    uint32_t value = 0;
    for (int i = 0; i < 32 && i < tvFlags->topLevelItemCount(); ++i)
        if (tvFlags->topLevelItem(i)->checkState(0) == Qt::Checked)
            value |= 1u << i;
    **p = value;
    m_tree->RefreshNode(*m_editedNode);
}

void TfMain::tsStringShow()
{
    if (!m_editedNode)
        return;
    const TMyRec rec = m_tree->record(*m_editedNode);
    if (auto p = std::get_if<wstring *>(&rec.Data); p && rec.Kind == nkString) {
        m_filledText = AnsiToQString(WStringToStr(**p));
        edWString->setText(m_filledText);
    }
}

void TfMain::tsFloatShow()
{
    if (!m_editedNode)
        return;
    const TMyRec rec = m_tree->record(*m_editedNode);
    if (rec.Kind == nkFloat && rec.hasData()) {
        m_filledText = NodeValueText(rec);
        edFloat->setText(m_filledText);
    }
}

void TfMain::tsFlagsShow()
{
    if (!m_editedNode)
        return;
    const TMyRec rec = m_tree->record(*m_editedNode);
    auto p = std::get_if<uint32_t *>(&rec.Data);
    if (!p || rec.Kind != nkFlags)
        return;
    tvFlags->clear();
    for (int i = 0; i < 32; ++i) {
        auto *item = new QTreeWidgetItem(tvFlags, {QString::fromLatin1(kChangeFlagLabels[size_t(i)])});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, (**p >> i) & 1 ? Qt::Checked : Qt::Unchecked);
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
