#include "browser/desktopservices.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <shobjidl.h>
#include <windows.h>

namespace quillmark {

namespace {

// The taskbar's ITaskbarList3. Only the Windows platform's windows have a taskbar button: a
// window of another platform plugin (offscreen, in the tests) has no HWND to name, and gets
// the object that does nothing.
class TWindowsTaskbarProgress final : public TTaskbarProgress
{
public:
    TWindowsTaskbarProgress(QWidget *window, ITaskbarList3 *list) : m_window(window), m_list(list)
    {}
    ~TWindowsTaskbarProgress() override { m_list->Release(); }
    TWindowsTaskbarProgress(const TWindowsTaskbarProgress &) = delete;
    TWindowsTaskbarProgress &operator=(const TWindowsTaskbarProgress &) = delete;

    bool setState(TTaskbarState state) override
    {
        const HWND button = buttonWindow();
        if (!button)
            return false;
        TBPFLAG flag = TBPF_NOPROGRESS;
        if (state == TTaskbarState::Indeterminate)
            flag = TBPF_INDETERMINATE;
        else if (state == TTaskbarState::Error)
            flag = TBPF_ERROR;
        return SUCCEEDED(m_list->SetProgressState(button, flag));
    }

    bool setValue(int completed, int total) override
    {
        const HWND button = buttonWindow();
        if (!button || total <= 0)
            return false;
        return SUCCEEDED(m_list->SetProgressValue(button, ULONGLONG(completed < 0 ? 0 : completed),
                                                  ULONGLONG(total)));
    }

private:
    // The top-level window's handle once it has one; asking earlier would make one.
    HWND buttonWindow() const
    {
        if (!m_window)
            return nullptr;
        QWidget *top = m_window->window();
        if (!top->testAttribute(Qt::WA_WState_Created))
            return nullptr;
        return reinterpret_cast<HWND>(top->winId());
    }

    QPointer<QWidget> m_window;
    ITaskbarList3 *m_list;
};

} // namespace

std::unique_ptr<TTaskbarProgress> CreateTaskbarProgress(QWidget *window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("windows"))
        return std::make_unique<TTaskbarProgress>();
    // The Windows platform has initialised COM on the GUI thread, where the window lives.
    ITaskbarList3 *list = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void **>(&list))) ||
        !list)
        return std::make_unique<TTaskbarProgress>();
    if (FAILED(list->HrInit())) {
        list->Release();
        return std::make_unique<TTaskbarProgress>();
    }
    return std::make_unique<TWindowsTaskbarProgress>(window, list);
}

void PlayErrorSound()
{
    MessageBeep(MB_ICONHAND);
}

} // namespace quillmark
