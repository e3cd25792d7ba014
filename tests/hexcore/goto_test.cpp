/*
 * Checks how the text typed for a jump turns into an offset, given the caret position and the data
 * size. A sign makes the number relative to the caret, 0x makes it hexadecimal, and the result
 * holds either an offset or a message for the user. Both tests use a caret at 100 and 1000 bytes
 * of data.
 */
#include "controls/hexcore/hexgoto.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// The offset may equal the size, because the caret can stand after the last byte. With the caret
// at 100, -100 reaches exactly 0 and +0x10 gives 100 + 16 = 116.
TEST(GotoOffset, TakesAbsoluteAndRelativeOffsetsInDecimalAndHex)
{
    struct TCase
    {
        const char *text;
        int64_t offset;
    } cases[] = {
        {"0", 0},    {"100", 100},   {" 0x1F ", 31}, {"0X10", 16},   {"+5", 105},
        {"-100", 0}, {"+0x10", 116}, {"-0x1", 99},   {"1000", 1000}, // the end itself
    };
    for (const TCase &c : cases) {
        const TGotoOffset result = ParseGotoOffset(c.text, 100, 1000);
        // Must stop the test on failure, since the next line reads the optional.
        ASSERT_TRUE(result.offset.has_value()) << c.text << ": " << result.error;
        EXPECT_EQ(*result.offset, c.offset) << c.text;
    }
}

// For a relative input the message names the offset it leads to, so +901 reports 1001. A number
// too long for 64 bits is still reported as past the end, with its digits as typed, and not as
// something that is no number.
TEST(GotoOffset, RefusesWhatLeadsOutOfTheDataOrIsNoNumber)
{
    struct TCase
    {
        const char *text;
        const char *error;
    } cases[] = {
        {"1001", "Offset 1001 is past the end of the data (1000 bytes)"},
        {"+901", "Offset 1001 is past the end of the data (1000 bytes)"},
        {"-101", "Offset -1 is before the start of the data"},
        {"99999999999999999999999", "Offset 99999999999999999999999 is past the end of the data "
                                    "(1000 bytes)"},
        {"", "'' is not an offset: a number, 0x before hexadecimal digits, + or - before it to "
             "move from the caret"},
        {"12k", "'12k' is not an offset: a number, 0x before hexadecimal digits, + or - before "
                "it to move from the caret"},
        {"0x", "'0x' is not an offset: a number, 0x before hexadecimal digits, + or - before it "
               "to move from the caret"},
        {"--3", "'--3' is not an offset: a number, 0x before hexadecimal digits, + or - before "
                "it to move from the caret"},
    };
    for (const TCase &c : cases) {
        const TGotoOffset result = ParseGotoOffset(c.text, 100, 1000);
        EXPECT_FALSE(result.offset.has_value()) << c.text;
        EXPECT_EQ(result.error, c.error) << c.text;
    }
}

} // namespace
} // namespace quillmark
