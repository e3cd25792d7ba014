/*
 * Both forms start from the same std::to_string digits; grouping only inserts separators between
 * them.
 */
#include "model/text/numbertext.h"

namespace quillmark {

std::string PlainNumber(uint64_t n)
{
    return std::to_string(n);
}

std::string GroupedNumber(uint64_t n, std::string_view separator)
{
    const std::string digits = std::to_string(n);
    std::string text;
    text.reserve(digits.size() + digits.size() / 3 * separator.size());
    for (size_t i = 0; i < digits.size(); ++i) {
        // Digits left decide: 1234567 breaks at i = 1 (six left) and 4 (three); i > 0 keeps 123456
        // from starting with a separator.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return text;
}

} // namespace quillmark
