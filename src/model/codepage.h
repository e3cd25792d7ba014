#pragma once

// The 8-bit code page the save's texts are written in, one character per byte. The game
// writes them in the system's ANSI code page; we read and write Windows-1252. Its five
// unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control of the same
// number, so every byte has a character and every text survives a round trip.

#include <cstdint>

namespace quillmark {

// The character of a byte.
char32_t AnsiCharOf(uint8_t byte);
// The byte of a character, or -1 when the code page has no byte for it.
int AnsiByteOf(char32_t ch);

} // namespace quillmark
