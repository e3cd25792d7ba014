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

// Catches Ctrl+C from here on (SIGINT and SIGTERM on POSIX, Ctrl+C and Ctrl+Break on
// Windows). Killing the process in the middle of a save would leave the writer's hidden
// temporary file beside the target; instead the running load or save is asked to stop at its
// next progress report, which removes the temporary. The catch stays in place after the first: a
// second Ctrl+C usually comes before the save has reached its next progress report, and the default
// action would then kill it with the temporary still on disk. Nor is the old handling put back when
// the command is done: a break on the way out would then end the process with a status that hides
// the break just reported. A signal the caller ignores (a background job of a script) stays
// ignored. A process that is really stuck can still be ended with Ctrl+\ or SIGKILL, or by closing
// its console window on Windows.
void CatchInterrupts();

// True once a caught Ctrl+C has come.
bool Interrupted();

// True when standard error is a terminal a person is watching.
bool ErrorIsTerminal();

} // namespace quillmark::cli
