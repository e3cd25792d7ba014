#include "browser/treecolumnfit.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>

namespace quillmark {

namespace {

void ScrollToFromLeft(QTreeView *view, const QModelIndex &node)
{
    view->scrollTo(node);
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
}

} // namespace

TTreeColumnFit::TTreeColumnFit(QTreeView *view) : QObject(view), m_view(view)
{
    setObjectName("treeColumnFit");
    // The view sizes its column to the rows on screen when it lays them out, but not when it
    // is scrolled to others: a long caption further down would be cut off with no scroll
    // range to reach it. Sized again, once per burst, after whatever brings other rows or
    // other texts on screen.
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &TTreeColumnFit::fit);
    const auto refit = [this] { m_timer.start(); };
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, refit);
    connect(view, &QTreeView::expanded, this, refit);
    connect(view, &QTreeView::collapsed, this, refit);
    if (view->model())
        connect(view->model(), &QAbstractItemModel::dataChanged, this, refit);
}

TTreeColumnFit *TTreeColumnFit::of(const QTreeView *view)
{
    return view->findChild<TTreeColumnFit *>("treeColumnFit", Qt::FindDirectChildrenOnly);
}

void TTreeColumnFit::reveal(const QModelIndex &node)
{
    ScrollToFromLeft(m_view, node);
    m_reveal = node;
    // The scroll above may fit the column once, which may bring a scroll bar, which moves the
    // rows once more; past that nothing changes.
    m_revealTries = 3;
    m_timer.start();
}

bool TTreeColumnFit::isShownWhole(const QModelIndex &node) const
{
    const QRect r = m_view->visualRect(node);
    return r.top() >= 0 && r.bottom() < m_view->viewport()->height() &&
           m_view->horizontalScrollBar()->value() == m_view->horizontalScrollBar()->minimum();
}

void TTreeColumnFit::fit()
{
    m_view->header()->resizeSections(QHeaderView::ResizeToContents);
    if (!m_reveal.isValid() || m_revealTries <= 0) {
        m_reveal = QPersistentModelIndex();
        return;
    }
    --m_revealTries;
    if (isShownWhole(m_reveal)) {
        m_reveal = QPersistentModelIndex();
        return;
    }
    ScrollToFromLeft(m_view, m_reveal);
}

void RevealInTree(QTreeView *view, const QModelIndex &node)
{
    if (TTreeColumnFit *fit = TTreeColumnFit::of(view))
        fit->reveal(node);
    else
        ScrollToFromLeft(view, node);
}

} // namespace quillmark
