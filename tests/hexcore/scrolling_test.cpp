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
        core.viewport().setMetrics(10, 16);
        core.SetData(std::vector<uint8_t>(1600, 0x5a));
    }
};

TEST(Scrolling, CaretMovesBringTheCaretIntoView)
{
    ScrollEditor e;
    EXPECT_EQ(e.core.viewport().maxTopLine(), 101 - 10);
    EXPECT_EQ(e.core.viewport().maxLeftColumn(), 76 - 40);
    e.core.ExecuteCommand(ecDataEnd);
    EXPECT_EQ(e.core.viewport().topLine(), 91);
    e.core.ExecuteCommand(ecDataStart);
    EXPECT_EQ(e.core.viewport().topLine(), 0);
    // The text area lies right of the view: moving into it scrolls right.
    e.core.SetEditArea(eaText);
    e.core.ExecuteCommand(ecRight);
    EXPECT_GT(e.core.viewport().leftColumn(), 0);
    const THexPoint p = e.core.caretPoint();
    EXPECT_TRUE(e.core.viewport().insideTextRect(p));
}

TEST(Scrolling, ScrollCommandsCarryTheCaretAtTheEdges)
{
    ScrollEditor e;
    EXPECT_FALSE(e.core.CommandEnabled(ecScrollUp));
    ASSERT_TRUE(e.core.ExecuteCommand(ecScrollDown));
    EXPECT_EQ(e.core.viewport().topLine(), 1);
    EXPECT_EQ(e.core.Caret().Pos, 16) << "the caret left the view's top and was carried down";
    e.place({16 * 9, 0}); // last whole visible line (line 9 of top 1 is row 8)
    ASSERT_TRUE(e.core.ExecuteCommand(ecScrollUp));
    EXPECT_EQ(e.core.viewport().topLine(), 0);
    EXPECT_EQ(e.core.Caret().Pos, 16 * 8);
    e.core.viewport().scrollTo(50, 0);
    ASSERT_TRUE(e.core.ExecuteCommand(ecScrollToCaret));
    EXPECT_LT(e.core.viewport().topLine(), 50);
}

TEST(Scrolling, DraggingBelowTheViewScrollsAndExtends)
{
    ScrollEditor e;
    e.place({0, 0});
    ASSERT_FALSE(e.core.viewport().insideTextRect({50, 200}));
    // 40 pixels below the last whole line: three lines per step.
    EXPECT_TRUE(e.core.autoScrollToward({150, 200}));
    EXPECT_EQ(e.core.viewport().topLine(), 3);
    EXPECT_EQ(e.core.Anchor(), (TEditPosition{0, 0}));
    EXPECT_EQ(e.core.Caret().Pos / 16, 3 + 9) << "the caret follows to the last whole line";
    for (int i = 0; i < 100; ++i)
        e.core.autoScrollToward({150, 200});
    EXPECT_EQ(e.core.viewport().topLine(), e.core.viewport().maxTopLine());
    EXPECT_FALSE(e.core.autoScrollToward({150, 200})) << "nothing left to scroll";
}

TEST(Scrolling, ScrollPositionSurvivesSetDataClamped)
{
    ScrollEditor e;
    e.core.viewport().scrollTo(80, 10);
    e.place({85 * 16, 0}); // in view: the reset scrolls only to bring the caret in
    e.core.SetData(std::vector<uint8_t>(1600, 1));
    EXPECT_EQ(e.core.viewport().topLine(), 80);
    e.core.SetData(std::vector<uint8_t>(320, 1));
    EXPECT_EQ(e.core.viewport().topLine(), 21 - 10);
    EXPECT_EQ(e.core.viewport().leftColumn(), 10);
}

TEST(Scrolling, SettingsThatChangeTheLayoutClampTheScrollPosition)
{
    ScrollEditor e;
    e.core.viewport().scrollTo(e.core.viewport().maxTopLine(), e.core.viewport().maxLeftColumn());
    ASSERT_EQ(e.core.viewport().topLine(), 91);
    // 32 bytes a line: 1600 bytes take 51 lines, 10 of them in view.
    e.core.SetLineSize(32);
    EXPECT_EQ(e.core.viewport().maxTopLine(), 51 - 10);
    EXPECT_EQ(e.core.viewport().topLine(), 51 - 10);
    // Without the digits the lines are narrower: the view scrolls back to the new last column.
    const int wideLeft = e.core.viewport().leftColumn();
    e.core.SetDrawStyles({edAddress, edText});
    const int narrowLeft = e.core.layout().totalColumns - 40;
    ASSERT_LT(narrowLeft, wideLeft);
    EXPECT_EQ(e.core.viewport().maxLeftColumn(), narrowLeft);
    EXPECT_EQ(e.core.viewport().leftColumn(), narrowLeft);
    // Data that shrinks takes the range down with it.
    ASSERT_TRUE(e.core.DeleteBytes(0, 1600 - 32 * 12));
    EXPECT_EQ(e.core.viewport().topLine(), 13 - 10);
}

} // namespace
