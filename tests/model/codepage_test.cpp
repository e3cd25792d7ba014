/*
 * Checks how three Windows code pages map bytes to characters and back, and the UTF-8 conversions
 * that rest on that mapping. CodePageChar and CodePageByte take the page as an argument, while
 * AnsiCharOf, AnsiByteOf and the text conversions follow one current page, set by SetCodePage.
 * Tests that set the page use the CodePages fixture, which puts the earlier page back. The plain
 * CodePage tests leave the page alone, and some of them count on it being Windows-1252.
 */
#include "model/text/codepage.h"
#include "model/text/vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace quillmark;

TEST(CodePage, EveryByteComesBackFromItsCharacter)
{
    // The counter is an int: a uint8_t would wrap from 255 to 0 and the loop would never end.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(AnsiByteOf(AnsiCharOf(uint8_t(b))), b) << "byte " << b;
}

TEST(CodePage, CharactersAndTheirBytes)
{
    const struct
    {
        // Wide enough for values that are no characters: 0xD800 is a lone surrogate and 0x110000
        // is one past the last code point. Both must give -1 and not be cut down to some byte.
        char32_t ch;
        // An int, so that -1 for "no such byte" stays apart from 0xFF.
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

namespace {

// The current page is process-wide: every test that sets it leaves the one it found.
class CodePages : public ::testing::Test
{
protected:
    // Runs after the test body even when an assertion ended it early, so a failing test does not
    // pass its page on to the next.
    void TearDown() override { SetCodePage(m_saved); }

private:
    // Read while the fixture is being built, before the test body can call SetCodePage. GoogleTest
    // builds a new fixture for each test.
    TCodePage m_saved = CurrentCodePage();
};

struct TNameCase
{
    TCodePage page;
    const char *what;
    std::string utf8;
    std::string bytes;
};

} // namespace

// Passes only if no test that ran earlier in the process left another page set.
TEST(CodePage, StartsAsWindows1252)
{
    EXPECT_EQ(CurrentCodePage(), TCodePage::Windows1252);
}

// The d in the Polish name is written \x64 because a hex escape takes in every hex digit after it:
// a plain d after \xB3 would become part of that escape. As an example of the mapping, U+0141 is
// C5 81 in UTF-8 and the single byte A3 on Windows-1250.
TEST_F(CodePages, NamesEncodeToTheirPagesBytesAndBack)
{
    const TNameCase cases[] = {
        {TCodePage::Windows1250, "Polish", "\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xA3\xF3\x64\x9F"},
        {TCodePage::Windows1250, "Polish, letters above 0xA0", "\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87",
         "\xAF\xF3\xB3\xE6"},
        {TCodePage::Windows1251, "Russian", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
         "\xCC\xEE\xF1\xEA\xE2\xE0"},
        {TCodePage::Windows1251, "Russian, yo", "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0",
         "\xA8\xEB\xEA\xE0"},
        {TCodePage::Windows1252, "French", "Caf\xC3\xA9", "Caf\xE9"},
        {TCodePage::Windows1252, "euro sign", "\xE2\x82\xAC", "\x80"},
    };
    for (const TNameCase &c : cases) {
        SCOPED_TRACE(c.what);
        SetCodePage(c.page);
        // An empty refused means the whole text was converted. The plain Utf8ToAnsi must then give
        // the same bytes.
        const TAnsiText t = Utf8ToAnsiStrict(c.utf8);
        EXPECT_EQ(t.refused, std::nullopt);
        EXPECT_EQ(t.bytes, c.bytes);
        EXPECT_EQ(Utf8ToAnsi(c.utf8), c.bytes);
        EXPECT_EQ(AnsiToUtf8(c.bytes), c.utf8);
    }
}

TEST_F(CodePages, TheSameBytesReadDifferentlyOnEachPage)
{
    // The third byte, 0xF0, shows the difference best: it is U+0111 on Windows-1250, U+0440 on
    // Windows-1251 and U+00F0 on Windows-1252.
    const std::string bytes = "\xCD\xEE\xF0\xE0";
    const std::pair<TCodePage, std::string> cases[] = {
        {TCodePage::Windows1250, "\xC3\x8D\xC3\xAE\xC4\x91\xC5\x95"}, // Íîđŕ
        {TCodePage::Windows1251, "\xD0\x9D\xD0\xBE\xD1\x80\xD0\xB0"}, // Нора
        {TCodePage::Windows1252, "\xC3\x8D\xC3\xAE\xC3\xB0\xC3\xA0"}, // Íîðà
    };
    for (const auto &[page, utf8] : cases) {
        SetCodePage(page);
        EXPECT_EQ(CurrentCodePage(), page);
        EXPECT_EQ(AnsiToUtf8(bytes), utf8) << CodePageName(page);
        // The hex editor's typing goes by the current page too.
        for (const unsigned char b : bytes) {
            EXPECT_EQ(AnsiCharOf(b), CodePageChar(page, b));
            EXPECT_EQ(AnsiByteOf(CodePageChar(page, b)), b);
        }
    }
    // The same character has a byte on one page and none on the next, so a switch must take effect
    // at the very next call.
    SetCodePage(TCodePage::Windows1251);
    EXPECT_EQ(AnsiByteOf(U'\u0416'), 0xC6);
    SetCodePage(TCodePage::Windows1252);
    EXPECT_EQ(AnsiByteOf(U'\u0416'), -1);
}

TEST_F(CodePages, CharactersAPageLacksAreRefused)
{
    const struct
    {
        TCodePage page;
        std::string utf8;
        std::string before; // the bytes before the refused character
        char32_t refused;
    } cases[] = {
        {TCodePage::Windows1250, "Espa\xC3\xB1\x61", "Espa", U'\u00F1'}, // 0xF1 is n-acute
        {TCodePage::Windows1250, "\xD0\x96", "", U'\u0416'},
        {TCodePage::Windows1251, "Caf\xC3\xA9", "Caf", U'\u00E9'}, // 0xE9 is short i
        {TCodePage::Windows1251, "\xC5\x81\xC3\xB3\x64\xC5\xBA", "", U'\u0141'},
        {TCodePage::Windows1252, "\xC5\x81\xC3\xB3\x64\xC5\xBA", "", U'\u0141'},
        {TCodePage::Windows1252, "\xD0\x9C", "", U'\u041C'},
    };
    // The strict conversion stops at the first character the page lacks. For the first case it
    // returns "Espa" and U+00F1, and the final a, which the page does have, is not added.
    for (const auto &c : cases) {
        SCOPED_TRACE(CodePageName(c.page));
        SCOPED_TRACE(c.utf8);
        SetCodePage(c.page);
        const TAnsiText t = Utf8ToAnsiStrict(c.utf8);
        EXPECT_EQ(t.bytes, c.before);
        EXPECT_EQ(t.refused, c.refused);
        EXPECT_EQ(CodePageByte(c.page, c.refused), -1);
    }
}

TEST_F(CodePages, EveryByteRoundTripsOnEveryPage)
{
    // Holds a zero byte at the front, so the conversions must go by the string's length and not
    // stop at a terminator.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (const TCodePage page : kCodePages) {
        SCOPED_TRACE(CodePageName(page));
        // Runs before SetCodePage, so the page passed in has to decide the result, whatever the
        // current page is.
        for (int b = 0; b < 256; ++b)
            EXPECT_EQ(CodePageByte(page, CodePageChar(page, uint8_t(b))), b) << "byte " << b;
        SetCodePage(page);
        const TAnsiText t = Utf8ToAnsiStrict(AnsiToUtf8(all));
        EXPECT_EQ(t.refused, std::nullopt);
        EXPECT_EQ(t.bytes, all);
        EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
    }
}

TEST(CodePage, UnassignedBytesStandForTheirC1Control)
{
    // The bytes each page leaves unassigned. 0x98 is free on Windows-1250 and Windows-1251 but not
    // on Windows-1252, so there it must read as something other than U+0098.
    const std::pair<TCodePage, std::vector<uint8_t>> cases[] = {
        {TCodePage::Windows1250, {0x81, 0x83, 0x88, 0x90, 0x98}},
        {TCodePage::Windows1251, {0x98}},
        {TCodePage::Windows1252, {0x81, 0x8D, 0x8F, 0x90, 0x9D}},
    };
    for (const auto &[page, unassigned] : cases) {
        // 0x80 to 0x9F is the range of the C1 controls, the characters an unassigned byte falls
        // back to.
        for (int b = 0x80; b < 0xA0; ++b) {
            const bool free =
                std::find(unassigned.begin(), unassigned.end(), b) != unassigned.end();
            // An assigned byte never reads as a C1 control, so the way back stays unique.
            EXPECT_EQ(CodePageChar(page, uint8_t(b)) == char32_t(b), free)
                << CodePageName(page) << " byte " << b;
        }
    }
}

TEST(CodePage, NamesAndNumbers)
{
    const struct
    {
        // The whole text must be one of the three numbers: a leading space, a prefix or a fifth
        // digit makes it unknown.
        std::string_view text;
        std::optional<TCodePage> page;
    } cases[] = {
        {"1250", TCodePage::Windows1250},
        {"1251", TCodePage::Windows1251},
        {"1252", TCodePage::Windows1252},
        {"1253", std::nullopt},
        {"", std::nullopt},
        {"cp1251", std::nullopt},
        {" 1251", std::nullopt},
        {"12510", std::nullopt},
        {"Windows-1251", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseCodePage(c.text), c.page) << c.text;
    EXPECT_STREQ(CodePageName(TCodePage::Windows1250), "Windows-1250");
    EXPECT_STREQ(CodePageName(TCodePage::Windows1251), "Windows-1251");
    EXPECT_STREQ(CodePageName(TCodePage::Windows1252), "Windows-1252");
}
