/*
 * Filters the window's events to turn a dropped save into a call of the open callback. The drag's
 * entry decides whether a drop is offered, and the drop checks again before it queues the call.
 */
#include "app/dropopener.h"

#include "app/uhelper.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace quillmark {

TDropOpener::TDropOpener(QWidget &window, std::function<bool()> busy,
                         std::function<void(const QString &)> open)
    : QObject(&window), m_busy(std::move(busy)), m_open(std::move(open))
{
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

bool TDropOpener::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::DragEnter) {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        if (!m_busy() && !DroppedSave(enter->mimeData()).isEmpty())
            enter->acceptProposedAction();
        // The event is consumed even when refused; a drag not accepted here brings no drop.
        return true;
    }
    if (event->type() != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto *drop = static_cast<QDropEvent *>(event);
    const QString name = DroppedSave(drop->mimeData());
    // Asked again because work may have started since the drag entered.
    if (m_busy() || name.isEmpty())
        return true;
    drop->acceptProposedAction();
    // Not from inside the drop: the load runs its own event handling for the progress bar.
    QMetaObject::invokeMethod(
        this, [this, name] { m_open(name); }, Qt::QueuedConnection);
    return true;
}

} // namespace quillmark
