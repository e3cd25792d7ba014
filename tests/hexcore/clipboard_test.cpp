/*
 * Checks copy, cut and paste against the in-memory clipboard of the fake view. Copying fills that
 * clipboard in a form that depends on the edit area: hex digits from the digits area, bytes plus
 * readable text from the text area. Pasting picks from what the clipboard offers, replaces the
 * selection and leaves caret and anchor together after the pasted data. The tests set the edit
 * area before the command, since it decides both what is copied and how text is read back.
 */
#include "hextestutil.h"

#include <gtest/gtest.h>

using namespace quillmark;
using test::Editor;

namespace {

// The selection runs from the lower position up to, but not including, the higher one, whichever
// of the two is the caret. From {2, 1} to {4, 1} in 11 22 33 44 55 that is the low digit of 33,
// the whole of 44 and the high digit of 55: 3445.
TEST(Copy, DigitsAreaCopiesHexCutToTheNibble)
{
    const struct
    {
        TEditPosition anchor, caret;
        const char16_t *text;
    } cases[] = {
        {{2, 1}, {4, 1}, u"3445"},
        {{2, 0}, {4, 0}, u"3344"},
        {{4, 1}, {2, 0}, u"33445"},
        {{0, 0}, {0, 1}, u"1"},
        {{3, 0}, {5, 0}, u"4455"},
    };
    for (const auto &c : cases) {
        Editor e("11 22 33 44 55");
        // The table lists the anchor first, but place takes the caret first.
        e.place(c.caret, c.anchor);
        ASSERT_TRUE(e.core.ExecuteCommand(ecCopy));
        EXPECT_TRUE(e.view.clip.hasText);
        EXPECT_FALSE(e.view.clip.hasBinary);
        EXPECT_EQ(e.view.clip.text, std::u16string(c.text));
    }
}

TEST(Copy, TextAreaCopiesBytesAndMappedText)
{
    Editor e("41 00 42 ff");
    e.core.SetEditArea(eaText);
    e.place({3, 0}, {0, 0});
    ASSERT_TRUE(e.core.ExecuteCommand(ecCopy));
    EXPECT_TRUE(e.view.clip.hasBinary);
    // The binary form keeps the 00 byte that the text form can show just as a dot.
    EXPECT_EQ(test::hexOf(e.view.clip.binary), "41 00 42");
    EXPECT_EQ(e.view.clip.text, u"A.B");
}

TEST(Cut, CopiesThenDeletesNibbles)
{
    Editor e("10 21 32 43 54");
    // The selection takes 1 from 21, all of 32 and 4 from 43. The digits left on either side, 2
    // and 3, join into the byte 23.
    e.place({3, 1}, {1, 1});
    ASSERT_TRUE(e.core.ExecuteCommand(ecCut));
    EXPECT_EQ(e.view.clip.text, u"1324");
    EXPECT_EQ(e.data(), "10 23 54");
}

struct PasteCase
{
    const char *name;
    const char *data;
    TEditorArea area;
    TEditPosition caret;
    TEditPosition anchor;
    THexClipboardData clip;
    const char *expected;
    TEditPosition expectedCaret;
};

THexClipboardData text(const std::u16string &t)
{
    THexClipboardData d;
    d.hasText = true;
    d.text = t;
    return d;
}

// Offers both formats at once, so a test can tell which of them paste prefers.
THexClipboardData binary(std::vector<uint8_t> b, const std::u16string &t)
{
    THexClipboardData d = text(t);
    d.hasBinary = true;
    d.binary = std::move(b);
    return d;
}

TEST(Paste, HexTextRawTextAndBytes)
{
    THexClipboardData other;
    other.hasOther = true;
    other.other = {0xde, 0xad};
    // Inside a byte the pasted digits split it: abcd at the low digit of 12 gives 1, abcd, 2,
    // which packs to 1a bc d2, and the caret moves on two bytes but stays on a low digit. Raw text
    // is written one byte to a character; the euro sign does not fit and becomes 3f, a question
    // mark.
    const PasteCase cases[] = {
        {"hex with a space at a boundary", "11 22", eaDigits, {1, 0}, {1, 0}, text(u"0a 0b"),
         "11 0a 0b 22", {3, 0}},
        {"text that is not hex goes in raw", "11 22", eaDigits, {1, 0}, {1, 0}, text(u"xyz"),
         "11 78 79 7a 22", {4, 0}},
        {"an odd last digit is dropped", "11 22", eaDigits, {1, 0}, {1, 0}, text(u"abc"),
         "11 ab 22", {2, 0}},
        {"a single digit overwrites a nibble and steps", "12", eaDigits, {0, 0}, {0, 0},
         text(u"7"), "72", {0, 1}},
        {"digits inside a byte", "12", eaDigits, {0, 1}, {0, 1}, text(u"abcd"), "1a bc d2",
         {2, 1}},
        {"the text area takes text raw", "11", eaText, {0, 0}, {0, 0}, text(u"01"), "30 31 11",
         {2, 0}},
        {"binary wins over its text", "11", eaDigits, {0, 0}, {0, 0}, binary({0, 1, 2}, u"..."),
         "00 01 02 11", {3, 0}},
        {"other formats give their bytes", "11", eaText, {1, 0}, {1, 0}, other, "11 de ad",
         {3, 0}},
        {"a selection is replaced", "11 22 33", eaDigits, {2, 0}, {0, 0}, text(u"ff"),
         "ff 33", {1, 0}},
        {"pasting into an empty editor", "", eaDigits, {0, 0}, {0, 0}, text(u"0102"), "01 02",
         {2, 0}},
        {"characters beyond 8 bits", "", eaText, {0, 0}, {0, 0}, text(u"\u00e9\u20ac"),
         "e9 3f", {2, 0}},
    };
    for (const PasteCase &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.data);
        e.core.SetEditArea(c.area);
        e.place(c.caret, c.anchor);
        e.view.clip = c.clip;
        ASSERT_TRUE(e.core.ExecuteCommand(ecPaste));
        EXPECT_EQ(e.data(), c.expected);
        EXPECT_EQ(e.core.Caret(), c.expectedCaret);
        EXPECT_EQ(e.core.Anchor(), c.expectedCaret);
    }
    Editor e("11");
    EXPECT_FALSE(e.core.ExecuteCommand(ecPaste)) << "an empty clipboard offers nothing";
}

TEST(Paste, RoundTripThroughTheClipboard)
{
    Editor e("00 01 02 03 fe ff");
    e.core.SetEditArea(eaText);
    e.place({6, 0}, {0, 0});
    ASSERT_TRUE(e.core.ExecuteCommand(ecCopy));
    // Drops the selection, so that the paste appends instead of replacing the six bytes with
    // themselves. The data holds control bytes, which would come back as dots if the text form
    // were used.
    e.place({6, 0});
    ASSERT_TRUE(e.core.ExecuteCommand(ecPaste));
    EXPECT_EQ(e.data(), "00 01 02 03 fe ff 00 01 02 03 fe ff");
}

} // namespace
