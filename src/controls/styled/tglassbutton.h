#pragma once

#include <QColor>
#include <QPushButton>

namespace quillmark {

// A push button with a glass look: a bright upper half over a tinted lower half. The tint
// tells the state: the pressed colour while held down, the hover colour under the mouse, the
// focused colour while it has the keyboard focus, otherwise a neutral grey. Caption and image
// are the ordinary QPushButton text and icon; the image sits left of the caption, both centred.
class TGlassButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TGlassButton(QWidget *parent = nullptr);

    void setPressedColor(const QColor &c);
    void setFocusedColor(const QColor &c);
    void setHoverColor(const QColor &c);
    QColor pressedColor() const { return m_pressed; }
    QColor focusedColor() const { return m_focused; }
    QColor hoverColor() const { return m_hover; }

    // The tint the button paints with in its current state.
    QColor stateColor() const;

    QSize sizeHint() const override;

    // Where the image (or, without one, the caption) starts in a button `buttonWidth` pixels
    // wide, the two centred together 4 pixels apart. -1 when the image and the caption do
    // not both fit 2 pixels inside the edges: the image is then left out, so that a caption
    // longer than its button was made for is not cut off for it. Widths in pixels; an image
    // width of 0 means no image.
    static int CaptionLeft(int buttonWidth, int textWidth, int imageWidth);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor m_pressed{0xC0, 0xC0, 0xC0};
    QColor m_focused{0xA6, 0xCA, 0xF0};
    QColor m_hover{0x00, 0x00, 0xFF};
    bool m_mouseOver = false;
};

} // namespace quillmark
