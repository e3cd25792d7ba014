/*
 * Turns SIGINT and SIGTERM into a process-wide flag that long work polls through Interrupted(), so
 * a command stops at its next check instead of dying in the middle of a write.
 */
#include "console.h"

#include <csignal>
#include <signal.h>
#include <unistd.h>

namespace quillmark::cli {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void noteInterrupt(int)
{
    g_interrupted = 1;
}

} // namespace

std::vector<std::string> CommandArguments(int argc, char **argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

void PrepareConsole() {}

void CatchInterrupts()
{
    struct sigaction action
    {
    };
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    // Only the flag matters; system calls that a signal cut short simply go on.
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM}) {
        struct sigaction previous
        {
        };
        // A signal ignored at startup, as nohup and similar launchers arrange, stays ignored.
        if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction(number, &action, nullptr);
    }
}

bool Interrupted()
{
    return g_interrupted != 0;
}

bool ErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}

} // namespace quillmark::cli
