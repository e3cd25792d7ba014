#pragma once

// Where the main window first opens: most of the screen it opens on, centred, the tree given a
// share of the width. A window of the old fixed size on a large screen left two thirds of it
// unused and the Data page's hex editor without room for its text column.

#include <QRect>

class QSplitter;
class QWidget;

namespace quillmark {

// The smallest first size, the one the window's layout was drawn for; on a screen smaller than
// that the window still opens at this size, its top left corner at the screen's.
constexpr int kStartMinWidth = 1015;
constexpr int kStartMinHeight = 590;
constexpr int kStartMinTreeWidth = 250;

struct TStartPlace
{
    QRect frame;       // the window's geometry, in the coordinates of the screens
    int treeWidth = 0; // pixels of the splitter's first pane
};

// The first place on a screen whose available area (without panels and task bars) is
// `available`.
TStartPlace StartPlace(const QRect &available);

// Puts `window` at its first place on the screen it is on, and gives `split` (the tree and the
// editor area) the tree's width.
void PlaceAtStart(QWidget &window, QSplitter &split);

} // namespace quillmark
