#pragma once

#include <QIcon>
#include <QPixmap>

namespace quillmark {

// The 145 x 207 logo shown while no editor page is.
QPixmap MakeLogo();
QIcon MakeAppIcon();

} // namespace quillmark
