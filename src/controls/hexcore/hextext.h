#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillmark {

// Value of a hex digit (either case), or -1.
inline int hexDigitValue(char32_t ch)
{
    if (ch >= '0' && ch <= '9')
        return int(ch - '0');
    if (ch >= 'a' && ch <= 'f')
        return int(ch - 'a' + 10);
    if (ch >= 'A' && ch <= 'F')
        return int(ch - 'A' + 10);
    return -1;
}

// Hex text as the editor accepts it: hex digits, spaces and tabs. Fills `digits` with the
// digit values (spaces and tabs dropped); false for an empty text or any other character.
bool parseHexDigits(const std::string &text, std::vector<int> &digits);

// Packs valid hex text two digits to a byte, first digit high. An odd last digit becomes the
// high nibble of a last byte, except that a lone digit is that value as one byte.
std::optional<std::string> packHexText(const std::string &text);

// Lower-case hex digits, two per byte, no separators.
std::string toHexDigits(std::span<const uint8_t> bytes);

// Lower-case hex bytes separated by single spaces ("0a ff"); "-" for no bytes.
std::string toHexList(std::span<const uint8_t> bytes);

// 8-bit text from the clipboard's text: each character up to U+00FF is its own byte, anything
// beyond becomes '?'.
std::string toLatin1(const std::u16string &text);

} // namespace quillmark
