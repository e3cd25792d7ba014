#include "console.h"
#include "consolebreaks.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <signal.h>
#include <unistd.h>

namespace quillmark::cli {

namespace {

// Filled before the handler is installed and never changed afterwards.
char g_message[128];
size_t g_messageSize = 0;

void writeAll(const char *text, size_t size)
{
    while (size != 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, size);
        if (n <= 0)
            return;
        text += n;
        size -= size_t(n);
    }
}

void onInterrupt(int)
{
    if (!NoteBreak())
        return;
    // Only what may run in a signal handler: write and _exit.
    if (ProgressLineOpen())
        writeAll("\n", 1);
    writeAll(g_message, g_messageSize);
    ::_exit(1);
}

} // namespace

std::vector<std::string> CommandArguments(int argc, char **argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

void PrepareConsole() {}

void CatchInterrupts(const std::string &breakMessage)
{
    const std::string line = breakMessage + "\n";
    g_messageSize = std::min(line.size(), sizeof g_message);
    std::memcpy(g_message, line.data(), g_messageSize);
    struct sigaction action
    {
    };
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Inside a break window only the flag matters, and system calls a signal cut short go on.
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM}) {
        struct sigaction previous
        {
        };
        if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction(number, &action, nullptr);
    }
}

bool ErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}

} // namespace quillmark::cli
