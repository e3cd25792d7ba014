/*
 * Turns typed text into a byte offset, or into an error message when it names no place in the
 * data. The text is peeled from the front: blanks, then a sign, then 0x, and what remains must be
 * digits up to its last character. With the caret at 16, "-0x8" gives sign -1 and value 8, so the
 * target is 8.
 */
#include "controls/hexcore/hexgoto.h"

#include <charconv>

namespace quillmark {

TGotoOffset ParseGotoOffset(std::string_view text, int64_t caret, int64_t size)
{
    std::string_view s = text;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    // Copied before the sign and prefix are stripped, so that messages can quote them.
    const std::string shown(s);
    int sign = 0;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        sign = s.front() == '+' ? 1 : -1;
        s.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" stays decimal and is rejected below, because parsing stops at the x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    // Beyond any size the editor holds, an offset is past the end however it was meant.
    if (s.empty() || end != s.data() + s.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range))
        return {std::nullopt, "'" + shown +
                                  "' is not an offset: a number, 0x before hexadecimal digits, "
                                  "+ or - before it to move from the caret"};
    // Capping at half the maximum leaves room to add the caret without overflowing int64_t.
    const bool huge = error == std::errc::result_out_of_range || value > uint64_t(INT64_MAX / 2);
    const int64_t amount = huge ? INT64_MAX / 2 : int64_t(value);
    const int64_t target = sign == 0 ? amount : caret + sign * amount;
    if (target < 0)
        return {std::nullopt,
                "Offset " + std::to_string(target) + " is before the start of the data"};
    if (target > size)
        return {std::nullopt, "Offset " + (huge ? shown : std::to_string(target)) +
                                  " is past the end of the data (" + std::to_string(size) +
                                  " bytes)"};
    return {target, {}};
}

} // namespace quillmark
