/*
 * Tests THexViewport against a fake host whose client size the tests set directly. The scroll
 * range is the extent less the whole cells that fit the client area, and never below zero.
 * Changing the extent or the host size does not move the view by itself; clampToExtent has to
 * follow.
 */
#include "controls/hexcore/hexviewport.h"
#include "hextestutil.h"

#include <gtest/gtest.h>

using namespace quillmark;
using test::FakeView;

namespace {

// A client area of 10 columns of 10 pixels and 5 lines of 16, over 30 laid-out lines of 40
// columns.
struct Viewport
{
    // Must stay declared before viewport, whose initializer takes its address.
    FakeView host;
    THexViewport viewport{&host};

    Viewport()
    {
        host.width = 100;
        host.height = 80;
        viewport.setExtent(30, 40);
        viewport.setMetrics(10, 16);
    }
};

TEST(Viewport, RangeFollowsTheExtentAndTheClientSize)
{
    Viewport v;
    EXPECT_EQ(v.viewport.maxTopLine(), 30 - 5);
    EXPECT_EQ(v.viewport.maxLeftColumn(), 40 - 10);
    // Both targets are clamped, to 25 and 30. The result is true because the position moved,
    // whereas the scrollBy below cannot move and returns false.
    EXPECT_TRUE(v.viewport.scrollTo(99, 99));
    EXPECT_EQ(v.viewport.topLine(), 25);
    EXPECT_EQ(v.viewport.leftColumn(), 30);
    EXPECT_FALSE(v.viewport.scrollBy(1, 1)) << "already at the end";

    v.viewport.setExtent(8, 12);
    EXPECT_EQ(v.viewport.topLine(), 25) << "a new extent alone moves nothing";
    v.viewport.clampToExtent();
    EXPECT_EQ(v.viewport.topLine(), 8 - 5);
    EXPECT_EQ(v.viewport.leftColumn(), 12 - 10);

    // 20 columns now fit and only 12 are laid out, so the left column drops to 0. The height is
    // unchanged, and so is the top line.
    v.host.width = 200; // every column fits
    v.viewport.clampToExtent();
    EXPECT_EQ(v.viewport.leftColumn(), 0);
    EXPECT_EQ(v.viewport.topLine(), 3);
}

// Distances round up to whole cells, each axis on its own. The client area covers x 0 to 99, so x
// 100 needs one column. The point at y 96 is in row 6 while row 4 is the last in view, so the top
// line moves by two. From -25 and -17 it takes three columns and two lines.
TEST(Viewport, BringingAPointIntoViewScrollsByWholeCells)
{
    struct Case
    {
        const char *name;
        THexPoint point;
        bool outside;
        int32_t topLine;
        int leftColumn;
    };
    const Case cases[] = {
        {"inside", {50, 40}, false, 10, 10},
        {"a pixel left", {-1, 0}, true, 10, 9},
        {"just past the right edge", {100, 0}, true, 10, 11},
        {"a line and a pixel below", {0, 80 + 16}, true, 12, 10},
        {"above and left", {-25, -17}, true, 8, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Viewport v;
        // Starting at 10, 10 leaves room on all sides, so no expected position is a clamped one.
        v.viewport.scrollTo(10, 10);
        EXPECT_EQ(v.viewport.bringIntoView(c.point), c.outside);
        EXPECT_EQ(v.viewport.topLine(), c.topLine);
        EXPECT_EQ(v.viewport.leftColumn(), c.leftColumn);
    }

    Viewport headless;
    headless.host.width = 0;
    headless.host.height = 0;
    EXPECT_FALSE(headless.viewport.bringIntoView({500, 500})) << "no view, nothing to scroll";
}

TEST(Viewport, PointsArePulledInsideOnlyWhereTheViewCanScroll)
{
    Viewport v;
    // At the top left: the view cannot scroll up or left, only down and right.
    EXPECT_EQ(v.viewport.pullInside({-5, -5}).x, -5);
    EXPECT_EQ(v.viewport.pullInside({-5, -5}).y, -5);
    EXPECT_EQ(v.viewport.pullInside({150, 150}).x, 90);
    EXPECT_EQ(v.viewport.pullInside({150, 150}).y, 64);
    v.viewport.scrollTo(99, 99);
    EXPECT_EQ(v.viewport.pullInside({-5, -5}).x, 0);
    EXPECT_EQ(v.viewport.pullInside({-5, -5}).y, 0);
    EXPECT_EQ(v.viewport.pullInside({150, 150}).x, 150);
    EXPECT_EQ(v.viewport.pullInside({150, 150}).y, 150);
}

} // namespace
