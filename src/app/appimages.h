#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace quillmark {

// The 145 x 207 logo shown while no editor page is.
QPixmap MakeLogo();

// The application's icon painted at `size` x `size` pixels on a transparent background; the
// drawing scales, so every size shows the same picture. A null image when size is not positive.
QImage RenderAppIcon(int size);

// The window's icon: RenderAppIcon at 64 pixels.
QIcon MakeAppIcon();

} // namespace quillmark
