#include "model/codepage.h"

#include <gtest/gtest.h>

using namespace quillmark;

TEST(CodePage, EveryByteComesBackFromItsCharacter)
{
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(AnsiByteOf(AnsiCharOf(uint8_t(b))), b) << "byte " << b;
}

TEST(CodePage, CharactersAndTheirBytes)
{
    const struct
    {
        char32_t ch;
        int byte;
    } cases[] = {
        {U'A', 0x41},     {U'\u20AC', 0x80}, {U'\u0178', 0x9F}, {U'\u00E9', 0xE9},
        {U'\u0081', 0x81}, {U'\u009D', 0x9D}, // unassigned bytes keep their C1 control
        {U'\u0080', -1},  {U'\u0141', -1},   // 0x80 is the euro sign; no Polish L-stroke
        {0xD800, -1},     {0x1F600, -1},     {0x110000, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AnsiByteOf(c.ch), c.byte) << "U+" << std::hex << uint32_t(c.ch);
}
