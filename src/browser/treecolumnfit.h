#pragma once

// The structure tree's one column, kept as wide as the captions on screen, and the nodes the
// program moves to (a search hit, a jump from a list) shown in full.

#include <QObject>
#include <QPersistentModelIndex>
#include <QTimer>

class QTreeView;

namespace quillmark {

class TTreeColumnFit : public QObject
{
    Q_OBJECT
public:
    // Fits the column of `view` (its model set) from now on; owned by the view.
    explicit TTreeColumnFit(QTreeView *view);

    // The fitter of `view`, or none.
    static TTreeColumnFit *of(const QTreeView *view);

    // Scrolls `node` into view with the captions shown from their left end. Done again once
    // the column is fitted to the rows then on screen: a horizontal scroll bar that comes
    // with a wider column would otherwise cover a node at the bottom edge.
    void reveal(const QModelIndex &node);

private:
    void fit();
    bool isShownWhole(const QModelIndex &node) const;

    QTreeView *m_view;
    QTimer m_timer;
    QPersistentModelIndex m_reveal;
    // Fits left in which a revealed node is scrolled into view again.
    int m_revealTries = 0;
};

// Scrolls `node` of `view` into view from the left edge, through the view's fitter when it
// has one.
void RevealInTree(QTreeView *view, const QModelIndex &node);

} // namespace quillmark
