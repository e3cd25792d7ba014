#include "model/codepage.h"

#include <iterator>

namespace quillmark {

namespace {
// Windows-1252's 0x80-0x9F block; 0 marks the five unassigned codes, kept as U+0080+n.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

char32_t AnsiCharOf(uint8_t byte)
{
    if (byte >= 0x80 && byte < 0xA0 && kHigh[byte - 0x80] != 0)
        return kHigh[byte - 0x80];
    return byte;
}

// Every code point in the table lies above U+00FF, so no two bytes share a character and
// the way back is unique.
int AnsiByteOf(char32_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<int>(ch);
    if (ch < 0xA0)
        return kHigh[ch - 0x80] == 0 ? static_cast<int>(ch) : -1;
    for (size_t i = 0; i < std::size(kHigh); ++i) {
        if (kHigh[i] == ch)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

} // namespace quillmark
