/*
 * Pins down the six-line summary text that can be built either from a loaded header or from the
 * file info read for a preview. A table of cases fills both by hand and expects identical text,
 * then a save written to disk is read through the preview path and compared with the model it came
 * from.
 */
#include "model/insights/summary.h"

#include "testutil.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// One set of values given to both sources. The texts are std::string so that a zero byte inside
// them survives; only the label is a plain C string.
struct SummaryCase
{
    const char *what;
    uint32_t saveNumber;
    std::string name;
    uint32_t level;
    std::string race;
    std::string location;
    std::string date;
    std::string expected;
};

// Lines are joined by breaks with none after the date. The race "a\0b" is built with an explicit
// length of 3, and its expected text adds the zero as a single char, because a plain literal would
// be cut off there.
const SummaryCase kSummaryCases[] = {
    {"plain", 12, "Nora", 3, "HumanRace", "Sanctuary", "Day 1",
     "Save No: 12\nPlayer: Nora\nLevel: 3\nRace: HumanRace\nLocation: Sanctuary\nDate: Day 1"},
    {"numbers above 2^31 stay unsigned", 0xFFFFFFFFu, "N", 0x80000000u, "R", "L", "D",
     "Save No: 4294967295\nPlayer: N\nLevel: 2147483648\nRace: R\nLocation: L\nDate: D"},
    {"empty texts keep their labels", 0, "", 0, "", "", "",
     "Save No: 0\nPlayer: \nLevel: 0\nRace: \nLocation: \nDate: "},
    // 8-bit bytes, an embedded zero and a line break pass through undecoded.
    {"bytes are not decoded", 7, "Jos\xE9", 1, std::string("a\0b", 3), "x\ny", "\x80\xFF",
     std::string("Save No: 7\nPlayer: Jos\xE9\nLevel: 1\nRace: a") + '\0' +
         "b\nLocation: x\ny\nDate: \x80\xFF"},
};

TEST(Summary, LinesFromHeaderAndFileInfoAgree)
{
    for (const SummaryCase &c : kSummaryCases) {
        SCOPED_TRACE(c.what);
        // Both objects are made afresh for each case, so nothing carries over from the one before.
        THeaderF h;
        h.SaveNumber = c.saveNumber;
        h.PlayerName.assign(c.name);
        h.PlayerLevel = c.level;
        h.PlayerRaceEditorID.assign(c.race);
        h.PlayerLocation.assign(c.location);
        h.GameDate.assign(c.date);
        EXPECT_EQ(SummaryText(h), c.expected);

        TFOSFileInfo info;
        info.SaveNumber = c.saveNumber;
        info.PlayerName = c.name;
        info.PlayerLevel = c.level;
        info.PlayerRaceEditorID = c.race;
        info.PlayerLocation = c.location;
        info.GameDate = c.date;
        EXPECT_EQ(SummaryText(info), c.expected);
    }
}

// The preview reads a file's summary, the Main page a loaded model's: for one save they must
// say the same, so a field read from the wrong place in either shows here.
TEST(Summary, PreviewOfASavedFileMatchesItsModel)
{
    test::TempDir dir;
    // All six summary fields are then changed from the values tinySave gives them, so a leftover
    // default cannot pass for the right one.
    TFOSFile f = test::tinySave({});
    f.Header.SaveNumber = 41;
    f.Header.PlayerName.assign("Piper");
    f.Header.PlayerLevel = 17;
    f.Header.PlayerRaceEditorID.assign("GhoulRace");
    f.Header.PlayerLocation.assign("Diamond City");
    f.Header.GameDate.assign("Day 23");
    const std::string path = dir.file("s.fos");
    ASSERT_EQ(SaveFOSFile(f, path), 0);

    TFOSFileInfo info;
    ASSERT_EQ(ReadFOSFileInfo(info, path), 0);
    // Agreement alone would also hold if both sides were wrong in the same way, so the literal
    // text is checked as well.
    EXPECT_EQ(SummaryText(info), SummaryText(f.Header));
    EXPECT_EQ(SummaryText(info), "Save No: 41\nPlayer: Piper\nLevel: 17\nRace: GhoulRace\n"
                                 "Location: Diamond City\nDate: Day 23");
}

} // namespace
} // namespace quillmark
