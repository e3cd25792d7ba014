/*
 * Turns raw screenshot bytes into an image, remembers the last conversion, and paints a picture in
 * a box. TScreenshotCache calls ScreenshotToBitmap only when the bytes or dimensions differ from
 * the last ones. In TImageView, a new picture or a set option drops the scaled pixmap, and the
 * next paintEvent makes it again at the size pictureRect gives.
 */
#include "app/screenshot.h"

#include <QPainter>

namespace quillmark {

std::optional<QImage> ScreenshotToBitmap(uint32_t width, uint32_t height, const uint8_t *bytes,
                                         size_t size)
{
    // The product is taken in 64 bits, since 32 would wrap for large dimensions. A 1024 x 576 shot
    // must come with exactly 2359296 bytes.
    if (width > kMaxShotDimension || height > kMaxShotDimension ||
        uint64_t{width} * height * 4 != size)
        return std::nullopt;
    if (width == 0 || height == 0)
        return QImage();
    QImage image(int(width), int(height), QImage::Format_RGB32);
    if (image.isNull()) // no memory for it
        return std::nullopt;
    // One pass over plain arrays, which the compiler vectorises: a 1024 x 576 shot takes
    // about a millisecond, where setPixel would take tens.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t *src = bytes + size_t{y} * width * 4;
        auto *dst = reinterpret_cast<uint32_t *>(image.scanLine(int(y)));
        // Format_RGB32 holds 0xFFRRGGBB in each 32-bit pixel, so the hex bytes 10 20 30 become
        // 0xFF102030.
        for (uint32_t x = 0; x < width; ++x, src += 4)
            dst[x] = 0xFF000000u | uint32_t{src[0]} << 16 | uint32_t{src[1]} << 8 | src[2];
    }
    return image;
}

const std::optional<QImage> &TScreenshotCache::bitmap(const TFOSFile &f)
{
    const TBytes &shot = f.Screenshot;
    // Without m_valid, a cleared cache could pass for one that had converted an empty screenshot.
    // The dimensions are compared too, as the header can change while the bytes stay. A failed
    // conversion is remembered like any other.
    if (m_valid && m_source.data() == shot.data() && m_source.size() == shot.size() &&
        m_width == f.Header.ShotWidth && m_height == f.Header.ShotHeight)
        return m_bitmap;
    m_bitmap =
        ScreenshotToBitmap(f.Header.ShotWidth, f.Header.ShotHeight, shot.data(), shot.size());
    m_source = shot;
    m_width = f.Header.ShotWidth;
    m_height = f.Header.ShotHeight;
    m_valid = true;
    return m_bitmap;
}

void TScreenshotCache::clear()
{
    m_source.clear();
    m_bitmap.reset();
    m_valid = false;
}

TImageView::TImageView(QWidget *parent) : QWidget(parent) {}

void TImageView::setPicture(const QImage &image)
{
    // The same picture again (a page revisited) keeps what was scaled for it.
    if (image.cacheKey() == m_picture.cacheKey())
        return;
    m_picture = image;
    changed();
}

void TImageView::setCenter(bool on)
{
    m_center = on;
    changed();
}

void TImageView::setStretch(bool on)
{
    m_stretch = on;
    changed();
}

void TImageView::setProportional(bool on)
{
    m_proportional = on;
    changed();
}

void TImageView::changed()
{
    m_drawn = QPixmap();
    update();
}

QRect TImageView::pictureRect(QSize picture, QSize box, bool center, bool stretch,
                              bool proportional)
{
    int w = picture.width();
    int h = picture.height();
    const int bw = box.width();
    const int bh = box.height();
    if (stretch || (proportional && (w > bw || h > bh))) {
        if (proportional && w > 0 && h > 0) {
            // The side that limits the picture takes the box's length, the other follows.
            const double aspect = double(w) / h;
            // An 800 x 400 picture in a 300 x 300 box has aspect 2 against the box's 1, so it
            // becomes 300 x 150, and centring puts it at y = 75.
            if (double(bw) / bh < aspect) {
                w = bw;
                h = int(bw / aspect);
            } else {
                h = bh;
                w = int(bh * aspect);
            }
        } else {
            w = bw;
            h = bh;
        }
    }
    QRect r(0, 0, w, h);
    // The offsets turn negative for a picture larger than the box, which cuts it on both sides
    // alike.
    if (center)
        r.moveTo((bw - w) / 2, (bh - h) / 2);
    return r;
}

QRect TImageView::pictureRect() const
{
    return pictureRect(m_picture.size(), size(), m_center, m_stretch, m_proportional);
}

void TImageView::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    // A pixmap dropped by changed() has size 0 x 0 and cannot match the target, which is not empty
    // here.
    if (m_drawn.size() != target.size()) {
        m_drawn = QPixmap::fromImage(
            target.size() == m_picture.size()
                ? m_picture
                : m_picture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    QPainter(this).drawPixmap(target.topLeft(), m_drawn);
}

} // namespace quillmark
