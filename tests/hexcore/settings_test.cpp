/*
 * Checks how the THexSettings setters force values into range, and that their result tells whether
 * the stored value changed, not whether the argument was accepted. Line size and digit grouping
 * are tied together, since a group may not be longer than a line.
 */
#include "controls/hexcore/hexsettings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillmark;

namespace {

TEST(Settings, SettersClampAndReportWhetherTheValueChanged)
{
    // One setter call, or two chained ones, on default settings, with the expected result and the
    // value read back.
    struct Case
    {
        const char *name;
        std::function<bool(THexSettings &)> set;
        bool changed;
        std::function<int(const THexSettings &)> read;
        int value;
    };
    const auto lineSize = [](const THexSettings &s) { return s.LineSize(); };
    const auto grouping = [](const THexSettings &s) { return s.DigitGrouping(); };
    const auto addressSize = [](const THexSettings &s) { return s.AddressSize(); };
    // The "kept" cases rest on the defaults: 16 bytes a line, offset 0, a one-character prefix. In
    // the chained cases && reaches the second setter only if the first changed something, and ||
    // only if it did not, so -4 is tried after 0 was clamped to the existing 1.
    const Case cases[] = {
        {"line size kept", [](THexSettings &s) { return s.SetLineSize(16); }, false, lineSize, 16},
        {"line size below 1", [](THexSettings &s) { return s.SetLineSize(0); }, true, lineSize, 1},
        {"line size above 128", [](THexSettings &s) { return s.SetLineSize(500); }, true, lineSize,
         128},
        {"grouping above 8", [](THexSettings &s) { return s.SetDigitGrouping(12); }, true, grouping,
         8},
        {"grouping above a short line",
         [](THexSettings &s) { return s.SetLineSize(3) && s.SetDigitGrouping(5); }, true, grouping,
         3},
        {"grouping already at the clamp",
         [](THexSettings &s) { return s.SetDigitGrouping(0) || s.SetDigitGrouping(-4); }, false,
         grouping, 1},
        {"address below 2 digits", [](THexSettings &s) { return s.SetAddressSize(1); }, true,
         addressSize, 2},
        {"address at the clamp", [](THexSettings &s) { return s.SetAddressSize(11); }, true,
         addressSize, 10},
        {"address offset kept", [](THexSettings &s) { return s.SetAddressOffset(0); }, false,
         [](const THexSettings &s) { return int(s.AddressOffset()); }, 0},
        {"prefix kept", [](THexSettings &s) { return s.SetAddressPrefix(" "); }, false,
         [](const THexSettings &s) { return int(s.AddressPrefix().size()); }, 1},
        {"mapping kept", [](THexSettings &s) { return s.SetCharMapping(defaultCharMapping()); },
         false, [](const THexSettings &s) { return int(s.CharMapping()[0x41]); }, 'A'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh settings for each case, because "changed" is measured against the defaults.
        THexSettings s;
        EXPECT_EQ(c.set(s), c.changed);
        EXPECT_EQ(c.read(s), c.value);
    }
}

// SetLineSize itself lowers a grouping that no longer fits: 8 becomes 4 on a line of 4 bytes.
TEST(Settings, ANarrowerLineNarrowsTheGrouping)
{
    THexSettings s;
    ASSERT_TRUE(s.SetDigitGrouping(8));
    ASSERT_TRUE(s.SetLineSize(4));
    EXPECT_EQ(s.DigitGrouping(), 4);
    // Widening the line again leaves the narrowed grouping as it is.
    ASSERT_TRUE(s.SetLineSize(16));
    EXPECT_EQ(s.DigitGrouping(), 4);
    // The layout gets the narrowed grouping, while the data size is passed through from the
    // argument.
    EXPECT_EQ(s.layoutParams(40).digitGrouping, 4);
    EXPECT_EQ(s.layoutParams(40).size, 40);
}

} // namespace
