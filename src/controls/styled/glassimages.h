#pragma once

// The program's shared 16 x 16 images and the one way its glass buttons are made, so that the
// main window, its pages and its dialogs look alike.

#include <QIcon>
#include <QRect>
#include <QString>
#include <QtCore/qnamespace.h>

#include <vector>

class QWidget;

namespace quillmark {

class TGlassButton;

// Positions in the image list; buttons and menu items refer to their image by these.
enum TGlassImage : int {
    giNone = -1,
    giOpen = 0,
    giSave = 1,
    giCompress = 2,
    giUncompress = 3,
    giExport = 4,
    giImport = 5,
    giExportData = 6,
    giSearch = 7,
    giDelete = 11,
    giAdd = 13,
};

// The whole list, indexed by TGlassImage; unused positions hold empty icons. Needs a
// QGuiApplication.
std::vector<QIcon> MakeImageList();

// The image at `image` (an empty icon for giNone). Made once per run, on first use.
const QIcon &GlassImage(int image);

// A glass button captioned and named `caption`, with `image`, at `geometry` in `parent`,
// kept at its distance from the parent's `anchors` edges.
TGlassButton *CreateGlassButton(QWidget *parent, const QString &caption, int image,
                                const QRect &geometry,
                                Qt::Edges anchors = Qt::LeftEdge | Qt::TopEdge);

} // namespace quillmark
