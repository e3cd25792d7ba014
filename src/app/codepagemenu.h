#pragma once

// The window's side of the code page the save's 8-bit texts are read and written in: the
// "Code page" submenu of its context menu and the user setting that keeps the choice between
// runs. What a page means for the bytes is the model's (model/text/codepage.h).

#include "model/text/codepage.h"

#include <functional>

class QMenu;

namespace quillmark {

// Adds the "Code page" submenu to `menu`, owned by it: one exclusive, checkable action per
// page (object names miCodePage1250 ... miCodePage1252), the current page checked. Choosing
// another page calls `choose` with it; choosing the checked one does nothing.
QMenu *AddCodePageMenu(QMenu &menu, std::function<void(TCodePage)> choose);

// The page kept under "codePage" in the user's settings (QSettings with the application's
// names); Windows-1252 when none is kept or what is kept is no page.
TCodePage StoredCodePage();
void StoreCodePage(TCodePage page);

} // namespace quillmark
