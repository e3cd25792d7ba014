/*
 * Keeps its own copy of the bytes handed to it and paints only their count, asking for a repaint
 * after each change.
 */
#include "hexport.h"

#include <QPainter>

#include <algorithm>

namespace quillmark {

THexPort::THexPort(QWidget *parent) : QWidget(parent) {}

void THexPort::SetData(const uint8_t *data, size_t size)
{
    m_bytes.assign(data, data + size);
    update();
}

void THexPort::ClearData()
{
    m_bytes.clear();
    update();
}

void THexPort::GetData(uint8_t *dest, size_t size) const
{
    // Copies no more than is held; when dest is longer, its tail stays untouched.
    std::copy_n(m_bytes.begin(), std::min(size, m_bytes.size()), dest);
}

void THexPort::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawText(rect(), Qt::AlignCenter, QString("%1 bytes").arg(m_bytes.size()));
}

} // namespace quillmark
