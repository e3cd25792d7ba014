#pragma once

// The structure tree's view ("vtStructure"): one column, kept as wide as the captions on
// screen, the selection marked also while an editor has the focus, Ctrl+C copying the
// selected node's caption, and the Insert and Delete keys passed on as requests.

#include "model/structure/nodetable.h"

#include <QTreeView>

namespace quillmark {

class TStructureModel;

class TStructureView : public QTreeView
{
    Q_OBJECT
public:
    // `tree` must outlive the view.
    explicit TStructureView(TStructureModel &tree, QWidget *parent = nullptr);

    TStructureModel &tree() const { return m_tree; }
    // The selected node, or an invalid index.
    QModelIndex selectedNode() const;
    // Opens the branch of `path` and makes it the one selected, current and visible node; with
    // `expand` its own branch opens too.
    void reveal(const TNodePath &path, bool expand = false);

signals:
    // Insert or Delete was released over the tree (not repeated).
    void insertReleased();
    void deleteReleased();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    TStructureModel &m_tree;
};

} // namespace quillmark
