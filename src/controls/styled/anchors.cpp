/*
 * Keeps a widget's right and bottom distances constant while its parent is resized. SetAnchors
 * attaches a helper object that records the distances, filters the parent's events and sets a new
 * geometry on each resize.
 */
#include "controls/styled/anchors.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace quillmark {

namespace {

// Lives as a child of the anchored widget, so it goes away with it; it watches the parent.
class TAnchorKeeper : public QObject
{
public:
    TAnchorKeeper(QWidget *widget, Qt::Edges edges)
        : QObject(widget), m_widget(widget), m_edges(edges)
    {
        QWidget *parent = widget->parentWidget();
        const QRect g = widget->geometry();
        // QRect::right() is left + width - 1, so this is the gap plus one; follow() subtracts the
        // same measure and the extra pixel cancels out. A widget at x = 150, 40 wide, in a parent
        // of 200 gives 11; at 300 its right becomes 289, either stretched to 140 wide or moved to
        // x = 250.
        m_right = parent->width() - g.right();
        m_bottom = parent->height() - g.bottom();
        parent->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Comparing with the current parent ignores resizes of a former one after reparenting.
        if (event->type() == QEvent::Resize && m_widget && watched == m_widget->parentWidget())
            follow();
        // False lets the parent handle its own resize as usual.
        return false;
    }

private:
    void follow()
    {
        const QWidget *parent = m_widget->parentWidget();
        QRect g = m_widget->geometry();
        if (m_edges & Qt::RightEdge) {
            const int right = parent->width() - m_right;
            if (m_edges & Qt::LeftEdge)
                g.setRight(right);
            else
                g.moveRight(right);
        }
        if (m_edges & Qt::BottomEdge) {
            const int bottom = parent->height() - m_bottom;
            if (m_edges & Qt::TopEdge)
                g.setBottom(bottom);
            else
                g.moveBottom(bottom);
        }
        m_widget->setGeometry(g);
    }

    QPointer<QWidget> m_widget;
    Qt::Edges m_edges;
    int m_right = 0;
    int m_bottom = 0;
};

} // namespace

// The widget needs its final geometry before this call, since the distances are measured here.
void SetAnchors(QWidget *widget, Qt::Edges edges)
{
    if (!widget || !widget->parentWidget())
        return;
    for (QObject *child : widget->children()) {
        if (auto *keeper = dynamic_cast<TAnchorKeeper *>(child)) {
            widget->parentWidget()->removeEventFilter(keeper);
            delete keeper;
        }
    }
    // Left and top alone are what a plain child does already.
    if (edges & (Qt::RightEdge | Qt::BottomEdge))
        new TAnchorKeeper(widget, edges);
}

} // namespace quillmark
