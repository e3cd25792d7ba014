#include "app/appimages.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quillmark {

namespace {

QIcon Draw16(const std::function<void(QPainter &)> &draw)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return QIcon(pm);
}

void Arrow(QPainter &p, QPointF from, QPointF to, const QColor &c)
{
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
    const QPointF n(-d.y(), d.x());
    QPolygonF head({to + d * 2, to - d * 3 + n * 3.5, to - d * 3 - n * 3.5});
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(head);
}

void Sheet(QPainter &p)
{
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 9, 12));
}

// A quill: a curved vane with a shaft, drawn into `box`.
void Quill(QPainter &p, const QRectF &box)
{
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
    p.setPen(QPen(QColor(0x1D, 0x3C, 0x6A), box.width() / 60));
    p.setBrush(g);
    p.drawPath(vane);
    p.setPen(QPen(QColor(0x1D, 0x3C, 0x6A), box.width() / 40, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(at(0.1, 1.0), at(0.7, 0.2));
}

} // namespace

std::vector<QIcon> MakeImageList()
{
    std::vector<QIcon> list(14);
    list[0] = Draw16([](QPainter &p) { // open: a folder
        p.setPen(QPen(QColor(0x9A, 0x6B, 0x10), 1));
        p.setBrush(QColor(0xF5, 0xC8, 0x4C));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
    });
    list[1] = Draw16([](QPainter &p) { // save: a disk
        p.setPen(QPen(QColor(0x20, 0x30, 0x60), 1));
        p.setBrush(QColor(0x3A, 0x5F, 0xB0));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(0xD0, 0xD0, 0xD0));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
    });
    list[2] = Draw16([](QPainter &p) { // compress: arrows pointing in
        Arrow(p, {8, 1}, {8, 6}, QColor(0x20, 0x80, 0x20));
        Arrow(p, {8, 15}, {8, 10}, QColor(0x20, 0x80, 0x20));
    });
    list[3] = Draw16([](QPainter &p) { // uncompress: arrows pointing out
        Arrow(p, {8, 6}, {8, 2}, QColor(0xC0, 0x60, 0x10));
        Arrow(p, {8, 10}, {8, 14}, QColor(0xC0, 0x60, 0x10));
    });
    list[4] = Draw16([](QPainter &p) { // export: out of a sheet
        Sheet(p);
        Arrow(p, {6, 8}, {14, 8}, QColor(0x20, 0x70, 0xC0));
    });
    list[5] = Draw16([](QPainter &p) { // import: into a sheet
        Sheet(p);
        Arrow(p, {15, 8}, {6, 8}, QColor(0x20, 0x90, 0x40));
    });
    list[6] = Draw16([](QPainter &p) { // export data: sheets
        p.translate(2, 1);
        Sheet(p);
        p.translate(-2, -1);
        Sheet(p);
        Arrow(p, {6, 10}, {14, 10}, QColor(0x20, 0x70, 0xC0));
    });
    list[7] = Draw16([](QPainter &p) { // search: a lens
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
        p.setBrush(QColor(0xE0, 0xF0, 0xFF));
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.drawLine(QPointF(9, 9), QPointF(14, 14));
    });
    list[11] = Draw16([](QPainter &p) { // delete: a red cross
        p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
    list[13] = Draw16([](QPainter &p) { // add: a green plus
        p.setPen(QPen(QColor(0x20, 0x90, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
    });
    return list;
}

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

QIcon MakeAppIcon()
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF0, 0xF0, 0xF0));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    Quill(p, QRectF(10, 6, 44, 54));
    return QIcon(pm);
}

} // namespace quillmark
