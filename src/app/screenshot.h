#pragma once

// A save's screenshot as a picture, and the widget that shows pictures on the summary pages
// and in the open dialog's preview.

#include "model/save/fosfile.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillmark {

// The picture of `width` x `height` pixels whose rows run top to bottom and pixels left to
// right, 4 bytes each: red, green, blue and a fourth byte that plays no part. None when
// `size` is not width x height x 4 or a dimension is over kMaxShotDimension; a null (empty)
// image when a dimension is 0. The result owns its pixels.
std::optional<QImage> ScreenshotToBitmap(uint32_t width, uint32_t height, const uint8_t *bytes,
                                         size_t size);

// The model's screenshot as a picture, converted again only when the screenshot changed. Kept
// by a page for the model it shows; clear() lets go of the model's bytes.
class TScreenshotCache
{
public:
    // ScreenshotToBitmap of the header's dimensions and the screenshot bytes of `f`.
    const std::optional<QImage> &bitmap(const TFOSFile &f);
    void clear();

private:
    // A copy of the model's array, sharing its storage. The array copies its bytes before it
    // is changed while they are shared, and new storage cannot reuse the address of storage
    // we still hold, so "same data pointer and size" proves the bytes are the ones converted:
    // exact and in constant time. A hash of a 1024 x 576 shot would read 2.4 MB on every
    // visit (about 0.4 ms here) and could still miss an edit that collides.
    TBytes m_source;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_valid = false;
    std::optional<QImage> m_bitmap;
};

// A picture in a box: drawn at its own size at the top left, or centred, or stretched to
// the box; proportional stretching keeps the aspect ratio, and a proportional picture that
// does not fit is scaled down even when not stretched.
class TImageView : public QWidget
{
    Q_OBJECT
public:
    explicit TImageView(QWidget *parent = nullptr);

    // A null image clears the picture.
    void setPicture(const QImage &image);
    const QImage &picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }

    bool center() const { return m_center; }
    bool stretch() const { return m_stretch; }
    bool proportional() const { return m_proportional; }
    void setCenter(bool on);
    void setStretch(bool on);
    void setProportional(bool on);

    // Where the picture is drawn in a box of `box` pixels, by the options above.
    static QRect pictureRect(QSize picture, QSize box, bool center, bool stretch,
                             bool proportional);
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();

    QImage m_picture;
    // The picture as last drawn, scaled: repainting at the same size does not scale again.
    QPixmap m_drawn;
    bool m_center = false;
    bool m_stretch = false;
    bool m_proportional = false;
};

} // namespace quillmark
