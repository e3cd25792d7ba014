#include "hextestutil.h"

#include <gtest/gtest.h>

using namespace quillmark;
using test::Editor;

namespace {

// 1600 bytes = 101 lines, in a view of 10 lines of 16 pixels and 40 cells of 10 pixels.
struct ScrollEditor : Editor
{
    ScrollEditor()
    {
        view.width = 400;
        view.height = 160;
        core.setMetrics(10, 16);
        core.SetData(std::vector<uint8_t>(1600, 0x5a));
    }
};

TEST(Scrolling, CaretMovesBringTheCaretIntoView)
{
    ScrollEditor e;
    EXPECT_EQ(e.core.maxTopLine(), 101 - 10);
    EXPECT_EQ(e.core.maxLeftColumn(), 76 - 40);
    e.core.ExecuteCommand(ecDataEnd);
    EXPECT_EQ(e.core.topLine(), 91);
    e.core.ExecuteCommand(ecDataStart);
    EXPECT_EQ(e.core.topLine(), 0);
    // The text area lies right of the view: moving into it scrolls right.
    e.core.SetEditArea(eaText);
    e.core.ExecuteCommand(ecRight);
    EXPECT_GT(e.core.leftColumn(), 0);
    const HexPoint p = e.core.caretPoint();
    EXPECT_TRUE(e.core.insideTextRect(p));
}

TEST(Scrolling, ScrollCommandsCarryTheCaretAtTheEdges)
{
    ScrollEditor e;
    EXPECT_FALSE(e.core.CommandEnabled(ecScrollUp));
    ASSERT_TRUE(e.core.ExecuteCommand(ecScrollDown));
    EXPECT_EQ(e.core.topLine(), 1);
    EXPECT_EQ(e.core.Caret().Pos, 16) << "the caret left the view's top and was carried down";
    e.place({16 * 9, 0}); // last whole visible line (line 9 of top 1 is row 8)
    ASSERT_TRUE(e.core.ExecuteCommand(ecScrollUp));
    EXPECT_EQ(e.core.topLine(), 0);
    EXPECT_EQ(e.core.Caret().Pos, 16 * 8);
    e.core.scrollTo(50, 0);
    ASSERT_TRUE(e.core.ExecuteCommand(ecScrollToCaret));
    EXPECT_LT(e.core.topLine(), 50);
}

TEST(Scrolling, DraggingBelowTheViewScrollsAndExtends)
{
    ScrollEditor e;
    e.place({0, 0});
    ASSERT_FALSE(e.core.insideTextRect({50, 200}));
    // 40 pixels below the last whole line: three lines per step.
    EXPECT_TRUE(e.core.autoScrollToward({150, 200}));
    EXPECT_EQ(e.core.topLine(), 3);
    EXPECT_EQ(e.core.Anchor(), (TEditPosition{0, 0}));
    EXPECT_EQ(e.core.Caret().Pos / 16, 3 + 9) << "the caret follows to the last whole line";
    for (int i = 0; i < 100; ++i)
        e.core.autoScrollToward({150, 200});
    EXPECT_EQ(e.core.topLine(), e.core.maxTopLine());
    EXPECT_FALSE(e.core.autoScrollToward({150, 200})) << "nothing left to scroll";
}

TEST(Scrolling, ScrollPositionSurvivesSetDataClamped)
{
    ScrollEditor e;
    e.core.scrollTo(80, 10);
    e.place({85 * 16, 0}); // in view: the reset scrolls only to bring the caret in
    e.core.SetData(std::vector<uint8_t>(1600, 1));
    EXPECT_EQ(e.core.topLine(), 80);
    e.core.SetData(std::vector<uint8_t>(320, 1));
    EXPECT_EQ(e.core.topLine(), 21 - 10);
    EXPECT_EQ(e.core.leftColumn(), 10);
}

} // namespace
