#include "browser/structureview.h"

#include "browser/structuremodel.h"
#include "browser/treecolumnfit.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>

namespace quillmark {

TStructureView::TStructureView(TStructureModel &tree, QWidget *parent)
    : QTreeView(parent), m_tree(tree)
{
    setObjectName("vtStructure");
    setModel(&m_tree);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(0xF7, 0xF7, 0xF7));
    // The selected node stays marked while an editor has the focus.
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    setPalette(pal);
    new TTreeColumnFit(this);
}

QModelIndex TStructureView::selectedNode() const
{
    if (!m_tree.isBuilt() || !selectionModel())
        return {};
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.front();
}

void TStructureView::reveal(const TNodePath &path, bool expand)
{
    // Node objects only along the path, however large the branches around it.
    const QModelIndex node = m_tree.indexOf(path);
    if (!node.isValid())
        return;
    for (QModelIndex up = m_tree.parent(node); up.isValid(); up = m_tree.parent(up))
        QTreeView::expand(up);
    // Selecting after clearing commits the old node's edit and opens the new node's editor,
    // also when `path` was selected already.
    selectionModel()->clearSelection();
    selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    if (expand)
        QTreeView::expand(node);
    RevealInTree(this, node);
}

void TStructureView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        // The caption alone; the view's own copy would add the value text.
        if (const QModelIndex node = selectedNode(); node.isValid())
            QApplication::clipboard()->setText(m_tree.record(node).Caption);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TStructureView::keyReleaseEvent(QKeyEvent *event)
{
    QTreeView::keyReleaseEvent(event);
    if (event->isAutoRepeat())
        return;
    if (event->key() == Qt::Key_Insert)
        emit insertReleased();
    else if (event->key() == Qt::Key_Delete)
        emit deleteReleased();
}

} // namespace quillmark
