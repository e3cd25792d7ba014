/*
 * Paints the logo and the application icon in code, with no image file to load. Both place the
 * same quill, which is laid out in fractions of whatever box it is given. The window's icon is the
 * scalable icon rendered at one fixed size.
 */
#include "app/appimages.h"

#include <QPainter>
#include <QPainterPath>

namespace quillmark {

namespace {

// A quill: a curved vane with a shaft, drawn into `box`.
void Quill(QPainter &p, const QRectF &box)
{
    // Maps fractions of the box to painter units: in the logo's box (22, 8, 100, 150), the tip at
    // (0.9, 0.03) lands on (112, 12.5).
    const auto at = [&](qreal x, qreal y) {
        return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    };
    QPainterPath vane;
    vane.moveTo(at(0.18, 0.95));
    vane.cubicTo(at(0.2, 0.55), at(0.45, 0.15), at(0.9, 0.03));
    vane.cubicTo(at(0.8, 0.35), at(0.55, 0.7), at(0.18, 0.95));
    QLinearGradient g(at(0.2, 0.9), at(0.9, 0.05));
    g.setColorAt(0, QColor(0x2B, 0x57, 0x97));
    g.setColorAt(1, QColor(0x9C, 0xC3, 0xEE));
    // Pen widths follow the box's width, so the outline keeps its proportion: about 1.67 units for
    // the logo's 100, 0.73 for the icon's 44.
    p.setPen(QPen(QColor(0x1D, 0x3C, 0x6A), box.width() / 60));
    p.setBrush(g);
    p.drawPath(vane);
    p.setPen(QPen(QColor(0x1D, 0x3C, 0x6A), box.width() / 40, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(at(0.1, 1.0), at(0.7, 0.2));
}

} // namespace

QPixmap MakeLogo()
{
    QPixmap pm(145, 207);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    Quill(p, QRectF(22, 8, 100, 150));
    QFont f = p.font();
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x2B, 0x57, 0x97));
    p.drawText(QRect(0, 160, 145, 30), Qt::AlignCenter, QStringLiteral("Quillmark"));
    f.setPixelSize(11);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.drawText(QRect(0, 186, 145, 18), Qt::AlignCenter, QStringLiteral("save file editor"));
    return pm;
}

QImage RenderAppIcon(int size)
{
    if (size <= 0)
        return QImage();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 64-unit grid, the size the icon was designed at; the pens scale with it.
    p.scale(size / 64.0, size / 64.0);
    // The plate has no outline; Quill sets its own pen and brush, so these settings don't reach
    // it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF0, 0xF0, 0xF0));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    Quill(p, QRectF(10, 6, 44, 54));
    return image;
}

QIcon MakeAppIcon()
{
    return QIcon(QPixmap::fromImage(RenderAppIcon(64)));
}

} // namespace quillmark
