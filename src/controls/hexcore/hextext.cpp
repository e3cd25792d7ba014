/*
 * Converts between bytes and their text forms. packHexText builds on parseHexDigits, which reduces
 * text to digit values, and toHexList builds on toHexDigits one byte at a time. The functions keep
 * no state between calls.
 */
#include "controls/hexcore/hextext.h"

namespace quillmark {

bool parseHexDigits(const std::string &text, std::vector<int> &digits)
{
    digits.clear();
    if (text.empty())
        return false;
    // The unsigned type keeps bytes from 0x80 up from turning negative before they are widened for
    // hexDigitValue.
    for (unsigned char c : text) {
        if (c == ' ' || c == '\t')
            continue;
        const int v = hexDigitValue(c);
        if (v < 0)
            return false;
        digits.push_back(v);
    }
    return true;
}

std::optional<std::string> packHexText(const std::string &text)
{
    std::vector<int> digits;
    // Text of blanks alone parses successfully but yields no digits, so that case is refused here.
    if (!parseHexDigits(text, digits) || digits.empty())
        return std::nullopt;
    if (digits.size() == 1)
        return std::string(1, char(digits[0]));
    std::string out;
    out.reserve((digits.size() + 1) / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        // "abc" becomes the bytes ab c0, while a lone "a" has already returned as 0a.
        const int low = i + 1 < digits.size() ? digits[i + 1] : 0;
        out.push_back(char((digits[i] << 4) | low));
    }
    return out;
}

std::string toHexDigits(std::span<const uint8_t> bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

std::string toHexList(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return "-";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += toHexDigits(bytes.subspan(i, 1));
    }
    return out;
}

std::string toLatin1(const std::u16string &text)
{
    std::string out;
    out.reserve(text.size());
    // Works per UTF-16 unit, so a character stored as a surrogate pair yields two question marks.
    for (char16_t c : text)
        out.push_back(c <= 0xFF ? char(c) : '?');
    return out;
}

} // namespace quillmark
