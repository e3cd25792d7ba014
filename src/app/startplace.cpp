#include "app/startplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QWidget>

#include <algorithm>

namespace quillmark {

TStartPlace StartPlace(const QRect &available)
{
    // Room is left around the window so that it reads as a window, not a maximised one the
    // user did not ask for.
    const int width = std::max(kStartMinWidth, available.width() * 4 / 5);
    const int height = std::max(kStartMinHeight, available.height() * 17 / 20);
    QRect frame(0, 0, width, height);
    if (width <= available.width() && height <= available.height())
        frame.moveCenter(available.center());
    else
        frame.moveTopLeft(available.topLeft());
    // About a quarter: the tree's captions are long (a change form's ID, type and plugin).
    return {frame, std::max(kStartMinTreeWidth, width / 4)};
}

void PlaceAtStart(QWidget &window, QSplitter &split)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const TStartPlace place = StartPlace(screen ? screen->availableGeometry()
                                                : QRect(0, 0, kStartMinWidth, kStartMinHeight));
    window.resize(place.frame.size());
    window.move(place.frame.topLeft());
    split.setSizes({place.treeWidth, place.frame.width() - place.treeWidth});
}

} // namespace quillmark
