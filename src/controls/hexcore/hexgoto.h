#pragma once

// Go to offset: where a typed offset takes the caret. Absolute in decimal or in hexadecimal
// after 0x, or after + or - relative to the caret; blanks around it are ignored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

struct TGotoOffset
{
    std::optional<int64_t> offset; // from 0 to `size` (the place after the last byte)
    std::string error;
};

// The offset `text` names in data of `size` bytes with the caret at `caret`, or why it
// names none: "'x' is not an offset: ..." for text that is no number, "Offset N is past the
// end of the data (M bytes)", "Offset -N is before the start of the data".
TGotoOffset ParseGotoOffset(std::string_view text, int64_t caret, int64_t size);

} // namespace quillmark
