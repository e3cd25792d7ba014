#pragma once

// The desktop's own services that Windows offers in a form of its own: progress on the
// window's taskbar button and the system's error sound. On Windows each is the real service
// (desktopservices_windows.cpp); elsewhere the nearest that Qt has (desktopservices.cpp).

#include <memory>

class QWidget;

namespace quillmark {

// The states of a taskbar button's progress display that the window uses.
enum class TTaskbarState { NoProgress, Indeterminate, Error };

// Progress on a window's taskbar button. The default object does nothing, which is all that a
// platform without such a display offers. Each call is true when the system's taskbar took it.
class TTaskbarProgress
{
public:
    virtual ~TTaskbarProgress() = default;
    virtual bool setState(TTaskbarState state)
    {
        (void)state;
        return false;
    }
    // `completed` of `total` steps; the display turns to a normal, growing bar.
    virtual bool setValue(int completed, int total)
    {
        (void)completed;
        (void)total;
        return false;
    }
};

// The progress display of the taskbar button of `window`'s top-level window.
std::unique_ptr<TTaskbarProgress> CreateTaskbarProgress(QWidget *window);

// The sound the system plays with an error message (Windows' "Critical Stop").
void PlayErrorSound();

} // namespace quillmark
