#pragma once

// Work that takes long (a load, a save, an export, a comparison): the one place that keeps the
// window busy while it runs, shows its progress with a Break button, tells the taskbar, turns
// an out-of-memory into a result, and closes the window afterwards when the user asked for
// that meanwhile. The work runs on the GUI thread and lets events in through its progress
// callback only.

#include "browser/desktopservices.h"
#include "model/save/fosio.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace quillmark {

class TGlassButton;
class TVistaProgressBar;

// Work that reports its progress (0 to 100) and honours Break through `onProgress`.
using TProgressWork = std::function<void(const TProgressEvent &onProgress)>;

// How a page has long work run: with the window's progress display, or as a test wants.
class TWorkRunner
{
public:
    virtual ~TWorkRunner() = default;
    // Runs `work` to its end with the progress display; nothing when other work runs. Out of
    // memory is told to the user, the work then being over.
    virtual void runWithProgress(const TProgressWork &work) = 0;
    // The taskbar shows that the work failed, until the progress display shows again.
    virtual void showFailure() = 0;
};

// The hourglass while a command works; the normal cursor again however it ends, an exception
// included.
class TWaitCursor
{
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

class TLongWork : public QObject, public TWorkRunner
{
    Q_OBJECT
public:
    // The progress bar and the Break button show along the bottom of `area`; the taskbar
    // button is `window`'s.
    TLongWork(QWidget *window, QWidget *area);
    ~TLongWork() override;

    bool isBusy() const { return m_busy; }

    // How the work ended: the work's own results are its business.
    enum class TEnd { Done, OutOfMemory };

    // Runs `work` busy, with the progress display and Break. `whileShown` follows with the
    // display still up (a result told there shows over it); `afterwards` once the display has
    // gone and the window is no longer busy. Then, when the user closed the window while the
    // work ran, the window closes. False, and nothing run, when work runs already.
    bool run(const TProgressWork &work, const std::function<void(TEnd)> &whileShown = {},
             const std::function<void(TEnd)> &afterwards = {});
    void runWithProgress(const TProgressWork &work) override;

    // The Break button: the work stops at its next progress report.
    void requestBreak() { m_break = true; }
    // The window is asked to close: false while work runs, which then stops and the window
    // closes after it.
    bool mayClose();

    void showFailure() override;

signals:
    void busyChanged(bool busy);
    // The result of an out-of-memory in runWithProgress, for the window to tell.
    void outOfMemory();

private:
    void showProgress();
    void hideProgress();
    void onProgress(int position, bool &breakFlag);

    QWidget *m_window;
    QWidget *m_area;
    std::unique_ptr<TTaskbarProgress> m_taskbar;
    QPointer<TGlassButton> m_breakButton;
    QPointer<TVistaProgressBar> m_bar;
    bool m_busy = false;
    bool m_break = false;
    bool m_closeRequested = false;
};

} // namespace quillmark
