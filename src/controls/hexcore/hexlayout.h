#pragma once

#include "controls/hexcore/hextypes.h"

namespace quillmark {

// What the layout depends on. Widths are counted in character cells.
struct THexLayoutParams
{
    TEditorDrawStyles drawStyles = kDefaultDrawStyles;
    int lineSize = 16;       // bytes per line, 1 … 128
    int digitGrouping = 1;   // bytes per group of digits
    int prefixLength = 1;    // characters of the address prefix
    int addressSize = 8;     // hex digits of an address
    int32_t size = 0;        // bytes held
};

// The seven widths of a line in character cells, left to right, and the totals. Two adjacent
// areas are separated by two gap cells, one belonging to each.
struct THexLayout
{
    int addressWidth = 0;
    int gapAfterAddress = 0;
    int gapBeforeDigits = 0;
    int digitsWidth = 0;
    int gapAfterDigits = 0;
    int textWidth = 0;
    int gapBeforeText = 0;
    int totalColumns = 0;
    int32_t totalLines = 0;

    // First cell of each area's span (its leading gap included), in cells from the line start.
    int addressLeft() const { return 0; }
    int digitsLeft() const { return addressWidth + gapAfterAddress; }
    int textLeft() const { return digitsLeft() + gapBeforeDigits + digitsWidth + gapAfterDigits; }
    // Cells covered by each area, gaps included.
    int addressSpan() const { return addressWidth + gapAfterAddress; }
    int digitsSpan() const { return gapBeforeDigits + digitsWidth + gapAfterDigits; }
    int textSpan() const { return gapBeforeText + textWidth; }
};

THexLayout computeHexLayout(const THexLayoutParams &params);

// Cell of the first digit of byte column `column` (0 … lineSize - 1) counted from the first
// digit cell of the line, without the gap before the digits.
inline int digitCellOfByte(int column, int digitGrouping)
{
    return (column / digitGrouping) * (2 * digitGrouping + 1) + (column % digitGrouping) * 2;
}

// The column (in cells, from the line start, ignoring the horizontal scroll) at which
// `position` is drawn in `area`, and its line. The position must be normalized.
struct THexCell
{
    int column = 0;
    int32_t line = 0;
};
THexCell positionToCell(const THexLayout &layout, const THexLayoutParams &params,
                       TEditPosition position, TEditorArea area);

// Pixel geometry of the view the layout is shown in.
struct THexViewGeometry
{
    int cellWidth = 6;   // pixels, even
    int lineHeight = 8;  // pixels
    int leftColumn = 0;  // horizontal scroll, cells
    int32_t topLine = 0; // vertical scroll, lines
};

// Hit test: the position under a client point. In plain mode the first area containing the
// point wins, and a point outside every area or beyond the end position gives (-1, 0) with
// `area` set to eaNone. In clamp mode (used while dragging) only `area` is considered; the line
// is clamped to the data and a point left or right of the area gives the line's start or the
// next line's start. The result is normalized.
TEditPosition hitTest(const THexLayout &layout, const THexLayoutParams &params,
                      const THexViewGeometry &geometry, THexPoint point, bool clamp,
                      TEditorArea &area);

// Bytes whose cells fit in `clientWidth` pixels of `area` (0 for the address and no area).
int bytesPerViewWidth(TEditorArea area, int clientWidth, int cellWidth, int digitGrouping);

// Normalization of a position for an area: clamp Pos to 0 … size, Nibble to 0 … 1, and 0 at
// the end position. With no area the result is (-1, 0), meaning "no position".
TEditPosition normalizePosition(TEditPosition position, TEditorArea area, int32_t size);

} // namespace quillmark
