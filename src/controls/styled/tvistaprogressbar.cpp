/*
 * Keeps an integer position inside a range, clamped by the setters, and paints it as a
 * proportional green bar over a grey trough and under a one pixel frame.
 */
#include "controls/styled/tvistaprogressbar.h"

#include <QPainter>

#include <algorithm>

namespace quillmark {

TVistaProgressBar::TVistaProgressBar(QWidget *parent) : QWidget(parent) {}

void TVistaProgressBar::setRange(int minimum, int maximum)
{
    m_min = minimum;
    // A maximum below the minimum is raised to it, since std::clamp needs ordered bounds.
    m_max = std::max(minimum, maximum);
    setPosition(m_pos);
}

void TVistaProgressBar::setPosition(int position)
{
    const int clamped = std::clamp(position, m_min, m_max);
    if (clamped == m_pos)
        return;
    m_pos = clamped;
    update();
}

void TVistaProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    QLinearGradient trough(frame.topLeft(), frame.bottomLeft());
    trough.setColorAt(0, QColor(0xE6, 0xE6, 0xE6));
    trough.setColorAt(1, QColor(0xF8, 0xF8, 0xF8));
    p.fillRect(frame, trough);

    const int span = m_max - m_min;
    const int inner = frame.width() - 1;
    // The product is taken in 64 bits, as it can exceed an int. With 148 inner pixels, range 0 to
    // 100 and position 50 the bar is 74 wide; an empty range gives 0 and avoids dividing by zero.
    const int filled = span > 0 ? int(qint64(inner) * (m_pos - m_min) / span) : 0;
    if (filled > 0) {
        const QRect bar(frame.left() + 1, frame.top() + 1, filled, frame.height() - 1);
        QLinearGradient green(bar.topLeft(), bar.bottomLeft());
        green.setColorAt(0.0, QColor(0xB8, 0xF0, 0xB0));
        green.setColorAt(0.45, QColor(0x4C, 0xC8, 0x3C));
        green.setColorAt(0.5, QColor(0x2E, 0xAE, 0x22));
        green.setColorAt(1.0, QColor(0x5C, 0xD6, 0x4A));
        p.fillRect(bar, green);
    }
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    p.drawRect(frame);
}

} // namespace quillmark
