#include "console.h"
#include "consolebreaks.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <io.h>

namespace quillmark::cli {

namespace {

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
    if (!NoteBreak())
        return TRUE;
    if (ProgressLineOpen())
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

void CatchInterrupts(const std::string &breakMessage)
{
    g_message = breakMessage + "\n";
    ::SetConsoleCtrlHandler(noteConsoleBreak, TRUE);
}

bool ErrorIsTerminal()
{
    return ::_isatty(::_fileno(stderr)) != 0;
}

} // namespace quillmark::cli
