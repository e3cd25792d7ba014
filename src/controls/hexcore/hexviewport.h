#pragma once

#include "controls/hexcore/hexlayout.h"
#include "controls/hexcore/hextypes.h"
#include "controls/hexcore/hexviewhost.h"

namespace quillmark {

// The window onto the laid-out lines: the size of a character cell, the first visible line and
// column, how far they may go, and what it takes to bring a point into view. Client sizes come
// from the view host; the range comes from the layout's totals, which the editor hands over
// whenever the layout may have changed.
class THexViewport
{
public:
    // The host is not owned and must not be null.
    explicit THexViewport(THexViewHost *host) : m_host(host) {}
    THexViewport(const THexViewport &) = delete;
    THexViewport &operator=(const THexViewport &) = delete;

    void setHost(THexViewHost *host) { m_host = host; }

    // Cell size in pixels, at least 1 each; the scroll position is then clamped (see
    // clampToExtent).
    void setMetrics(int cellWidth, int lineHeight);
    int cellWidth() const { return m_cellWidth; }
    int lineHeight() const { return m_lineHeight; }
    THexViewGeometry geometry() const;

    int32_t topLine() const { return m_topLine; }
    int leftColumn() const { return m_leftColumn; }
    int32_t visibleLines() const;
    int visibleColumns() const;
    int32_t maxTopLine() const;
    int maxLeftColumn() const;
    // Bytes of `area` whose cells fit in the client width.
    int bytesPerViewWidth(TEditorArea area, int digitGrouping) const;

    // Scrolls to the given line or column, clamped; true when the view moved.
    bool scrollTo(int32_t topLine, int leftColumn);
    bool scrollBy(int32_t lines, int columns);

    // The layout's totals, which bound the scroll position. Setting them alone tells nobody.
    void setExtent(int32_t totalLines, int totalColumns);
    // Clamps the scroll position to the extent and tells the host that the layout changed.
    void clampToExtent();

    // Where a laid-out cell appears in the client area, in pixels.
    THexPoint cellToPoint(THexCell cell) const;
    // Whether a client point lies inside the text rectangle (the whole cells of the view).
    bool insideTextRect(THexPoint point) const;
    // Whole columns or lines a point lies before (negative) or after the text rectangle; 0 in a
    // view of no size, which has nothing to scroll a point into.
    int columnsBeyond(int x) const;
    int linesBeyond(int y) const;
    // Scrolls by as many lines and columns as the point lies outside the text rectangle;
    // returns whether it lay outside.
    bool bringIntoView(THexPoint point);
    // Pulls a point outside the text rectangle onto its edge cells, on each side only while the
    // view can still scroll that way.
    THexPoint pullInside(THexPoint point) const;
    // Whether scrolling to put the point in the middle of the client area would move the view,
    // and doing so.
    bool canCentreOn(THexPoint point) const;
    void centreOn(THexPoint point);

private:
    THexViewHost &host() const { return *m_host; }

    THexViewHost *m_host;
    int m_cellWidth = 6;
    int m_lineHeight = 8;
    int32_t m_topLine = 0;
    int m_leftColumn = 0;
    int32_t m_totalLines = 0;
    int m_totalColumns = 0;
};

} // namespace quillmark
