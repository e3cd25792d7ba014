#pragma once

#include <QIcon>
#include <QPixmap>

#include <vector>

namespace quillmark {

// The window's shared image list, indexed as the buttons and menu items refer to it:
// 0 open, 1 save, 2 compress, 3 uncompress, 4 export, 5 import, 6 export data, 7 search,
// 11 delete, 13 add. Unused indices hold empty icons.
std::vector<QIcon> MakeImageList();

// The 145 x 207 logo shown while no editor page is.
QPixmap MakeLogo();
QIcon MakeAppIcon();

} // namespace quillmark
