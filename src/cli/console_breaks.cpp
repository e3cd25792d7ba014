/*
 * Keeps one flag for a noted break, one count of open windows and one flag for the progress line,
 * so that NoteBreak answers true just for the first break that comes while the count is zero.
 */
#include "console.h"
#include "consolebreaks.h"

#include <atomic>

namespace quillmark::cli {

namespace {

std::atomic<bool> g_interrupted{false};
std::atomic<int> g_windows{0};
std::atomic<bool> g_lineOpen{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

} // namespace

bool NoteBreak()
{
    return !g_interrupted.exchange(true) && g_windows.load() == 0;
}

bool ProgressLineOpen()
{
    return g_lineOpen.load();
}

bool Interrupted()
{
    return g_interrupted.load();
}

TBreakWindow::TBreakWindow()
{
    ++g_windows;
}

TBreakWindow::~TBreakWindow()
{
    --g_windows;
}

void HoldBreaks()
{
    ++g_windows;
}

void SetProgressLineOpen(bool open)
{
    g_lineOpen = open;
}

} // namespace quillmark::cli
