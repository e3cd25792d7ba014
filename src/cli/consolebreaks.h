#pragma once

// The state of Ctrl+C that both consoles' handlers share (console_breaks.cpp), for
// console_posix.cpp and console_windows.cpp. Lock-free atomics only: a signal handler may call
// these, and the console's handler runs on a thread of its own on Windows.

namespace quillmark::cli {

// Notes a Ctrl+C. True when the program is to end at once: the first one, outside every
// TBreakWindow and before HoldBreaks.
bool NoteBreak();

// Whether a progress bar's line is open on stderr, so that a message starts a line of its own.
bool ProgressLineOpen();

} // namespace quillmark::cli
