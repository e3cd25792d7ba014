#pragma once

// Small platform pieces of the window: path shortening, the build date, the About text and
// the taskbar progress display.

#include <QDate>
#include <QString>

#include <memory>

class QFont;
class QWidget;

namespace quillmark {

// `path` shortened with an ellipsis in the middle to fit `width` pixels in `font`; the whole
// path when it fits or cannot be shortened.
QString ElidePath(const QString &path, const QFont &font, int width);

// The build date: 1970-01-01 plus whole days of the build time stamp.
QDate BuildDate();
// "Quillmark version 0.1  build 0".
QString AboutText();

// The states of a taskbar button's progress display that the window uses.
enum class TTaskbarState { NoProgress, Indeterminate, Error };

// Progress on the window's taskbar button where the platform has one; the default object
// does nothing, which is all this platform offers.
class TTaskbarProgress
{
public:
    virtual ~TTaskbarProgress() = default;
    virtual void setState(TTaskbarState state) { (void)state; }
    virtual void setValue(int completed, int total)
    {
        (void)completed;
        (void)total;
    }
};

std::unique_ptr<TTaskbarProgress> CreateTaskbarProgress(QWidget *window);

} // namespace quillmark
