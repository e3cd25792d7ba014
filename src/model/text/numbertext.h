#pragma once

// How a count is written into a message. The command line keeps plain digits, which scripts
// read back; the window groups the thousands as the user's locale does, so that every count
// in one of its messages reads alike.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillmark {

using TNumberText = std::function<std::string(uint64_t)>;

// "1234567".
std::string PlainNumber(uint64_t n);
// "1,234,567" with `separator` (UTF-8, any length) between groups of three digits.
std::string GroupedNumber(uint64_t n, std::string_view separator);

} // namespace quillmark
