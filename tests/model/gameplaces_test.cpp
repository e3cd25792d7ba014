/*
 * Lays out a Steam library, a game folder, plugin lists and saves in temporary folders, then
 * checks what the code under test finds, reads and reports about them. The helpers write raw files
 * and turn a load order into short strings, so a whole order is compared in one expectation. The
 * GamePlaces tests pass the places to search in a TGamePlaces, and ReadLoadOrder takes it from
 * there, with or without a chosen file. The later tests compare plugins with a sample save, and
 * survey a folder of good, cut and false saves with one and two worker threads. That thread count
 * outlives a single call, so the Survey fixture resets it after each test.
 */
#include "model/insights/gameplaces.h"
#include "model/insights/survey.h"

#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrussizes.h"
#include "model/save/fossample.h"
#include "model/save/platformfile.h"
#include "model/save/refid.h"
#include "model/save/workpool.h"
#include "model/text/csvfile.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace quillmark;
namespace fs = std::filesystem;

namespace {

// A path as Steam writes it into its key-value files: UTF-8, each backslash doubled.
std::string VdfPath(const fs::path &path)
{
    std::string text;
    for (const char c : FileNameOf(path)) {
        // The extra backslash goes in before the character itself: C:\Games comes out as
        // C:\\Games. A path with forward slashes passes through unchanged.
        if (c == '\\')
            text += '\\';
        text += c;
    }
    return text;
}

void WriteText(const fs::path &file, const std::string &text)
{
    // Makes the whole chain of missing folders, so callers can name a deep path at once. Folders
    // that already exist are no error.
    fs::create_directories(file.parent_path());
    test::writeFile(FileNameOf(file), std::vector<uint8_t>(text.begin(), text.end()));
}

// A plugin file: its TES4 record's type, size and flags, then nothing the reader looks at.
void WritePlugin(const fs::path &file, uint32_t flags = 0)
{
    std::string bytes = "TES4";
    // Two 32-bit words, lowest byte first: flags of 0x200 become the bytes 00 02 00 00. The shift
    // binds tighter than the mask, so each turn takes byte i of the word.
    for (const uint32_t word : {24u, flags})
        for (int i = 0; i < 4; ++i)
            bytes += char(word >> (8 * i) & 0xFF);
    bytes += std::string(24, '\0');
    WriteText(file, bytes);
}

// Joins each loaded plugin's name and slot, as in "Mod.esp@02" or "Small.esp@FE:001", with "-"
// where it has no slot. One vector comparison then checks names, order and slots together.
std::vector<std::string> LoadedNames(const TLoadOrder &order)
{
    std::vector<std::string> out;
    for (const TLoadOrder::TEntry &e : order.Loaded)
        out.push_back(e.Name + "@" + (e.Slot ? SlotText(*e.Slot) : std::string("-")));
    return out;
}

// The game installed in `library` with a few plugins, one of them flagged light, and a
// Creation Club list naming one plugin that is there and one that is not.
void InstallGame(const fs::path &library)
{
    const fs::path game = library / "steamapps/common/Fallout 4";
    for (const char *name : {"Fallout4.esm", "DLCRobot.esm", "Mod.esp", "ccPresent.esl"})
        WritePlugin(game / "Data" / name);
    // The name ends in .esp, so the flag alone can give this plugin a light slot. ccPresent.esl
    // above is the opposite case: no flag, but a light extension.
    WritePlugin(game / "Data/Small.esp", 0x200);
    WriteText(game / "Fallout4.ccc", "ccPresent.esl\r\nccAbsent.esl\r\n");
}

// A leading asterisk marks a plugin as active. Gone.esp has none and InstallGame writes no such
// file, so it must turn up among the inactive names and not in the loaded order.
const char kPluginsTxt[] =
    "# This file is used by Fallout4 to keep track of your downloaded content.\r\n"
    "*Mod.esp\r\n"
    "*Small.esp\r\n"
    "Gone.esp\r\n";

// The base game and the DLC load first although plugins.txt does not name them, then the Creation
// Club plugin that is present, then the active lines of plugins.txt. Light plugins count
// separately under FE, which is why Mod.esp gets 02 and not 03 after ccPresent.esl.
const std::vector<std::string> kInstalledOrder = {
    "Fallout4.esm@00", "DLCRobot.esm@01", "ccPresent.esl@FE:000", "Mod.esp@02", "Small.esp@FE:001"};

TEST(GamePlaces, FindsTheLoadOrderAndTheGameUnderProtonAndOnWindows)
{
    struct TCase
    {
        const char *name;
        bool windows;
    };
    // Windows is a plain field of TGamePlaces, so both layouts are tested on whatever system runs
    // the test.
    for (const TCase c : {TCase{"Proton", false}, TCase{"Windows", true}}) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the Windows case cannot find files left by the Proton
        // case.
        test::TempDir dir;
        const fs::path home = fs::path(dir.path()) / "home";
        TGamePlaces places;
        places.Home = home;
        places.Windows = c.windows;
        fs::path expectedTxt;
        if (c.windows) {
            places.LocalAppData = home / "AppData/Local";
            places.ProgramFilesX86 = fs::path(dir.path()) / "Program Files (x86)";
            // The game in a second library that Steam's own folder lists.
            const fs::path library = fs::path(dir.path()) / "D/SteamLibrary";
            WriteText(places.ProgramFilesX86 / "Steam/steamapps/libraryfolders.vdf",
                      "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + VdfPath(library) +
                          "\"\n\t}\n}\n");
            InstallGame(library);
            expectedTxt = places.LocalAppData / "Fallout4/plugins.txt";
        } else {
            // Steam's own folder, and the game and its prefix in another library.
            const fs::path library = fs::path(dir.path()) / "games";
            // The same key-value structure as in the other branch, but on one line with single
            // spaces, so the reader must not depend on line breaks or tabs.
            WriteText(home / ".local/share/Steam/steamapps/libraryfolders.vdf",
                      "\"libraryfolders\" { \"0\" { \"path\" \"" + VdfPath(library) + "\" } }");
            InstallGame(library);
            // canonical throws for a path that does not exist, so this must follow InstallGame,
            // which creates the library. Paths are compared by spelling, so a temporary folder
            // reached through a link has to be resolved here to match.
            expectedTxt = fs::canonical(library) /
                          "steamapps/compatdata/377160/pfx/drive_c/users/steamuser/AppData/"
                          "Local/Fallout4/plugins.txt";
        }
        WriteText(expectedTxt, kPluginsTxt);

        EXPECT_EQ(FindPluginsTxt(places), expectedTxt);
        const TLoadOrderSource source = ReadLoadOrder(places);
        ASSERT_TRUE(source.ok()) << source.Error;
        EXPECT_EQ(source.PluginsTxt, expectedTxt);
        EXPECT_TRUE(fs::is_directory(source.GameFolder / "Data"));
        EXPECT_EQ(LoadedNames(source.orderFor()), kInstalledOrder);
        EXPECT_EQ(source.orderFor().Inactive, std::vector<std::string>{"Gone.esp"});
        EXPECT_TRUE(source.Files.Known);
        // Checked together with Known above: the Data folder was looked at, so a plugin without a
        // file there is reported as absent.
        EXPECT_FALSE(source.Files.Exists("Gone.esp"));
    }
}

TEST(GamePlaces, AChosenFileOverridesAndFailuresAreNamed)
{
    test::TempDir dir;
    TGamePlaces places;
    places.Home = fs::path(dir.path()) / "empty-home";
    // The home folder exists but holds nothing, so the search fails for lack of Steam files and
    // not for lack of a home.
    fs::create_directories(places.Home);

    // Nothing found: the base game alone, and a reason to choose a file.
    const TLoadOrderSource none = ReadLoadOrder(places);
    EXPECT_FALSE(none.ok());
    EXPECT_TRUE(none.PluginsTxt.empty());
    EXPECT_EQ(LoadedNames(none.orderFor()), std::vector<std::string>{"Fallout4.esm@00"});

    // A chosen file is read as it is; without a Data folder every listed file counts as there.
    const fs::path chosen = fs::path(dir.path()) / "my order.txt";
    WriteText(chosen, "*A.esp\n*B.esl\n");
    const TLoadOrderSource read = ReadLoadOrder(places, chosen);
    ASSERT_TRUE(read.ok()) << read.Error;
    EXPECT_EQ(read.PluginsTxt, chosen);
    EXPECT_FALSE(read.Files.Known);
    // The base game is put in front although the chosen file does not list it, which moves A.esp
    // to 01. B.esl is light by its extension, as there is no plugin file whose flags could be
    // read.
    EXPECT_EQ(LoadedNames(read.orderFor()),
              (std::vector<std::string>{"Fallout4.esm@00", "A.esp@01", "B.esl@FE:000"}));

    // A chosen file that cannot be read: the error names it.
    const fs::path missing = fs::path(dir.path()) / "nowhere.txt";
    const TLoadOrderSource failed = ReadLoadOrder(places, missing);
    EXPECT_FALSE(failed.ok());
    EXPECT_NE(failed.Error.find(FileNameOf(missing)), std::string::npos) << failed.Error;
}

// Covers both sides of the check: two files that must be refused with the exact message, and two
// unusual ones that must still be read.
TEST(GamePlaces, AFileThatIsNoLoadOrderIsRefusedByName)
{
    test::TempDir dir;
    TGamePlaces places;
    places.Home = fs::path(dir.path()) / "empty-home";
    fs::create_directories(places.Home);
    const struct
    {
        const char *name;
        // A std::string because the first case contains NUL bytes. Its explicit length of 16 keeps
        // the text from ending at the first of them.
        std::string text;
        std::string error; // follows the file's name; empty when it reads
        // Zero lines does not by itself mean an error: fresh.txt has just a comment and is
        // accepted, while settings.ini has text that names no plugin and is refused.
        size_t lines;
    } cases[] = {
        {"binary.bin", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         " is not a load order: it holds NUL bytes, which no text file does.", 0},
        {"settings.ini", "[Display]\r\niSize W=1920\r\n",
         " is not a load order: none of its lines names a plugin (.esp, .esm or .esl).", 0},
        {"old-mac.txt", "*A.esp\r*B.esp\rC.esp\r", "", 3},
        {"fresh.txt",
         "# This file is used by Fallout4 to keep track of your downloaded content.\r\n", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = fs::path(dir.path()) / c.name;
        WriteText(file, c.text);
        const TLoadOrderSource source = ReadLoadOrder(places, file);
        EXPECT_EQ(source.Error, c.error.empty() ? "" : FileNameOf(file) + c.error);
        EXPECT_EQ(source.Lines.size(), c.lines);
        // Matters for old-mac.txt, where a lone carriage return ends a line: it must split the
        // text into three names and not stay inside them.
        for (const TLoadOrderLine &line : source.Lines)
            EXPECT_EQ(line.Name.find('\r'), std::string::npos) << line.Name;
    }
}

TEST(PluginReportCsv, CountsScriptInstancesByPluginAndQuotesNames)
{
    TFOSFile f = MakeSampleSave({.Forms = 400});
    // The comma and the quotes force the CSV writer to quote this name. The rename comes before
    // UpdateDerivedFields so that the derived values match the new name.
    f.PluginInfo.Plugins[1] = wstring("Odd, \"named\".esp");
    UpdateDerivedFields(f);
    const TGlobalData *entry = FindPapyrusEntry(f);
    ASSERT_NE(entry, nullptr);
    const TPapyrusRead read = ReadPapyrus(entry->Data.span(), f.FormVersion);
    ASSERT_TRUE(read.Understood) << read.Reason;

    // Built from no lines and no known files, the order holds just the base game. That is why row
    // 0 below is active and the renamed plugin is missing.
    const TLoadOrder order = BuildLoadOrder({}, {}, UnknownPluginFiles());
    const TPluginReport report = ComparePlugins(f, order, UnknownPluginFiles(), &read.Index);
    // Each plugin's instances as the script-data sizes by plugin count them.
    std::map<std::string, uint64_t> byPlugin;
    for (const TPapyrusSizeRow &row :
         PapyrusSizes(f, entry->Data.span(), read.Index, TPapyrusGroup::Plugin))
        byPlugin[row.Name] = row.Instances;
    uint64_t counted = 0;
    for (const TPluginRow &row : report.Rows) {
        if (!row.InSave)
            continue;
        ASSERT_TRUE(row.ScriptInstances.has_value()) << row.Name;
        // A plugin without script instances may have no size row. Looking it up in the map then
        // gives 0, which is the count expected of the report.
        EXPECT_EQ(*row.ScriptInstances, byPlugin[row.Name]) << row.Name;
        counted += *row.ScriptInstances;
    }
    // Without this, the loop above would also pass if both sides counted nothing.
    EXPECT_GT(counted, 0u);

    const TSizeCsv csv = PluginReportCsv(report, ",");
    EXPECT_EQ(csv.Header, "Index,Plugin,Change forms,Script instances,State,Load index");
    ASSERT_GE(csv.Rows.size(), 2u);
    EXPECT_EQ(csv.Rows[0], "00,Fallout4.esm," + std::to_string(report.Rows[0].Forms) + "," +
                               std::to_string(*report.Rows[0].ScriptInstances) + ",active,00");
    // rfind with position 0 tests for a prefix. The name is wrapped in quotes because of its
    // comma, and each quote inside it is doubled.
    EXPECT_EQ(csv.Rows[1].rfind("01,\"Odd, \"\"named\"\".esp\",", 0), 0u) << csv.Rows[1];
    EXPECT_NE(csv.Rows[1].find(",missing,"), std::string::npos);

    // Without the script data the field stays empty rather than saying none.
    const TSizeCsv unread = PluginReportCsv(ComparePlugins(f, order, UnknownPluginFiles()), ";");
    EXPECT_EQ(unread.Rows[0],
              "00;Fallout4.esm;" + std::to_string(report.Rows[0].Forms) + ";;active;00");
    EXPECT_EQ(SlotUsageLines(report),
              (std::vector<std::string>{"Regular slots: 1 of 254", "Light slots: 0 of 4096"}));
}

// Fills a folder with one sound save, one cut in half, one text file named as a save, and entries
// that must not be listed. The prefixes a, b and c fix the sorted order, so the tests can use rows
// 0, 1 and 2 by position.
class Survey : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sample = MakeSampleSave({.Forms = 300});
        const std::vector<uint8_t> bytes = test::saveBytes(sample);
        test::writeFile(dir.file("b-good.fos"), bytes);
        // Cut inside the change forms: a damaged file.
        test::writeFile(dir.file("c-cut.FOS"),
                        std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
        // A file named as a save that is none, and files that are not looked at.
        WriteText(dir.file("a-notes.fos"), "These are my notes.\n");
        WriteText(dir.file("readme.txt"), "not a save");
        // A folder whose name ends like a save's, with a sound save inside: the listing must
        // neither take the folder for a file nor descend into it.
        fs::create_directories(dir.file("sub.fos"));
        test::writeFile(dir.file("sub.fos/inner.fos"), bytes);
    }
    // Runs even when a test stops at a failed ASSERT, so a thread count set there does not reach
    // later tests.
    void TearDown() override { SetWorkerThreads(0); }

    test::TempDir dir;
    TFOSFile sample;
};

TEST_F(Survey, GivesEveryFileARowAndSaysWhyOneCouldNotBeRead)
{
    const std::vector<fs::path> saves = SaveFilesIn(dir.path());
    // An ASSERT, since the lines below index into the list. Three entries also prove that
    // readme.txt and sub.fos were left out, and c-cut.FOS that the extension's case does not
    // matter.
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(saves[0].filename(), "a-notes.fos");
    EXPECT_EQ(saves[2].filename(), "c-cut.FOS");

    // No Data folder: the masters the save uses are presumed installed, and only they and
    // the base game load.
    TLoadOrderSource loadOrder;
    loadOrder.Lines = ParsePluginsTxt("*Mod.esp\n");
    // The same expectations hold for both counts, so rows must come back in the order of the
    // input, whichever worker finishes first.
    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        SetWorkerThreads(threads);
        std::vector<int> progress;
        // Starts as the opposite of the expected value, so the check below fails unless
        // SurveySaves writes it.
        bool stopped = true;
        const std::vector<TSurveyRow> rows = SurveySaves(
            saves, &loadOrder, [&](int p, bool &) { progress.push_back(p); }, &stopped);
        EXPECT_FALSE(stopped);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(progress.front(), 0);
        EXPECT_EQ(progress.back(), 100);

        EXPECT_NE(rows[0].Error.find("not a Fallout 4 save"), std::string::npos) << rows[0].Error;
        EXPECT_NE(rows[2].Error.find("c-cut.FOS"), std::string::npos) << rows[2].Error;

        const TSurveyRow &good = rows[1];
        EXPECT_TRUE(good.Error.empty()) << good.Error;
        EXPECT_EQ(good.Character, sample.Header.PlayerName.Data());
        EXPECT_EQ(good.Level, sample.Header.PlayerLevel);
        EXPECT_EQ(good.FileSize, fs::file_size(saves[1]));
        EXPECT_EQ(good.ChangeForms, 300u);
        // Counts the created forms independently, by resolving the owner of each change form in
        // the model the file was written from.
        const auto created = size_t(std::count_if(
            sample.ChangeForms.begin(), sample.ChangeForms.end(), [&](const TChangeForm &cf) {
                return ResolveChangeForm(sample, cf).Owner.Kind == TOwnerKind::Created;
            }));
        // Makes sure the sample has created forms at all, as comparing 0 with 0 would prove
        // little.
        EXPECT_GT(created, 0u);
        EXPECT_EQ(good.CreatedForms, created);
        EXPECT_EQ(good.ScriptInstances, SampleScripts({.Forms = 300}));
        const size_t plugins =
            sample.PluginInfo.Plugins.size() + sample.PluginInfo.LightPlugins.size();
        EXPECT_EQ(good.Plugins, plugins);
        EXPECT_EQ(good.MissingPlugins, plugins - 7);
        EXPECT_FALSE(good.LargestPlugin.empty());

        // The header has 14 columns, so each row needs 13 separators. In the failed row, five
        // commas lead from the name to the size and eight more from there to the error, which
        // comes last.
        const TSizeCsv csv = SurveyCsv(rows, ",");
        EXPECT_EQ(csv.Header, "File,Character,Level,Location,Game date,File size,Change forms,"
                              "Created forms,Script instances,Plugins,Missing plugins,Largest "
                              "plugin,Largest plugin bytes,Error");
        // A file that did not read has its name, its size and the reason, nothing else.
        EXPECT_EQ(csv.Rows[2].rfind(
                      "c-cut.FOS,,,,," + std::to_string(fs::file_size(saves[2])) + ",,,,,,,,", 0),
                  0u)
            << csv.Rows[2];
    }
}

TEST_F(Survey, ABreakStopsBeforeTheSavesNotBegun)
{
    std::vector<fs::path> saves;
    // The same sound save forty times: far more work than two workers can have begun when the
    // break arrives.
    for (int i = 0; i < 40; ++i)
        saves.push_back(dir.file("b-good.fos"));
    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        SetWorkerThreads(threads);
        bool stopped = false;
        // A break at the first report: each worker ends the save it may have begun.
        const std::vector<TSurveyRow> rows = SurveySaves(
            saves, nullptr, [](int, bool &stop) { stop = true; }, &stopped);
        EXPECT_TRUE(stopped);
        // With one thread the first report comes before any save is begun, so no row may come
        // back. With two, each worker may finish one save, which allows up to 2 rows.
        EXPECT_LE(rows.size(), threads == 1 ? 0u : threads);
        for (const TSurveyRow &row : rows) {
            // A row returned after a break must still be a complete one: a save that was begun is
            // read to its end, not left half filled.
            EXPECT_EQ(row.ChangeForms, 300u);
            EXPECT_FALSE(row.MissingPlugins.has_value()); // no load order, nothing said
        }
    }
}

} // namespace
