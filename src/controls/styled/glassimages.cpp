/*
 * Draws a set of small toolbar icons in code and hands them out by index, and builds buttons that
 * carry them. GlassImage has MakeImageList paint the whole set on first use and afterwards returns
 * references into that one list. CreateGlassButton takes its icon from there, applies fixed state
 * colours, places the button and finally anchors it to its parent.
 */
#include "controls/styled/glassimages.h"

#include "controls/styled/anchors.h"
#include "controls/styled/tglassbutton.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quillmark {

namespace {

QIcon Draw16(const std::function<void(QPainter &)> &draw)
{
    // A new pixmap has undefined content, so it is made transparent before anything is drawn.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return QIcon(pm);
}

// The head is built from d, the direction of the shaft, and n, perpendicular to it. From (8,1) to
// (8,6), d is (0,1) and n is (-1,0), so the tip is (8,8), two past the end, and the base corners
// are (4.5,3) and (11.5,3). The max with 1.0 avoids a division by zero when both points coincide.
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
    // The half coordinates centre the one pixel pen on pixel rows and columns, which keeps the
    // outline sharp under antialiasing.
    p.drawRect(QRectF(2.5, 1.5, 9, 12));
}

} // namespace

std::vector<QIcon> MakeImageList()
{
    // The position in the list is the image number callers use, so entries must not be moved.
    // Slots 8, 9, 10 and 12 are not filled and stay null icons.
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
    // Each head reaches two pixels past its end point, so both tips meet at (8,8).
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
        // The rear sheet is drawn first, shifted by (2,1). Moving back restores the origin, so the
        // front sheet covers it and the arrow uses plain coordinates.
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

// The first call paints pixmaps, which in Qt requires the GUI application object to exist already,
// so do not call this from a static initialiser.
const QIcon &GlassImage(int image)
{
    // Never destroyed: icons must not outlive the application object that made them.
    static const auto *const list = new std::vector<QIcon>(MakeImageList());
    static const QIcon none;
    // The negative test has to come before the cast, which would turn -1 into a huge index. An
    // image number outside the list yields a null icon, static because the function returns a
    // reference.
    if (image < 0 || size_t(image) >= list->size())
        return none;
    return (*list)[size_t(image)];
}

TGlassButton *CreateGlassButton(QWidget *parent, const QString &caption, int image,
                                const QRect &geometry, Qt::Edges anchors)
{
    auto *b = new TGlassButton(parent);
    b->setObjectName(caption);
    b->setText(caption);
    b->setIcon(GlassImage(image));
    b->setPressedColor(QColor(0xC0, 0xC0, 0xC0));
    b->setFocusedColor(QColor(0xA6, 0xCA, 0xF0));
    b->setHoverColor(QColor(0x00, 0x00, 0xFF));
    // This has to precede SetAnchors, which measures the distances to the parent's edges from the
    // geometry set here. Without a parent the button is still placed, but no anchoring takes
    // place.
    b->setGeometry(geometry);
    SetAnchors(b, anchors);
    return b;
}

} // namespace quillmark
