/*
 * Checks the geometry of the hex view: the width of its columns, the way from a pixel to a byte
 * position and back to a cell, and the address text. computeHexLayout turns the parameters into
 * widths counted in character cells, and hitTest and positionToCell then need both that layout and
 * the same parameters. Pixels come in through the view geometry, which holds the cell size, the
 * first visible column and the first visible line. Expected numbers follow from these widths, so a
 * change to one gap shifts most of the positions below.
 */
#include "controls/hexcore/hexlayout.h"
#include "hextestutil.h"

#include <gtest/gtest.h>

using namespace quillmark;

namespace {

struct WidthCase
{
    const char *name;
    TEditorDrawStyles styles;
    int lineSize;
    int grouping;
    int32_t size;
    // The last gap stands to the left of the text on screen although it is listed after it.
    int widths[7]; // address, gap, gap, digits, gap, text, gap
    int totalColumns;
    int32_t totalLines;
};

TEST(THexLayout, WidthsAndTotals)
{
    const TEditorDrawStyles all = kDefaultDrawStyles;
    // The digits take two cells a byte plus one between groups: 16 * 2 + 15 = 47 by single bytes,
    // 32 + 3 = 35 by fours, and 32 + 5 = 37 by threes, where the sixth group holds one byte. The
    // line count is size / lineSize + 1, so that the end position has a line even after 32 bytes:
    // 32 / 16 + 1 = 3.
    const WidthCase cases[] = {
        {"defaults", all, 16, 1, 20, {9, 1, 1, 47, 1, 16, 1}, 76, 2},
        {"groups of four", all, 16, 4, 20, {9, 1, 1, 35, 1, 16, 1}, 64, 2},
        {"last group short", all, 16, 3, 20, {9, 1, 1, 37, 1, 16, 1}, 66, 2},
        {"whole lines get an end line", all, 16, 1, 32, {9, 1, 1, 47, 1, 16, 1}, 76, 3},
        {"empty data still has a line", all, 16, 1, 0, {9, 1, 1, 47, 1, 16, 1}, 76, 1},
        {"digits only", {edDigits}, 8, 2, 8, {0, 0, 0, 19, 0, 0, 0}, 19, 2},
        {"text only", {edText}, 8, 1, 7, {0, 0, 0, 0, 0, 8, 0}, 8, 1},
        {"address and text", {edAddress, edText}, 16, 1, 1, {9, 1, 0, 0, 0, 16, 1}, 27, 1},
        {"address alone", {edAddress}, 16, 1, 1, {9, 0, 0, 0, 0, 0, 0}, 9, 1},
        {"nothing shown", {edSeparators}, 16, 1, 100, {0, 0, 0, 0, 0, 0, 0}, 0, 0},
    };
    for (const WidthCase &c : cases) {
        SCOPED_TRACE(c.name);
        THexLayoutParams p;
        p.drawStyles = c.styles;
        p.lineSize = c.lineSize;
        p.digitGrouping = c.grouping;
        p.size = c.size;
        const THexLayout l = computeHexLayout(p);
        const int got[7] = {l.addressWidth,   l.gapAfterAddress, l.gapBeforeDigits, l.digitsWidth,
                            l.gapAfterDigits, l.textWidth,       l.gapBeforeText};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(got[i], c.widths[i]) << "width " << i;
        EXPECT_EQ(l.totalColumns, c.totalColumns);
        EXPECT_EQ(l.totalLines, c.totalLines);
    }
}

// The area goes both ways. With clamping the caller names the area to stay in; without it the area
// hit is reported back.
struct HitCase
{
    const char *name;
    THexPoint point;
    bool clamp;
    TEditorArea areaIn;
    TEditPosition expected;
    TEditorArea expectedArea;
};

// Defaults with 20 bytes at a cell of 10 x 16 pixels: the digits of byte i of a line start at
// x = 110 + 30 i, the text cells at x = 600.
TEST(THexLayout, HitTestOnTwentyBytes)
{
    THexLayoutParams p;
    p.size = 20;
    const THexLayout l = computeHexLayout(p);
    const THexViewGeometry g{10, 16, 0, 0};
    // A click rounds to the nearest digit boundary: 123 is 3 pixels into the second digit and
    // stays on it, while 127 rounds on to the next byte. On the second line byte 20 starts at x =
    // 230 and is the end position; 257 already belongs to byte 21 and misses. Clamping first
    // brings the line into range, so y = 400 lands on the second line, at byte 16. To the right of
    // the digits on the first line it gives the position after the last byte of that line, also
    // 16.
    const HitCase cases[] = {
        {"left half of the first digit", {112, 2}, false, eaNone, {0, 0}, eaDigits},
        {"right half of the first digit", {117, 2}, false, eaNone, {0, 1}, eaDigits},
        {"left half of the second digit", {123, 2}, false, eaNone, {0, 1}, eaDigits},
        {"right half of the second digit", {127, 2}, false, eaNone, {1, 0}, eaDigits},
        {"gap before the digits", {103, 2}, false, eaNone, {0, 0}, eaDigits},
        {"end position's blank digit", {232, 20}, false, eaNone, {20, 0}, eaDigits},
        {"right half of the end's blank digit", {247, 20}, false, eaNone, {20, 0}, eaDigits},
        {"gap half before the byte beyond the end", {257, 20}, false, eaNone, {-1, 0}, eaNone},
        {"beyond the end position", {262, 20}, false, eaNone, {-1, 0}, eaNone},
        {"address column", {50, 20}, false, eaNone, {16, 0}, eaAddress},
        {"text cell, left half", {602, 2}, false, eaNone, {0, 0}, eaText},
        {"text cell, right half", {606, 2}, false, eaNone, {1, 0}, eaText},
        {"end position's text cell", {640, 20}, false, eaNone, {20, 0}, eaText},
        {"text beyond the end", {652, 20}, false, eaNone, {-1, 0}, eaNone},
        {"right of every area", {760, 2}, false, eaNone, {-1, 0}, eaNone},
        {"below the last line", {112, 40}, false, eaNone, {-1, 0}, eaNone},
        {"above the view", {112, -1}, false, eaNone, {-1, 0}, eaNone},
        {"clamp: below the data", {112, 400}, true, eaDigits, {16, 0}, eaDigits},
        {"clamp: left of the digits", {50, 2}, true, eaDigits, {0, 0}, eaDigits},
        {"clamp: right of the digits", {700, 2}, true, eaDigits, {16, 0}, eaDigits},
        {"clamp: beyond the end", {400, 20}, true, eaDigits, {20, 0}, eaDigits},
        {"clamp: other areas are not hit", {640, 20}, true, eaDigits, {20, 0}, eaDigits},
    };
    for (const HitCase &c : cases) {
        SCOPED_TRACE(c.name);
        // hitTest writes to its area argument, so it gets a copy of the constant row's value.
        TEditorArea area = c.areaIn;
        const TEditPosition got = hitTest(l, p, g, c.point, c.clamp, area);
        EXPECT_EQ(got.Pos, c.expected.Pos);
        EXPECT_EQ(got.Nibble, c.expected.Nibble);
        EXPECT_EQ(area, c.expectedArea);
    }
}

TEST(THexLayout, HitTestFollowsGroupGapsAndScrolling)
{
    THexLayoutParams p;
    p.size = 64;
    p.digitGrouping = 4;
    const THexLayout l = computeHexLayout(p);
    // Byte 3 ends at x = 110 + 6 * 10 + 20 = 190; the gap cell 190 … 200 is shared.
    const struct
    {
        // A group of four takes 8 digits and a gap, 90 pixels, so byte 4 starts at x = 200. The
        // right half of byte 3's low digit and the entire gap lead to it; from 205 on its low
        // digit is nearer.
        int x;
        TEditPosition expected;
    } cases[] = {{188, {4, 0}}, {193, {4, 0}}, {198, {4, 0}}, {203, {4, 0}}, {206, {4, 1}}};
    for (const auto &c : cases) {
        TEditorArea area = eaNone;
        const TEditPosition got = hitTest(l, p, {10, 16, 0, 0}, {c.x, 0}, false, area);
        EXPECT_EQ(got, c.expected) << "x " << c.x;
    }
    // Scrolled two lines down and three cells right: the same byte is further up and left.
    TEditorArea area = eaNone;
    // Three cells right take 30 pixels off x, and two lines down add 2 * 16 bytes: 4 + 32 = 36.
    EXPECT_EQ(hitTest(l, p, {10, 16, 3, 2}, {206 - 30, 0}, false, area), (TEditPosition{36, 1}));
}

TEST(THexLayout, PositionToCellAndBytesPerWidth)
{
    THexLayoutParams p;
    p.size = 40;
    p.digitGrouping = 4;
    const THexLayout l = computeHexLayout(p);
    // Byte 21 = line 1, column 5: group 1, second byte, low digit.
    EXPECT_EQ(positionToCell(l, p, {21, 1}, eaDigits).column, 10 + 1 + 9 + 2 + 1);
    EXPECT_EQ(positionToCell(l, p, {21, 1}, eaDigits).line, 1);
    // 10 + 1 covers the address and its gaps, 35 the digits, 1 + 1 the gaps before the text, and 5
    // is the byte's place in its line.
    EXPECT_EQ(positionToCell(l, p, {21, 0}, eaText).column, 10 + 1 + 35 + 1 + 1 + 5);

    // 300 pixels are 30 cells. Single bytes take 3 cells each, so 10 fit; by fours, 9 cells hold 4
    // bytes, so three groups fill 27 cells and one more byte fits. The half cell in 305 does not
    // count.
    EXPECT_EQ(bytesPerViewWidth(eaDigits, 300, 10, 1), 10);
    EXPECT_EQ(bytesPerViewWidth(eaDigits, 300, 10, 4), 13);
    EXPECT_EQ(bytesPerViewWidth(eaText, 305, 10, 4), 30);
    EXPECT_EQ(bytesPerViewWidth(eaAddress, 300, 10, 1), 0);
}

TEST(THexLayout, AddressTextWrapsAndOffsets)
{
    test::Editor e("00");
    e.core.SetAddressOffset(256);
    EXPECT_EQ(e.core.settings().addressText(0), " 00000100");
    // The offset has to go back to zero, or it would add 0x100 to the wrapped address checked
    // next.
    e.core.SetAddressOffset(0);
    e.core.SetAddressSize(4);
    e.core.SetLineSize(16);
    EXPECT_EQ(e.core.settings().addressText(0x1001), " 0010"); // 0x10010 wraps at 0x10000
    // A size out of range is limited to the largest allowed one instead of being refused.
    e.core.SetAddressSize(99);
    EXPECT_EQ(e.core.settings().AddressSize(), 10);
}

} // namespace
