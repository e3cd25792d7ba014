/*
 * Compares two saves and checks the lines that describe their differences, together with the
 * places in each save those lines point to. Small built saves give exact texts and byte sizes;
 * generated samples and a save from the game cover size, threads and resaving. The expected
 * behaviour is a comparison by content: how a form is compressed, and fields that a writer
 * recomputes, give no line. Forms pair by form ID and type, and in order of appearance where
 * several share both. Lines come in file order, and a stopped comparison returns the first part of
 * the full list.
 */
#include "model/insights/savediff.h"

#include "model/save/compression.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/save/payloads.h"
#include "model/text/vocabulary.h"
#include "model/save/workpool.h"
#include "../realsaves.h"
#include "testutil.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using Bytes = std::vector<uint8_t>;

const std::string kRealSave = realsaves::LaunchEraSample();

// Sets the worker count for a scope. The destructor hands back 0 even when an ASSERT leaves the
// test early, so the count does not carry over into later tests.
class Threads
{
public:
    explicit Threads(unsigned n) { SetWorkerThreads(n); }
    ~Threads() { SetWorkerThreads(0); }
};

using test::cat;
using test::statRecord;
using test::u32;

// Seven bytes: the three of the ID, then the float's four. The resize keeps the ID and makes room
// for the value.
Bytes variable(TFormID id, float value)
{
    Bytes b(id.begin(), id.end());
    b.resize(7);
    std::memcpy(b.data() + 3, &value, 4);
    return b;
}

// A 32-bit count comes before the records. The default of 9 is the value the cases below change to
// 10; category 0 reads as General and 2 as Combat.
Bytes statsPayload(uint32_t locksPicked = 9)
{
    return cat(
        {u32(2), statRecord("Days Passed", 0, 12), statRecord("Locks Picked", 2, locksPicked)});
}

// One byte of count: 2 << 2.
Bytes globalsPayload(float first = 1.5f)
{
    // One count byte and two variables of seven bytes make 15 bytes.
    return cat(
        {Bytes{2 << 2}, variable({0x00, 0x00, 0x3A}, first), variable({0x00, 0x0A, 0x01}, 20.0f)});
}

// The small save of the test helpers with the statistics and global variables where the
// program looks for them: entries 0 and 3 of global data table 1 (97 bytes in all).
TFOSFile listSave()
{
    TFOSFile f = test::tinySave();
    // The 97 bytes are four entry heads of eight bytes (32) and payloads of 41, 5, 4 and 15. The
    // sizes in the expected texts below rest on this sum, so changing a payload here changes them
    // too.
    f.GlobalDataTable1 = {{0, 0, TBytes(statsPayload())},
                          {1, 0, TBytes(test::pattern(5, 2))},
                          {2, 0, TBytes(test::pattern(4, 3))},
                          {3, 0, TBytes(globalsPayload())}};
    // Comes after the table is replaced, so that no size or count from the helper's own table is
    // left in the save.
    UpdateDerivedFields(f);
    return f;
}

// 1970-01-02 03:25:45.5 UTC in FILETIME ticks: not midnight in any time zone, so the text
// shows the time to the second.
constexpr uint64_t kSomeTime = 116444736000000000ull + 98745ull * 10'000'000 + 5'000'000;

std::array<uint8_t, 8> fileTime(uint64_t ticks)
{
    std::array<uint8_t, 8> t{};
    // Writes the lowest byte first: 0x0102 gives 02 01 and then six zeros.
    for (uint8_t &b : t) {
        b = uint8_t(ticks);
        ticks >>= 8;
    }
    return t;
}

// Reduces the differences to their lines, so a failed comparison prints readable texts.
std::vector<std::string> texts(const std::vector<TSaveDifference> &found)
{
    std::vector<std::string> out;
    for (const TSaveDifference &d : found)
        out.push_back(d.Text);
    return out;
}

// Uses EXPECT because a function that returns a value cannot use ASSERT. After a failed load the
// test goes on with whatever the save then holds.
TFOSFile loaded(const std::string &path)
{
    TFOSFile f;
    int io = -1;
    EXPECT_EQ(LoadFOSFile(f, path, {}, &io), 0) << IOResultText(io);
    return f;
}

// Compares at four points: the saved file against its two resaves, in both directions, and the
// sample in memory against its own file.
TEST(SaveDiff, ASaveAndItsResaveInAnyModeHaveNone)
{
    test::TempDir dir;
    TFOSFile sample = MakeSampleSave({.Forms = 1500, .Seed = 3});
    ASSERT_EQ(SaveFOSFile(sample, dir.file("a.fos")), 0);
    const TFOSFile a = loaded(dir.file("a.fos"));
    for (const TSaveMode mode : {TSaveMode::MaxCompress, TSaveMode::Uncompressed}) {
        // Loaded anew for each mode, so neither the earlier save nor this one can touch the model
        // that A is compared from.
        TFOSFile copy = loaded(dir.file("a.fos"));
        ASSERT_EQ(SaveFOSFileInMode(copy, dir.file("b.fos"), mode), 0);
        const TFOSFile b = loaded(dir.file("b.fos"));
        // The resave really stores the forms otherwise, or nothing was inflated.
        ASSERT_NE(test::readFile(dir.file("a.fos")), test::readFile(dir.file("b.fos")));
        // The result must not depend on how the work is split, so one and three threads have to
        // agree.
        for (const unsigned threads : {1u, 3u}) {
            Threads use(threads);
            // Starts as true, so that the false expected below proves CompareSaves wrote it.
            bool stopped = true;
            EXPECT_EQ(texts(CompareSaves(a, b, {}, &stopped)), std::vector<std::string>{})
                << int(mode) << " " << threads;
            EXPECT_FALSE(stopped);
            // Swapping the sides must not bring up a difference either.
            EXPECT_EQ(texts(CompareSaves(b, a)), std::vector<std::string>{});
        }
    }
    // The model a sample is made in has the same content as the file it writes.
    EXPECT_EQ(texts(CompareSaves(sample, a)), std::vector<std::string>{});
}

TEST(SaveDiff, ChangedStatisticIsTheOnlyLine)
{
    const TFOSFile a = MakeSampleSave({.Forms = 300, .Seed = 5});
    TFOSFile b = a;
    std::vector<TMiscStat> rows;
    ASSERT_EQ(ParseMiscStats(b.GlobalDataTable1[0].Data.span(), rows), TParseOutcome::Ok);
    // Row 5 is used below, so at least six rows must be there.
    ASSERT_GT(rows.size(), 5u);
    const TMiscStat &row = rows[5];
    const uint32_t now = row.Value + 1000;
    // Overwrites the four bytes of the value inside the payload. The parsed row keeps the old
    // value, which the expected text needs.
    std::memcpy(b.GlobalDataTable1[0].Data.edit().data() + row.ValueOffset, &now, 4);

    const std::vector<TSaveDifference> found = CompareSaves(a, b);
    // Exactly one line: a changed value is told by the statistic alone, without a line for the
    // whole table.
    ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(texts(found));
    EXPECT_EQ(found[0].Kind, TDiffKind::Statistic);
    EXPECT_EQ(found[0].Section, "Global data table 1");
    EXPECT_EQ(found[0].Text, "stat " + std::string(row.Name.Data()) + " (" +
                                 StatCategoryName(row.Category) +
                                 "): " + std::to_string(row.Value) + " -> " + std::to_string(now));
    // The index is the entry's place in global data table 1, and the row is the statistic's place
    // within that entry.
    EXPECT_EQ(found[0].IndexA, 0);
    EXPECT_EQ(found[0].IndexB, 0);
    EXPECT_EQ(found[0].RowA, 5);
    EXPECT_EQ(found[0].RowB, 5);
}

TEST(SaveDiff, DeletedFormIsOnlyInA)
{
    const TFOSFile a = MakeSampleSave({.Forms = 300, .Seed = 6});
    // A form whose form ID and type no other form shares, so that nothing else can pair.
    size_t gone = 150;
    // Only the low six bits of the type name the kind of form. The upper two are left out, as one
    // of the cases below changes bit 0x80 and expects no line.
    const auto sameKey = [&](size_t i, size_t j) {
        return a.ChangeForms[i].FormID == a.ChangeForms[j].FormID &&
               (a.ChangeForms[i].Type & 63) == (a.ChangeForms[j].Type & 63);
    };
    const auto unique = [&](size_t i) {
        for (size_t j = 0; j < a.ChangeForms.size(); ++j)
            if (j != i && sameKey(i, j))
                return false;
        return true;
    };
    // Moves on from form 150 to the first one whose key occurs once. With a shared key, a later
    // form could pair with the removed one's partner and the result would be another line.
    while (!unique(gone))
        ++gone;
    TFOSFile b = a;
    // The forms behind the gap move up by one place. They must still pair with their partners in
    // A, as pairing goes by key and not by position.
    b.ChangeForms.erase(b.ChangeForms.begin() + std::ptrdiff_t(gone));

    const std::vector<TSaveDifference> found = CompareSaves(a, b);
    ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(texts(found));
    EXPECT_EQ(found[0].Kind, TDiffKind::FormOnlyInA);
    EXPECT_EQ(found[0].Section, "Change forms");
    EXPECT_EQ(found[0].IndexA, int(gone));
    // -1 stands for no place in that save.
    EXPECT_EQ(found[0].IndexB, -1);
    const TChangeForm &cf = a.ChangeForms[gone];
    EXPECT_EQ(found[0].Text,
              "form only in A: " + FormIDToStr(cf.FormID) + " " + ChangeFormTypeName(cf.Type));
}

// The fields left out of a case stay at -1, which says that the line points to no entry or row.
struct Expected
{
    TDiffKind kind;
    std::string section;
    std::string text;
    int indexA = -1;
    int indexB = -1;
    int rowA = -1;
};

// Each case changes two equal saves and lists every line the comparison may give, in order. An
// empty list means that the change is not a difference.
TEST(SaveDiff, EachChangeGivesExactlyItsLines)
{
    using K = TDiffKind;
    // The twins share form ID and type and differ only in their data, so the order of appearance
    // alone decides which pairs with which.
    const TChangeForm twin1 = [] {
        TChangeForm cf = test::changeForm(2, {1, 2});
        cf.FormID = {0x00, 0x00, 0x20};
        return cf;
    }();
    TChangeForm twin2 = twin1;
    twin2.Data = TBytes(Bytes{3, 4});
    // Adds the twins behind the three forms the small save has, at places 3 and 4. The captures
    // are copies, so the lambda can be kept in the case table.
    const auto twins = [=](TFOSFile &f) {
        f.ChangeForms.push_back(twin1);
        f.ChangeForms.push_back(twin2);
    };
    const std::string twin = "00 00 20 PMIS";

    struct Case
    {
        const char *what;
        // Gets both saves, because some cases need A changed as well.
        std::function<void(TFOSFile &a, TFOSFile &b)> change;
        std::vector<Expected> lines;
    };
    const Case cases[] = {
        {"nothing", [](TFOSFile &, TFOSFile &) {}, {}},
        {"fields every writer recomputes",
         [](TFOSFile &, TFOSFile &b) {
             // Sizes, offsets, counts and the type's 0x80 bit follow from the rest of the content.
             // B carries wrong ones here and still counts as equal.
             b.HeaderSize = 1;
             b.PluginInfoSize = 2;
             b.FileLocationTable.ChangeFormsOffset = 3;
             b.FileLocationTable.GlobalDataTable1Count = 4;
             b.GlobalDataTable2[0].Length = 5;
             b.ChangeForms[0].Type |= 0x80;
             b.FormIDArrayCount = 6;
             b.Unknown3TableSize = 7;
         },
         {}},
        {"player name",
         [](TFOSFile &, TFOSFile &b) { b.Header.PlayerName = StrToWString("Nora"); },
         {{K::Summary, "Header", "summary Player name: \"Nate\" -> \"Nora\"", 2, 2}}},
        {"experience",
         [](TFOSFile &, TFOSFile &b) { b.Header.PlayerCurrentExperience = 11.25f; },
         {{K::Summary, "Header", "summary Experience: 10.5 -> 11.25", 8, 8}}},
        {"a file time the text cannot tell apart",
         [](TFOSFile &a, TFOSFile &b) {
             // The two times lie one tick, 100 nanoseconds, apart. Shown to the second both would
             // read the same, so the line must give the raw numbers.
             a.Header.FileTime = fileTime(kSomeTime);
             b.Header.FileTime = fileTime(kSomeTime + 1);
         },
         {{K::Summary, "Header",
           "summary File time: " + std::to_string(kSomeTime) + " -> " +
               std::to_string(kSomeTime + 1),
           10, 10}}},
        {"a screenshot pixel",
         [](TFOSFile &, TFOSFile &b) { b.Screenshot.edit()[3] ^= 1; },
         {{K::Section, "Screenshot", "section Screenshot: 8 -> 8 bytes"}}},
        {"form version, without light plugins on either side",
         [](TFOSFile &, TFOSFile &b) { b.FormVersion = 68; },
         {{K::Summary, "Form version", "summary Form version: 61 -> 68"}}},
        {"a plugin name",
         [](TFOSFile &, TFOSFile &b) { b.PluginInfo.Plugins[1] = StrToWString("Other.esm"); },
         {{K::Section, "Plugin info", "section Plugin info: 31 -> 29 bytes"}}},
        {"an unused word of the file location table",
         [](TFOSFile &, TFOSFile &b) { b.FileLocationTable.Unused[3] = 7; },
         {{K::Section, "File location table", "section File location table: 100 -> 100 bytes"}}},
        {"a statistic",
         [](TFOSFile &, TFOSFile &b) { b.GlobalDataTable1[0].Data = TBytes(statsPayload(10)); },
         {{K::Statistic, "Global data table 1", "stat Locks Picked (Combat): 9 -> 10", 0, 0, 1}}},
        {"a global variable",
         [](TFOSFile &, TFOSFile &b) { b.GlobalDataTable1[3].Data = TBytes(globalsPayload(2.5f)); },
         {{K::GlobalVariable, "Global data table 1", "global 00 00 3A: 1.5 -> 2.5", 3, 3, 0}}},
        {"a statistic and another entry of its table",
         [](TFOSFile &, TFOSFile &b) {
             // The changed byte in entry 2 has no line of its own kind, so the table gets a
             // section line as well. That line points to entry 0, the first one that differs.
             b.GlobalDataTable1[0].Data = TBytes(statsPayload(10));
             b.GlobalDataTable1[2].Data.edit()[0] ^= 1;
         },
         {{K::Section, "Global data table 1", "section Global data table 1: 97 -> 97 bytes", 0, 0},
          {K::Statistic, "Global data table 1", "stat Locks Picked (Combat): 9 -> 10", 0, 0, 1}}},
        {"a statistic added and one changed",
         [](TFOSFile &, TFOSFile &b) {
             // The new record takes ten bytes, three of them its name, so 97 becomes 107. The
             // added statistic shows only in the section line, while the changed one also gets its
             // own line.
             b.GlobalDataTable1[0].Data =
                 TBytes(cat({u32(3), statRecord("Days Passed", 0, 13),
                             statRecord("Locks Picked", 2, 9), statRecord("New", 0, 1)}));
         },
         {{K::Section, "Global data table 1", "section Global data table 1: 97 -> 107 bytes", 0, 0},
          {K::Statistic, "Global data table 1", "stat Days Passed (General): 12 -> 13", 0, 0, 0}}},
        {"a statistic renamed, its value and place kept",
         [](TFOSFile &, TFOSFile &b) {
             // The new name has the same length, so the size stays 97. A statistic is known by its
             // name, so this is no change of value and only the section line reports it.
             b.GlobalDataTable1[0].Data = TBytes(
                 cat({u32(2), statRecord("Days Pissed", 0, 12), statRecord("Locks Picked", 2, 9)}));
         },
         {{K::Section, "Global data table 1", "section Global data table 1: 97 -> 97 bytes", 0,
           0}}},
        {"the same variables under a wider count",
         [](TFOSFile &, TFOSFile &b) {
             // The low bits of the first byte give the width of the count: 9 and 0 are two bytes
             // that still hold 2. The variables are equal, so only the extra byte, 97 to 98, is
             // reported.
             b.GlobalDataTable1[3].Data =
                 TBytes(cat({Bytes{(2 << 2) | 1, 0}, variable({0x00, 0x00, 0x3A}, 1.5f),
                             variable({0x00, 0x0A, 0x01}, 20.0f)}));
         },
         {{K::Section, "Global data table 1", "section Global data table 1: 97 -> 98 bytes", 3,
           3}}},
        {"a global data table 2 entry removed",
         [](TFOSFile &, TFOSFile &b) { b.GlobalDataTable2.pop_back(); },
         {{K::Section, "Global data table 2", "section Global data table 2: 21 -> 11 bytes", 1,
           -1}}},
        {"a global data table 3 entry's type",
         [](TFOSFile &, TFOSFile &b) { b.GlobalDataTable3[1].Type = 1002; },
         {{K::Section, "Global data table 3", "section Global data table 3: 22 -> 22 bytes", 1,
           1}}},
        {"a form's flags",
         [](TFOSFile &, TFOSFile &b) { b.ChangeForms[0].ChangeFlags = 0x80000003u; },
         {{K::FormDiffers, "Change forms",
           "form differs: 00 00 14 REFR (flags 80000002 -> 80000003)", 0, 0}}},
        {"a form's version and data",
         [](TFOSFile &, TFOSFile &b) {
             // Two fields of one form change and share a single line.
             b.ChangeForms[2].Version = 62;
             b.ChangeForms[2].Data = TBytes(Bytes{1, 2, 3});
         },
         {{K::FormDiffers, "Change forms",
           "form differs: FF 00 01 QUST (version 61 -> 62, data 0 -> 3 bytes)", 2, 2}}},
        {"a compressed form that does not inflate",
         [](TFOSFile &, TFOSFile &b) {
             // Cuts the compressed data to ten bytes but keeps Length2. The size shown is
             // therefore still 600 on both sides, and the added words tell why the forms differ.
             TChangeForm &cf = b.ChangeForms[1];
             cf.Data = TBytes(cf.Data.data(), 10);
         },
         {{K::FormDiffers, "Change forms",
           "form differs: 01 C2 1C ACHR (data 600 -> 600 bytes, B's does not inflate)", 1, 1}}},
        {"a compressed form stored inflated",
         [](TFOSFile &, TFOSFile &b) {
             // Length2 of 0 marks data that is stored as it is. The content equals what A's form
             // inflates to, so no line is due.
             b.ChangeForms[1].Data = TBytes(test::compressible(600));
             b.ChangeForms[1].Length2 = 0;
         },
         {}},
        {"a compressed form stored inflated, one byte other",
         [](TFOSFile &, TFOSFile &b) {
             // Changes the last of the 600 bytes, so a comparison that ended early or looked only
             // at sizes would miss it.
             Bytes plain = test::compressible(600);
             plain[599] = 'b';
             b.ChangeForms[1].Data = TBytes(plain);
             b.ChangeForms[1].Length2 = 0;
         },
         {{K::FormDiffers, "Change forms", "form differs: 01 C2 1C ACHR (data 600 -> 600 bytes)",
           1, 1}}},
        {"a form added in B",
         [](TFOSFile &, TFOSFile &b) {
             // The small save has three forms, so the added one is at place 3 in B and has no
             // place in A.
             TChangeForm cf = test::changeForm(0, {1, 2});
             cf.FormID = {0x00, 0x00, 0x15};
             b.ChangeForms.push_back(cf);
         },
         {{K::FormOnlyInB, "Change forms", "form only in B: 00 00 15 REFR", -1, 3}}},
        {"a form's type: another form, listed after A's",
         [](TFOSFile &, TFOSFile &b) { b.ChangeForms[0].Type = 1; },
         {{K::FormOnlyInA, "Change forms", "form only in A: 00 00 14 REFR", 0, -1},
          {K::FormOnlyInB, "Change forms", "form only in B: 00 00 14 ACHR", -1, 0}}},
        {"twins, the second changed",
         [=](TFOSFile &a, TFOSFile &b) {
             // First pairs with first and second with second, so only the pair at place 4 differs.
             twins(a);
             twins(b);
             b.ChangeForms[4].Data = TBytes(Bytes{3, 4, 5});
         },
         {{K::FormDiffers, "Change forms", "form differs: " + twin + " (data 2 -> 3 bytes)", 4,
           4}}},
        {"twins, the first gone from B: the second pairs with the first",
         [=](TFOSFile &a, TFOSFile &b) {
             // B holds just the second twin, at place 3. It meets A's first twin, whose data is as
             // long but not equal, hence 2 -> 2 bytes; A's second twin at place 4 is left over.
             twins(a);
             b.ChangeForms.push_back(twin2);
         },
         {{K::FormDiffers, "Change forms", "form differs: " + twin + " (data 2 -> 2 bytes)", 3, 3},
          {K::FormOnlyInA, "Change forms", "form only in A: " + twin, 4, -1}}},
        {"the last three sections",
         [](TFOSFile &, TFOSFile &b) {
             // These sections are reported whole, without an entry's place. A changed count keeps
             // the array at 12 bytes, and one more worldspace takes four, from 12 to 16.
             b.FormIDArray[1].Count = 3;
             b.VisitedWorldspaces.push_back(5);
             b.Unknown3Table.Entries[1] = StrToWString("beta");
         },
         {{K::Section, "Form ID array", "section Form ID array: 12 -> 12 bytes"},
          {K::Section, "Visited worldspaces", "section Visited worldspaces: 12 -> 16 bytes"},
          {K::Section, "Unknown 3 table", "section Unknown 3 table: 17 -> 21 bytes"}}},
        {"file order",
         [](TFOSFile &, TFOSFile &b) {
             // The changes are made from the end of the file to its start, while the lines must
             // come out from start to end.
             b.Unknown3Table.Entries[0] = StrToWString("omega");
             b.GlobalDataTable3[0].Data.edit()[0] ^= 1;
             b.ChangeForms[0].ChangeFlags = 0;
             b.GlobalDataTable1[3].Data = TBytes(globalsPayload(2.5f));
             b.ProgramVersion = StrToWString("1.10.984.0");
             b.Header.PlayerLevel = 4;
         },
         {{K::Summary, "Header", "summary Player level: 3 -> 4", 3, 3},
          {K::Summary, "Program version",
           "summary Program version: \"1.10.163.0\" -> \"1.10.984.0\""},
          {K::GlobalVariable, "Global data table 1", "global 00 00 3A: 1.5 -> 2.5", 3, 3, 0},
          {K::FormDiffers, "Change forms",
           "form differs: 00 00 14 REFR (flags 80000002 -> 00000000)", 0, 0},
          {K::Section, "Global data table 3", "section Global data table 3: 22 -> 22 bytes", 0, 0},
          {K::Section, "Unknown 3 table", "section Unknown 3 table: 17 -> 17 bytes"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both saves are built anew, so one case's change cannot reach the next.
        TFOSFile a = listSave();
        TFOSFile b = listSave();
        c.change(a, b);
        const std::vector<TSaveDifference> found = CompareSaves(a, b);
        std::vector<std::string> want;
        for (const Expected &e : c.lines)
            want.push_back(e.text);
        // Stops the test when the texts differ. Past this point both lists are equally long, which
        // the indexing into c.lines below relies on.
        ASSERT_EQ(texts(found), want);
        for (size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE(found[i].Text);
            EXPECT_EQ(found[i].Kind, c.lines[i].kind);
            EXPECT_EQ(found[i].Section, c.lines[i].section);
            EXPECT_EQ(found[i].IndexA, c.lines[i].indexA);
            EXPECT_EQ(found[i].IndexB, c.lines[i].indexB);
            EXPECT_EQ(found[i].RowA, c.lines[i].rowA);
        }
    }
}

TEST(SaveDiff, StopsWhenAskedWithTheLinesFoundSoFar)
{
    const TFOSFile a = MakeSampleSave({.Forms = 2000, .Seed = 7});
    TFOSFile b = a;
    // Flipping one flag bit in each form gives one line per form, 2000 in all, so there is plenty
    // left when the comparison is stopped.
    for (TChangeForm &cf : b.ChangeForms)
        cf.ChangeFlags ^= 1;
    bool stopped = true;
    const std::vector<std::string> all = texts(CompareSaves(a, b, {}, &stopped));
    EXPECT_FALSE(stopped);
    ASSERT_EQ(all.size(), 2000u);

    int reports = 0;
    // Asks for the stop at the first position of 10 or more. The count of calls then shows that no
    // report came after the request.
    const TProgressEvent stopAt10 = [&](int position, bool &breakFlag) {
        ++reports;
        if (position >= 10)
            breakFlag = true;
    };
    const std::vector<std::string> some = texts(CompareSaves(a, b, stopAt10, &stopped));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(reports, 11); // 0, then 1 to 10
    ASSERT_GT(some.size(), 0u);
    // Some lines but not all of them: the stop has to fall inside the work, or the prefix check
    // below would prove little.
    ASSERT_LT(some.size(), all.size());
    // The lines found must be the first ones of the full list without gaps, even though the work
    // may be shared among threads.
    EXPECT_EQ(some,
              std::vector<std::string>(all.begin(), all.begin() + std::ptrdiff_t(some.size())));
}

// Repeats the resave check on forms the game compressed itself. The second load is there for the
// save, so that A stays as it was read.
TEST(SaveDiff, RealSaveAndItsMaxResaveHaveNone)
{
    if (!std::filesystem::exists(kRealSave))
        GTEST_SKIP() << realsaves::NotFound(kRealSave);
    const TFOSFile a = loaded(kRealSave);
    TFOSFile copy = loaded(kRealSave);
    test::TempDir dir;
    ASSERT_EQ(SaveFOSFileInMode(copy, dir.file("max.fos"), TSaveMode::MaxCompress), 0);
    const TFOSFile b = loaded(dir.file("max.fos"));
    EXPECT_EQ(texts(CompareSaves(a, b)), std::vector<std::string>{});
}

} // namespace
} // namespace quillmark
