/*
 * Exercises the path from plugins.txt text to a load order, and from there to a report on a save's
 * plugins. ParsePluginsTxt yields lines in file order, BuildLoadOrder combines them with a
 * Creation Club list and a TPluginFiles to hand out slots, and ComparePlugins sets a save's plugin
 * lists against the result. TPluginFiles carries the questions about the Data folder as callbacks,
 * so FakeFiles can answer them from memory, while the Data folder test writes small real files to
 * a temporary directory. The helpers flatten results into strings, so one comparison checks names,
 * order and slots together.
 */
#include "model/insights/loadorder.h"

#include "model/save/fossample.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace quillmark;

namespace {

// Keeps the order of the lines, so the expected lists also pin the order in which plugins were
// read.
std::vector<std::string> Names(const std::vector<TLoadOrderLine> &lines, bool active)
{
    std::vector<std::string> out;
    for (const TLoadOrderLine &l : lines)
        if (l.Active == active)
            out.push_back(l.Name);
    return out;
}

// A Data folder known to hold exactly `present` (any case); light by extension or by being
// listed in `flagged`.
TPluginFiles FakeFiles(std::set<std::string> present, std::set<std::string> flagged = {})
{
    TPluginFiles files;
    files.Known = true;
    // The set is captured by value because the callback outlives this call; a reference to the
    // parameter would dangle once the function returns.
    files.Exists = [present](const std::string &name) {
        for (const std::string &p : present)
            if (SamePluginName(p, name))
                return true;
        return false;
    };
    // Unlike the presence check, the flagged set is searched by exact spelling, so a test must
    // list a name there just as the load order will ask for it. The answer does not depend on the
    // file being in the present set.
    files.Light = [flagged](const std::string &name) {
        return flagged.count(name) > 0 ||
               (name.size() > 4 && SamePluginName(name.substr(name.size() - 4), ".esl"));
    };
    return files;
}

// Writes each entry as name@slot, for example "Mod.esp@03" or "Tiny.esl@FE:001", with "-" for an
// entry that loads without a slot.
std::vector<std::string> LoadedNames(const TLoadOrder &order)
{
    std::vector<std::string> out;
    for (const TLoadOrder::TEntry &e : order.Loaded)
        out.push_back(e.Name + "@" + (e.Slot ? SlotText(*e.Slot) : std::string("-")));
    return out;
}

TEST(PluginsTxt, ReadsActiveInactiveCommentsAndBothLineEnds)
{
    const std::string text = "# This file is used by the game\r\n"
                             "*Unofficial Patch.esp\r\n"
                             "\r\n"
                             "  Disabled Mod.esp  \r\n"
                             "*  Spaced.esp\n"
                             "#*Commented.esp\n"
                             "*unofficial patch.ESP\n" // the same file again
                             "*\n"
                             "*Last.esl";              // no line break at the end
    // The expectations fix several rules at once: blanks around a name and after the star are
    // dropped while those inside it stay, a repeated name in another case keeps its first spelling
    // and place, a star with no name gives no line, and a # hides the star after it.
    const std::vector<TLoadOrderLine> lines = ParsePluginsTxt(text);
    EXPECT_EQ(Names(lines, true),
              (std::vector<std::string>{"Unofficial Patch.esp", "Spaced.esp", "Last.esl"}));
    EXPECT_EQ(Names(lines, false), (std::vector<std::string>{"Disabled Mod.esp"}));
    EXPECT_TRUE(ParsePluginsTxt("").empty());
    EXPECT_TRUE(ParsePluginsTxt("# only\r\n\r\n").empty());
    // A byte order mark left by an editor is not part of the first name.
    EXPECT_EQ(Names(ParsePluginsTxt("\xEF\xBB\xBF*First.esp\r\n"), true),
              std::vector<std::string>{"First.esp"});
    EXPECT_EQ(ParseCccList("ccBGSFO4001-PipBoy(Black).esl\r\nccBGSFO4003-PipBoy(Camo01).esl\r\n"),
              (std::vector<std::string>{"ccBGSFO4001-PipBoy(Black).esl",
                                        "ccBGSFO4003-PipBoy(Camo01).esl"}));
}

TEST(PluginsTxt, ACarriageReturnAloneEndsALine)
{
    // If a lone CR did not end a line, the first text would be one long comment and give no
    // plugins. In the mixed text the extra CR, CR LF and LF each form a blank line, which must add
    // no entry.
    const struct
    {
        const char *name;
        std::string text;
    } cases[] = {
        {"CR alone", "# comment\r*A.esp\rB.esp\r*C.esl\r"},
        {"CR LF", "# comment\r\n*A.esp\r\nB.esp\r\n*C.esl\r\n"},
        {"LF", "# comment\n*A.esp\nB.esp\n*C.esl"},
        {"mixed, blank lines of each", "# comment\r\r\n*A.esp\n\rB.esp\r\n\n*C.esl\r"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TLoadOrderLine> lines = ParsePluginsTxt(c.text);
        EXPECT_EQ(Names(lines, true), (std::vector<std::string>{"A.esp", "C.esl"}));
        EXPECT_EQ(Names(lines, false), (std::vector<std::string>{"B.esp"}));
        EXPECT_EQ(LoadOrderTextProblem(c.text), "");
    }
}

TEST(PluginsTxt, TellsAFileThatIsNoLoadOrder)
{
    const char *const kNul = "it holds NUL bytes, which no text file does";
    const char *const kNoPlugin = "none of its lines names a plugin (.esp, .esm or .esl)";
    const struct
    {
        const char *name;
        std::string text;
        std::string problem; // empty for a load order
    } cases[] = {
        {"plugins of each kind, any case", "*A.ESP\r\nB.esm\r\n*c.Esl\r\n", ""},
        {"one plugin among other lines", "[General]\r\nname=x\r\n*Mod.esp\r\n", ""},
        {"empty: a game without mods", "", ""},
        {"comments and blank lines only", "# plugins\r\n\r\n#*Off.esp\r\n", ""},
        {"a NUL among plugin lines", std::string("*A.esp\r\n\0\r\n*B.esp\r\n", 19), kNul},
        {"a program's start", std::string("\177ELF\2\1\1\0\0\0", 10), kNul},
        {"a save's start", std::string("FO4_SAVEGAME\x10\0\0\0", 16), kNul},
        {"text with no plugin", "[General]\r\nname=x\r\n", kNoPlugin},
        {"a plugin's name in a comment only", "# *Mod.esp\r\nMod\r\n", kNoPlugin},
        {"a name that only starts like one", "*Mod.esp.bak\r\n", kNoPlugin},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadOrderTextProblem(c.text), c.problem);
    }
}

TEST(PluginsTxt, NamesKeyAlikeExactlyWhenTheyAreTheSameFile)
{
    // Only agreement between the two functions is checked, not which answer they give. Code that
    // looks names up by key and code that compares them directly would otherwise disagree about
    // duplicates. The \xC9 and \xE9 pair covers letters outside ASCII, where case folding can
    // easily differ.
    const struct
    {
        const char *a;
        const char *b;
    } cases[] = {
        {"Mod.esp", "mod.ESP"}, {"Mod.esp", "Mod.esm"}, {"\xC9t\xE9.esp", "\xE9T\xC9.esp"},
        {"A B.esl", "a b.esl"}, {"AB.esl", "A B.esl"},  {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(PluginNameKey(c.a) == PluginNameKey(c.b), SamePluginName(c.a, c.b));
    }
}

TEST(LoadOrder, MastersAndCreationClubLoadFirstWhenPresent)
{
    const std::vector<TLoadOrderLine> lines =
        ParsePluginsTxt("*Mod.esp\n*DLCRobot.esm\nOff.esp\n*Tiny.esl\n*Flagged.esp\n");
    const TPluginFiles files =
        FakeFiles({"Fallout4.esm", "DLCRobot.esm", "DLCCoast.esm", "ccOne.esl", "Mod.esp",
                   "Tiny.esl", "Flagged.esp", "Off.esp"},
                  {"Flagged.esp"});
    // Regular and light plugins are numbered by separate counters, so Mod.esp gets 03 although the
    // light ccOne.esl loads just before it. Flagged.esp counts as light despite its extension, and
    // DLCCoast.esm loads because it is present, though no line names it.
    const TLoadOrder order = BuildLoadOrder(lines, {"ccOne.esl", "ccAbsent.esl"}, files);
    // DLCRobot keeps the master's place, not the later one plugins.txt gives it; the DLC that
    // is not installed and the Creation Club plugin that is not there load nowhere.
    EXPECT_EQ(LoadedNames(order),
              (std::vector<std::string>{"Fallout4.esm@00", "DLCRobot.esm@01", "DLCCoast.esm@02",
                                        "ccOne.esl@FE:000", "Mod.esp@03", "Tiny.esl@FE:001",
                                        "Flagged.esp@FE:002"}));
    EXPECT_EQ(order.Inactive, (std::vector<std::string>{"Off.esp"}));
    EXPECT_EQ(order.RegularUsed, 4u);
    EXPECT_EQ(order.LightUsed, 3u);

    // With no Data folder only the base game and what is presumed installed load.
    TPluginFiles unknownFiles = UnknownPluginFiles();
    // The lower-case spelling is deliberate: matching ignores case, and the entry still comes out
    // as DLCCoast.esm. ccAbsent.esl is not presumed, so it stays out.
    unknownFiles.Presumed = {"dlccoast.esm", "ccOne.esl"};
    EXPECT_EQ(LoadedNames(BuildLoadOrder({}, {"ccOne.esl", "ccAbsent.esl"}, unknownFiles)),
              (std::vector<std::string>{"Fallout4.esm@00", "DLCCoast.esm@01", "ccOne.esl@FE:000"}));
}

TEST(LoadOrder, PluginsPastTheLastSlotGetNone)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "*Mod" + std::to_string(i) + ".esp\n";
    // FakeFiles({}) reports every file as absent, yet the starred mods are still expected to take
    // slots: presence does not filter active lines here.
    const TLoadOrder order = BuildLoadOrder(ParsePluginsTxt(text), {}, FakeFiles({}));
    EXPECT_EQ(order.RegularUsed, kRegularSlots);
    const TLoadOrder::TEntry *last = order.find("Mod252.esp"); // after Fallout4.esm: slot FD
    // Fallout4.esm takes 00 and Mod0 takes 01, so Mod252 lands on 253, which is FD. The assertion
    // stops the test before a null entry or an empty slot is dereferenced.
    ASSERT_TRUE(last && last->Slot);
    EXPECT_EQ(SlotText(*last->Slot), "FD");
    // The next plugin would need FE, the prefix that light plugins share. It remains in the loaded
    // list, found in any case, but has no slot.
    const TLoadOrder::TEntry *over = order.find("mod253.ESP");
    ASSERT_TRUE(over);
    EXPECT_FALSE(over->Slot);
}

TEST(LoadOrder, DataFolderTellsFilesAndLightFlagsInAnyCase)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "quillmark-loadorder-data";
    // Clears what an interrupted earlier run may have left, since a stray file could change the
    // answers below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Writes just the start of a plugin: the TES4 tag, four zero bytes, then the flags at offset
    // 8, low byte first. 0x201 becomes 01 02 00 00.
    const auto plugin = [&](const std::string &name, uint32_t flags) {
        std::vector<uint8_t> bytes = {'T', 'E', 'S', '4', 0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(flags >> (8 * i)));
        test::writeFile((dir / name).string(), bytes);
    };
    // The two flag values differ only in bit 0x200, so that bit alone must decide that Light.esp
    // is light.
    plugin("Light.esp", 0x201);
    plugin("Regular.esm", 0x1);
    // One byte is too short to hold any flags; the file must read as not light rather than fail.
    test::writeFile((dir / "Broken.esp").string(), {'X'});
    const TPluginFiles files = DataFolderFiles(dir.string());
    EXPECT_TRUE(files.Known);
    EXPECT_TRUE(files.Exists("light.ESP"));
    EXPECT_TRUE(files.Light("LIGHT.esp"));
    EXPECT_FALSE(files.Light("Regular.esm"));
    EXPECT_FALSE(files.Light("Broken.esp"));
    EXPECT_FALSE(files.Exists("Absent.esp"));
    EXPECT_TRUE(files.Light("Absent.esl")); // by its name alone
    std::filesystem::remove_all(dir);
}

TEST(PluginReport, SaysOfEachPluginWhetherAndWhereItLoads)
{
    TFOSFile f = test::tinySave({.formVersion = 68, .plugins = 0, .lightPlugins = 0});
    for (const char *name : {"Fallout4.esm", "DLCRobot.esm", "Moved.esp", "Gone.esp", "Off.esp",
                             "Stays.esp"})
        f.PluginInfo.Plugins.emplace_back(name);
    f.PluginInfo.LightPlugins.emplace_back("Tiny.esl");
    f.PluginInfo.LightPlugins.emplace_back("Dropped.esl");
    // Change forms of Moved.esp (index 02): two.
    for (uint8_t low : {1, 2}) {
        TChangeForm cf;
        // The entry's four bytes little-endian are the form ID: its count is the top byte.
        f.FormIDArray.push_back({{low, 0x00, 0x00}, 0x02});
        // Taken after the push, so the number counts from one: the first entry of an empty array
        // would be 1, not 0. It is then stored in three bytes, high byte first, whose top two bits
        // hold the kind.
        const uint32_t entry = uint32_t(f.FormIDArray.size());
        cf.FormID = {uint8_t(entry >> 16), uint8_t(entry >> 8), uint8_t(entry)};
        cf.FormID[0] &= 0x3F; // kind 0: an index into the form ID array
        f.ChangeForms.push_back(cf);
    }
    // Runs once the plugin lists, form ID array and change forms are filled, so that what it
    // derives takes them all in.
    UpdateDerivedFields(f);

    // Gone.esp and Dropped.esl are left out on purpose, which makes them Missing, while Off.esp is
    // present but has no star, which makes it Inactive.
    const TPluginFiles files = FakeFiles({"Fallout4.esm", "DLCRobot.esm", "Fresh.esp",
                                          "Moved.esp", "Off.esp", "Tiny.esl", "Stays.esp"});
    const TLoadOrder order = BuildLoadOrder(
        ParsePluginsTxt("*Fresh.esp\n*Moved.esp\nOff.esp\n*Tiny.esl\n*Stays.esp\n"), {}, files);
    // Rows follow the save: its regular plugins, then its light ones, then loaded plugins the save
    // does not know. Fresh.esp loads at 02 and pushes Moved.esp from the save's 02 to 03, hence
    // its state.
    const TPluginReport report = ComparePlugins(f, order, files);
    struct TExpected
    {
        const char *name;
        TPluginState state;
        const char *slot; // "" for none
    };
    const TExpected expected[] = {
        {"Fallout4.esm", TPluginState::Active, "00"},
        {"DLCRobot.esm", TPluginState::Active, "01"},
        {"Moved.esp", TPluginState::Moved, "03"},
        {"Gone.esp", TPluginState::Missing, ""},
        {"Off.esp", TPluginState::Inactive, ""},
        // Fourth regular plugin in both: the save's index 05, the load order's 04.
        {"Stays.esp", TPluginState::Moved, "04"},
        {"Tiny.esl", TPluginState::Active, "FE:000"},
        {"Dropped.esl", TPluginState::Missing, ""},
        {"Fresh.esp", TPluginState::New, "02"},
    };
    // Must be an ASSERT, as the loop and the checks after it index Rows without testing its size.
    ASSERT_EQ(report.Rows.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        const TPluginRow &row = report.Rows[i];
        EXPECT_EQ(row.Name, expected[i].name);
        EXPECT_EQ(row.State, expected[i].state);
        EXPECT_EQ(row.Slot ? SlotText(*row.Slot) : std::string(), expected[i].slot);
    }
    EXPECT_EQ(report.Rows[2].Forms, 2u);
    EXPECT_EQ(report.Rows[0].Forms, FormsOfPlugin(f, "Fallout4.esm").size());
    EXPECT_FALSE(report.allLoaded());
    // These count the load order's slots, not the save's lists: Fallout4, DLCRobot, Fresh, Moved
    // and Stays make five, against six regular plugins in the save.
    EXPECT_EQ(report.RegularUsed, 5u);
    EXPECT_EQ(report.LightUsed, 1u);
    EXPECT_STREQ(PluginStateText(TPluginState::Moved), "moved");

    // Without a Data folder, a plugin listed nowhere is missing all the same.
    const TPluginReport unknown =
        ComparePlugins(f, BuildLoadOrder({}, {}, UnknownPluginFiles()), UnknownPluginFiles());
    // Row 4 is Off.esp. It was Inactive above because a line without a star named it; this empty
    // load order has no such line.
    EXPECT_EQ(unknown.Rows[4].State, TPluginState::Missing);
}

} // namespace
