#pragma once

#include <QtCore/qnamespace.h>

class QWidget;

namespace quillmark {

// Keeps `widget` at fixed distances from the edges of its parent that `edges` names, measured
// when this is called, as the parent is resized. Anchored to both left and right (or top and
// bottom) the widget stretches; anchored to right only it moves. Without a parent nothing
// happens. Calling it again re-measures.
void SetAnchors(QWidget *widget, Qt::Edges edges);

} // namespace quillmark
