/*
 * Supplies UTF-8 arguments and console output, and turns Ctrl+C and Ctrl+Break into an atomic flag
 * that running work polls through Interrupted().
 */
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

BOOL WINAPI noteConsoleBreak(DWORD event)
{
    // Other events, such as closing the window or logging off, go on to the next handler, by
    // default the one that ends the process.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    g_interrupted = true;
    return TRUE;
}

std::string Utf8(const wchar_t *wide)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // With -1 as the length the count includes the terminating zero, so 1 means an empty text and
    // 0 a failed conversion.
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

void CatchInterrupts()
{
    ::SetConsoleCtrlHandler(noteConsoleBreak, TRUE);
}

bool Interrupted()
{
    return g_interrupted;
}

bool ErrorIsTerminal()
{
    return ::_isatty(::_fileno(stderr)) != 0;
}

} // namespace quillmark::cli
