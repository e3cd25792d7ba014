/*
 * Maps between byte positions, character cells and pixels for a line made of address, digits and
 * text. computeHexLayout turns the settings into column widths, and the other functions take that
 * result together with the same parameters, so both must describe the same state. positionToCell
 * goes from a position to a cell; hitTest goes back from a pixel, through hitDigits for the digits
 * area, and passes its result through normalizePosition. Line size and digit grouping are divisors
 * here and must be at least 1.
 */
#include "controls/hexcore/hexlayout.h"

#include <algorithm>

namespace quillmark {

// With the defaults the widths are 9 + 1 + 1 + 47 + 1 + 16 + 1 = 76 cells. A hidden area has width
// 0 and takes its gaps with it.
THexLayout computeHexLayout(const THexLayoutParams &p)
{
    const bool address = p.drawStyles.has(edAddress);
    const bool digits = p.drawStyles.has(edDigits);
    const bool text = p.drawStyles.has(edText);
    THexLayout l;
    l.addressWidth = address ? p.prefixLength + p.addressSize : 0;
    l.gapAfterAddress = address && (digits || text) ? 1 : 0;
    l.gapBeforeDigits = digits && address ? 1 : 0;
    if (digits) {
        // Two cells per byte plus one gap per full group. For 16 bytes in groups of 3 this is 32 +
        // 5 = 37, the last gap standing before the short sixth group; in groups of 4 it is 32 + 4,
        // less the trailing gap, 35.
        l.digitsWidth = 2 * p.lineSize + p.lineSize / p.digitGrouping;
        if (p.lineSize % p.digitGrouping == 0)
            --l.digitsWidth; // no gap after the last group
    }
    l.gapAfterDigits = digits && text ? 1 : 0;
    l.textWidth = text ? p.lineSize : 0;
    l.gapBeforeText = text && (address || digits) ? 1 : 0;
    l.totalColumns = l.addressWidth + l.gapAfterAddress + l.gapBeforeDigits + l.digitsWidth +
                     l.gapAfterDigits + l.textWidth + l.gapBeforeText;
    // The end position always has a cell, so a size that fills whole lines gets one more.
    l.totalLines = (address || digits || text) ? p.size / p.lineSize + 1 : 0;
    return l;
}

THexCell positionToCell(const THexLayout &l, const THexLayoutParams &p, TEditPosition pos,
                       TEditorArea area)
{
    const int column = pos.Pos % p.lineSize;
    THexCell cell;
    cell.line = pos.Pos / p.lineSize;
    switch (area) {
    case eaDigits:
        cell.column = digitCellOfByte(column, p.digitGrouping) + pos.Nibble + l.gapBeforeDigits;
        break;
    case eaText:
        cell.column = column + l.gapBeforeDigits + l.digitsWidth + l.gapAfterDigits +
                      l.gapBeforeText;
        break;
    default:
        // The address has no cell per byte, so its positions are shown at the line's first digit,
        // or first character when digits are hidden.
        cell.column = p.drawStyles.has(edDigits) ? l.gapBeforeDigits : l.gapBeforeText;
        break;
    }
    cell.column += l.addressWidth + l.gapAfterAddress;
    return cell;
}

TEditPosition normalizePosition(TEditPosition pos, TEditorArea area, int32_t size)
{
    if (area == eaNone)
        return {-1, 0};
    pos.Pos = std::clamp(pos.Pos, 0, size);
    // The end position has no byte under it, hence no second digit.
    pos.Nibble = pos.Pos == size ? 0 : std::clamp(pos.Nibble, 0, 1);
    return pos;
}

int bytesPerViewWidth(TEditorArea area, int clientWidth, int cellWidth, int digitGrouping)
{
    if (cellWidth <= 0 || clientWidth <= 0)
        return 0;
    switch (area) {
    case eaDigits:
        // A group of g bytes fills 2g + 1 cells, trailing gap included. At 300 pixels, 6 per cell
        // and single-byte groups this gives 300 / 18 = 16 bytes. The 64-bit products keep wide
        // views from overflowing.
        return static_cast<int>(int64_t(clientWidth) * digitGrouping /
                                ((2 * digitGrouping + 1) * int64_t(cellWidth)));
    case eaText:
        return clientWidth / cellWidth;
    default:
        return 0;
    }
}

namespace {

// Division rounding towards minus infinity, for points left of or above the view.
int floorDiv(int64_t a, int b)
{
    // C++ division truncates towards zero: -1 / 8 is 0, which would put a point just above the
    // view on its top line. The correction makes it -1.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return static_cast<int>(q);
}

// The line's last byte also takes everything right of it up to the area's end; the byte
// before a group gap takes the gap's first half.
TEditPosition hitDigits(const THexLayoutParams &p, int64_t x, int64_t left, int cw,
                        int32_t lineStart)
{
    const int half = cw / 2;
    const int g = p.digitGrouping;
    int i = 0;
    int64_t byteLeft = left;
    for (; i < p.lineSize - 1; ++i) {
        byteLeft = left + int64_t(digitCellOfByte(i, g)) * cw;
        const bool gapFollows = (i + 1) % g == 0;
        const int64_t right = byteLeft + 2 * cw + (gapFollows ? half : 0);
        if (x < right)
            break;
    }
    // Computed again because the loop ends without visiting the last byte, and does not run at all
    // for one byte per line.
    byteLeft = left + int64_t(digitCellOfByte(i, g)) * cw;
    // Rounds to the nearest digit boundary. With 6-pixel cells, offsets 0 to 2 give the high
    // digit, 3 to 8 the low one, and from 9 on the next byte.
    const int64_t nibble = (half + std::max<int64_t>(0, x - byteLeft)) / cw;
    const int32_t e = lineStart + i;
    if (nibble < 2)
        return {e, static_cast<int32_t>(nibble)};
    if (i + 1 < p.lineSize && e + 1 <= p.size)
        return {e + 1, 0};
    return {e, 1};
}

} // namespace

// In clamp mode `area` is an input and must name the area being dragged in; in plain mode it is
// overwritten.
TEditPosition hitTest(const THexLayout &l, const THexLayoutParams &p, const THexViewGeometry &g,
                      THexPoint point, bool clamp, TEditorArea &area)
{
    const int cw = std::max(1, g.cellWidth);
    const int lh = std::max(1, g.lineHeight);
    const int64_t x = int64_t(point.x) + int64_t(g.leftColumn) * cw;
    int64_t line = int64_t(floorDiv(point.y, lh)) + g.topLine;
    if (clamp)
        line = std::clamp<int64_t>(line, 0, std::max<int64_t>(0, l.totalLines - 1));
    else
        area = eaNone;
    TEditPosition result{-1, 0};
    if (line < 0 || line >= l.totalLines) {
        area = eaNone;
        return result;
    }
    const int64_t lineStart64 = line * p.lineSize;
    const int32_t lineStart = static_cast<int32_t>(std::min<int64_t>(lineStart64, INT32_MAX));

    struct Span
    {
        TEditorArea area;
        bool shown;
        int64_t left, right; // pixels, absolute
    };
    const Span spans[] = {
        {eaAddress, p.drawStyles.has(edAddress), int64_t(l.addressLeft()) * cw,
         int64_t(l.addressLeft() + l.addressSpan()) * cw},
        {eaDigits, p.drawStyles.has(edDigits), int64_t(l.digitsLeft()) * cw,
         int64_t(l.digitsLeft() + l.digitsSpan()) * cw},
        {eaText, p.drawStyles.has(edText), int64_t(l.textLeft()) * cw,
         int64_t(l.textLeft() + l.textSpan()) * cw},
    };
    const Span *hit = nullptr;
    for (const Span &s : spans) {
        if (!s.shown)
            continue;
        if (clamp) {
            if (s.area == area) {
                hit = &s;
                break;
            }
        } else if (x >= s.left && x < s.right) {
            hit = &s;
            break;
        }
    }
    if (!hit) {
        area = eaNone;
        return result;
    }
    area = hit->area;
    if (clamp && x < hit->left)
        return normalizePosition({lineStart, 0}, area, p.size);
    if (clamp && x >= hit->right)
        return normalizePosition({static_cast<int32_t>(std::min<int64_t>(
                                      lineStart64 + p.lineSize, INT32_MAX)),
                                  0},
                                 area, p.size);
    const int half = cw / 2;
    switch (area) {
    case eaAddress:
        result = {lineStart, 0};
        break;
    case eaDigits:
        result = hitDigits(p, x, hit->left + int64_t(l.gapBeforeDigits) * cw, cw, lineStart);
        break;
    case eaText: {
        const int64_t rel = std::max<int64_t>(0, x - hit->left - int64_t(l.gapBeforeText) * cw);
        // The end cell is matched over its whole width. Rounding its right half would give size +
        // 1, which plain mode rejects below.
        if (lineStart + rel / cw == p.size)
            result = {p.size, 0};
        else
            result = {static_cast<int32_t>(lineStart + (rel + half) / cw), 0};
        break;
    }
    default:
        break;
    }
    if (!clamp && result.Pos > p.size) {
        area = eaNone;
        return {-1, 0};
    }
    return normalizePosition(result, area, p.size);
}

} // namespace quillmark
