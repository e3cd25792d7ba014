#include "console.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <io.h>

namespace quillmark::cli {

namespace {

// The console calls its handler on a thread of its own.
std::atomic<bool> g_interrupted{false};
std::atomic<int> g_windows{0};
std::atomic<bool> g_lineOpen{false};

// Filled before the handler is installed and never changed afterwards.
std::string g_message;

void writeError(const char *text, size_t size)
{
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (error != INVALID_HANDLE_VALUE && error != nullptr)
        ::WriteFile(error, text, DWORD(size), &written, nullptr);
}

BOOL WINAPI noteConsoleBreak(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    if (g_interrupted.exchange(true) || g_windows.load() != 0)
        return TRUE;
    if (g_lineOpen.load())
        writeError("\n", 1);
    writeError(g_message.data(), g_message.size());
    // At once, as SIGINT does elsewhere: the main thread may hold any lock of the runtime, so
    // nothing of the process's own shutdown (atexit, stream flushes) may run.
    ::TerminateProcess(::GetCurrentProcess(), 1);
    return TRUE;
}

std::string Utf8(const wchar_t *wide)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string utf8(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
    utf8.pop_back(); // the terminating zero
    return utf8;
}

} // namespace

std::vector<std::string> CommandArguments(int argc, char **argv)
{
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(Utf8(wide[i]));
    ::LocalFree(wide);
    return args;
}

void PrepareConsole()
{
    ::SetConsoleOutputCP(CP_UTF8);
}

void CatchInterrupts(const std::string &breakMessage)
{
    g_message = breakMessage + "\n";
    ::SetConsoleCtrlHandler(noteConsoleBreak, TRUE);
}

bool Interrupted()
{
    return g_interrupted;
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

bool ErrorIsTerminal()
{
    return ::_isatty(::_fileno(stderr)) != 0;
}

} // namespace quillmark::cli
