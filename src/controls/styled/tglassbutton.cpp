/*
 * Paints a push button by hand: a rounded outline filled with a vertical gradient, then the icon
 * and the caption. The tint is worked out from the enabled, pressed, hover and focus state while
 * painting, so the colour setters and the mouse handlers merely store a value and ask for a
 * repaint. The enter and leave handlers keep the hover flag that this choice reads. A static
 * placement function decides where the contents start and whether the icon is shown.
 */
#include "controls/styled/tglassbutton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace quillmark {

namespace {

const QColor kRestColor(0xDD, 0xDD, 0xDD);
// Pixels between the image and the caption, and kept clear inside the outline.
constexpr int kImageGap = 4;
constexpr int kEdgeRoom = 2;

QColor Blend(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

} // namespace

TGlassButton::TGlassButton(QWidget *parent) : QPushButton(parent)
{
    setFlat(false);
    setAttribute(Qt::WA_Hover);
    setIconSize(QSize(16, 16));
}

void TGlassButton::setPressedColor(const QColor &c)
{
    m_pressed = c;
    update();
}

void TGlassButton::setFocusedColor(const QColor &c)
{
    m_focused = c;
    update();
}

void TGlassButton::setHoverColor(const QColor &c)
{
    m_hover = c;
    update();
}

QColor TGlassButton::stateColor() const
{
    // The order of the tests is the priority: a button held down shows the pressed colour even
    // though it also has the mouse over it and the focus.
    if (!isEnabled())
        return kRestColor;
    if (isDown())
        return m_pressed;
    if (m_mouseOver)
        return m_hover;
    if (hasFocus())
        return m_focused;
    return kRestColor;
}

QSize TGlassButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // A 40 pixel caption with a 16 pixel icon gives 40 + 16 + 16 + 4 = 76, which leaves 8 pixels
    // on either side of the contents.
    int w = fm.horizontalAdvance(text()) + 16;
    if (!icon().isNull())
        w += iconSize().width() + 4;
    return {w, qMax(fm.height(), iconSize().height()) + 8};
}

void TGlassButton::enterEvent(QEnterEvent *event)
{
    m_mouseOver = true;
    update();
    QPushButton::enterEvent(event);
}

void TGlassButton::leaveEvent(QEvent *event)
{
    m_mouseOver = false;
    update();
    QPushButton::leaveEvent(event);
}

void TGlassButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the one pixel pen falls on whole pixels; on the edge itself half of
    // the line would be clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, 3, 3);

    // A strong hover colour such as pure blue would drown the caption, so the glass only
    // takes part of it; pressed and focused colours are pale and used nearly as they are.
    QColor tint = stateColor();
    if (m_mouseOver && !isDown() && isEnabled())
        tint = Blend(kRestColor, tint, 0.35);

    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0.0, Blend(tint, Qt::white, 0.85));
    fill.setColorAt(0.49, Blend(tint, Qt::white, 0.55));
    // This stop follows the previous one so closely that the gradient breaks sharply in the
    // middle, which gives the glass edge.
    fill.setColorAt(0.5, Blend(tint, Qt::white, 0.15));
    fill.setColorAt(1.0, tint);
    p.fillPath(outline, fill);
    p.setPen(QPen(isEnabled() ? QColor(0x70, 0x70, 0x70) : QColor(0xA8, 0xA8, 0xA8), 1));
    p.drawPath(outline);

    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    const int imageWidth = icon().isNull() ? 0 : iconSize().width();
    const int x = CaptionLeft(width(), textWidth, imageWidth);
    const int shift = isDown() ? 1 : 0;
    if (imageWidth > 0 && x >= 0) {
        const QPixmap pm = icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        p.drawPixmap(x + shift, (height() - iconSize().height()) / 2 + shift, pm);
    }
    const int textLeft = x >= 0 ? x + (imageWidth > 0 ? imageWidth + kImageGap : 0)
                                : (width() - textWidth) / 2;
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText)
                         : palette().color(QPalette::Disabled, QPalette::ButtonText));
    p.drawText(QRect(textLeft + shift, shift, textWidth + 1, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

int TGlassButton::CaptionLeft(int buttonWidth, int textWidth, int imageWidth)
{
    // Width 75, image 16 and caption 40 make 60, so the contents start at (75 - 60) / 2 = 7. A
    // caption of 52 makes 72, more than the 71 available, and gives -1.
    const int gap = imageWidth > 0 && textWidth > 0 ? kImageGap : 0;
    const int both = imageWidth + gap + textWidth;
    if (imageWidth > 0 && both > buttonWidth - 2 * kEdgeRoom)
        return -1;
    return (buttonWidth - both) / 2;
}

} // namespace quillmark
