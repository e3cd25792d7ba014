#pragma once

// Small platform pieces of the window: path shortening, fonts, the build date and the About
// text.

#include <QDate>
#include <QString>


class QFont;
class QMimeData;
class QWidget;

namespace quillmark {

// `path` shortened with an ellipsis in the middle to fit `width` pixels in `font`; the whole
// path when it fits or cannot be shortened.
QString ElidePath(const QString &path, const QFont &font, int width);

// `family` when the system has it, else `fallback`. Asked of the font matcher's answer, not
// of the request: for a missing family the matcher puts in whatever the system offers, on
// Linux a calligraphic italic that is hard to read.
QFont InstalledFontOr(const QString &family, const QFont &fallback);
// The bold font of the save summary on the Main page and in the open dialog's preview: "Comic
// Sans MS" where it is installed, else the application's font. The caller sets its size.
QFont SummaryFont();

// The one local .fos file a drag carries, or an empty string.
QString DroppedSave(const QMimeData *mime);

// The build date: 1970-01-01 plus whole days of the build time stamp.
QDate BuildDate();
// "Quillmark version 0.1  build 0".
QString AboutText();
// The About box's heading, the program's name and version: "Quillmark 0.1". Not the window's
// caption, which names the open save or the build date.
QString AboutHeading();

} // namespace quillmark
