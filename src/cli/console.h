#pragma once

// What quillmark-cli needs of its console, one source per system (console_posix.cpp,
// console_windows.cpp).

#include <string>
#include <vector>

namespace quillmark::cli {

// The arguments after the program's name as the model takes file names: the system's bytes on
// POSIX, UTF-8 on Windows (read from the wide command line, since argv there holds only what
// the ANSI code page can).
std::vector<std::string> CommandArguments(int argc, char **argv);

// Makes the console show the UTF-8 the program prints (on Windows; a no-op elsewhere).
void PrepareConsole();

// Catches Ctrl+C from here on (SIGINT and SIGTERM on POSIX, Ctrl+C and Ctrl+Break on Windows).
// Outside a TBreakWindow a Ctrl+C ends the program at once, whatever it is doing (a long parse,
// an open that waits for a FIFO's other end): it prints `breakMessage` on a line of its own and
// exits with 1, as a break that the work noticed itself does. Inside one the break is only
// noted, and the work looks at Interrupted() in its long loops and cleans up after itself.
// Once a break is noted, further ones are too: the program is on its way out already, and a
// second Ctrl+C usually comes while a save removes its temporary. Nor is the old handling put
// back when the command is done: a break on the way out would then end the process with a
// status that hides the break just reported. A signal the caller ignores (a background job of a
// script) stays ignored. `breakMessage` is copied; it must be short (under 120 bytes).
void CatchInterrupts(const std::string &breakMessage);

// True once a caught Ctrl+C has come.
bool Interrupted();

// The stretch of work that must not be cut short by a Ctrl+C, because cutting it would leave
// something behind: a save's hidden temporary file beside its target, a file half written, lines
// found but not yet printed. While one lives (they nest) a Ctrl+C is only noted, and the work
// stops at its next progress report. Keep it to the work that cleans up: an open or a parse
// that can wait for long belongs outside.
class TBreakWindow
{
public:
    TBreakWindow();
    ~TBreakWindow();
    TBreakWindow(const TBreakWindow &) = delete;
    TBreakWindow &operator=(const TBreakWindow &) = delete;
};

// From here on, for good, a Ctrl+C is only noted: the command has done what cannot be taken
// back (a save has replaced its target), and ending it now would report a break that stopped
// nothing, with a failure status for work that was done.
void HoldBreaks();

// Tells an at-once break whether a progress bar's line is open on stderr, so that its message
// starts a line of its own.
void SetProgressLineOpen(bool open);

// True when standard error is a terminal a person is watching.
bool ErrorIsTerminal();

} // namespace quillmark::cli
