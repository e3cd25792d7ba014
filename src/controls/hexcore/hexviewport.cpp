/*
 * Holds a scroll position in whole lines and columns and turns it into pixels and back for
 * whatever view the host describes. Moves end in scrollTo, which clamps against the totals less
 * the whole cells that fit and notifies the host only when the position changed. Client sizes are
 * asked of the host on each call and not stored, so a resize shifts the limits at once but leaves
 * the position alone until clampToExtent or the next scroll. setExtent likewise needs a
 * clampToExtent after it, or the position may lie past the new end.
 */
#include "controls/hexcore/hexviewport.h"

#include <algorithm>

namespace quillmark {

namespace {

// Cells or lines a coordinate lies beyond [0, extent): negative before, positive after.
int stepsBeyond(int v, int extent, int unit)
{
    // Any started step counts as a whole one on both sides. With unit 10 and extent 100, -1 and
    // -10 give -1, -11 gives -2, 100 to 109 give 1 and 110 gives 2.
    if (v < 0)
        return -((-v + unit - 1) / unit);
    if (v >= extent)
        return (v - extent) / unit + 1;
    return 0;
}

} // namespace

void THexViewport::setMetrics(int cellWidth, int lineHeight)
{
    // Both sizes are divisors further down, so zero must not get through.
    m_cellWidth = std::max(1, cellWidth);
    m_lineHeight = std::max(1, lineHeight);
    clampToExtent();
}

THexViewGeometry THexViewport::geometry() const
{
    return {m_cellWidth, m_lineHeight, m_leftColumn, m_topLine};
}

int32_t THexViewport::visibleLines() const
{
    // The division drops a line that is only partly visible: 100 pixels at a line height of 18
    // make 5 lines.
    return std::max(0, host().clientHeight()) / m_lineHeight;
}

int THexViewport::visibleColumns() const
{
    return std::max(0, host().clientWidth()) / m_cellWidth;
}

int32_t THexViewport::maxTopLine() const
{
    // Zero when all lines fit. It must not go negative, since std::clamp needs its upper bound at
    // or above the lower one.
    return std::max(0, m_totalLines - visibleLines());
}

int THexViewport::maxLeftColumn() const
{
    return std::max(0, m_totalColumns - visibleColumns());
}

int THexViewport::bytesPerViewWidth(TEditorArea area, int digitGrouping) const
{
    // The qualification is needed: the member of the same name would otherwise hide the free
    // function.
    return quillmark::bytesPerViewWidth(area, host().clientWidth(), m_cellWidth, digitGrouping);
}

bool THexViewport::scrollTo(int32_t topLine, int leftColumn)
{
    topLine = std::clamp(topLine, 0, maxTopLine());
    leftColumn = std::clamp(leftColumn, 0, maxLeftColumn());
    if (topLine == m_topLine && leftColumn == m_leftColumn)
        return false;
    m_topLine = topLine;
    m_leftColumn = leftColumn;
    host().layoutChanged();
    host().invalidate();
    return true;
}

bool THexViewport::scrollBy(int32_t lines, int columns)
{
    // The sums are made in 64 bits because a large step could overflow int32_t; scrollTo then
    // applies the real limits.
    return scrollTo(static_cast<int32_t>(std::clamp<int64_t>(int64_t(m_topLine) + lines,
                                                             INT32_MIN, INT32_MAX)),
                    static_cast<int>(std::clamp<int64_t>(int64_t(m_leftColumn) + columns,
                                                         INT32_MIN, INT32_MAX)));
}

void THexViewport::setExtent(int32_t totalLines, int totalColumns)
{
    m_totalLines = totalLines;
    m_totalColumns = totalColumns;
}

void THexViewport::clampToExtent()
{
    // Unlike scrollTo, this notifies the host even when the position stays, because the totals or
    // the cell size may have changed.
    m_leftColumn = std::clamp(m_leftColumn, 0, maxLeftColumn());
    m_topLine = std::clamp(m_topLine, 0, maxTopLine());
    host().layoutChanged();
    host().invalidate();
}

THexPoint THexViewport::cellToPoint(THexCell cell) const
{
    // The result is held to half the int range, which leaves room for later arithmetic such as the
    // subtraction in centreOn.
    const int64_t x = (int64_t(cell.column) - m_leftColumn) * m_cellWidth;
    const int64_t y = (int64_t(cell.line) - m_topLine) * m_lineHeight;
    return {static_cast<int>(std::clamp<int64_t>(x, INT32_MIN / 2, INT32_MAX / 2)),
            static_cast<int>(std::clamp<int64_t>(y, INT32_MIN / 2, INT32_MAX / 2))};
}

bool THexViewport::insideTextRect(THexPoint p) const
{
    return p.x >= 0 && p.y >= 0 && p.x < visibleColumns() * m_cellWidth &&
           p.y < visibleLines() * m_lineHeight;
}

int THexViewport::columnsBeyond(int x) const
{
    // Without the test, an extent of 0 would put even x = 0 one column beyond the view.
    return visibleColumns() > 0 ? stepsBeyond(x, visibleColumns() * m_cellWidth, m_cellWidth) : 0;
}

int THexViewport::linesBeyond(int y) const
{
    return visibleLines() > 0 ? stepsBeyond(y, visibleLines() * m_lineHeight, m_lineHeight) : 0;
}

bool THexViewport::bringIntoView(THexPoint point)
{
    const int columns = columnsBeyond(point.x);
    const int lines = linesBeyond(point.y);
    if (!columns && !lines)
        return false;
    // The scroll may be clamped to no movement at all; the result still says that the point lay
    // outside.
    scrollBy(lines, columns);
    return true;
}

THexPoint THexViewport::pullInside(THexPoint point) const
{
    // These are the left and top edges of the last whole cell: 10 columns of 6 pixels give 54, so
    // x = 57 is pulled to 54. They go negative when no cell fits, hence the max with 0 below.
    const int right = visibleColumns() * m_cellWidth - m_cellWidth;
    const int bottom = visibleLines() * m_lineHeight - m_lineHeight;
    if (point.x < 0 && m_leftColumn > 0)
        point.x = 0;
    if (point.x > right && m_leftColumn < maxLeftColumn())
        point.x = std::max(0, right);
    if (point.y < 0 && m_topLine > 0)
        point.y = 0;
    if (point.y > bottom && m_topLine < maxTopLine())
        point.y = std::max(0, bottom);
    return point;
}

bool THexViewport::canCentreOn(THexPoint point) const
{
    const int dx = point.x - host().clientWidth() / 2;
    const int dy = point.y - host().clientHeight() / 2;
    return (m_leftColumn > 0 && dx < 0) || (m_leftColumn < maxLeftColumn() && dx > m_cellWidth) ||
           (m_topLine > 0 && dy < 0) || (m_topLine < maxTopLine() && dy > m_lineHeight);
}

void THexViewport::centreOn(THexPoint point)
{
    const int dx = point.x - host().clientWidth() / 2;
    const int dy = point.y - host().clientHeight() / 2;
    // The division truncates toward zero, so a remainder smaller than a cell stays: dx = 20 with
    // cells 6 wide scrolls 3 columns.
    scrollBy(dy / m_lineHeight, dx / m_cellWidth);
}

} // namespace quillmark
