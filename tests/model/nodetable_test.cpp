/*
 * Checks the table that describes a save as a tree, where a TNodePath of up to three positions
 * names a node. ChildCount, NodeExists and NodeInfo take the save and a path and give the number
 * of children, whether the node is there, and its caption, kind, size and a pointer to the value
 * inside the save. Some tests compare chosen paths with fixed tables, others walk the tree from
 * the root and count what they meet. Most use MismatchedSave, whose stored counts are wrong on
 * purpose, so answers must come from the lists. The last tests cover the rules that pick lists for
 * display and for editing.
 */
#include "model/save/fossample.h"
#include "model/structure/nodetable.h"
#include "model/text/vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// Lets the tables below write a path as plain positions, the section first: P({11, 5, cfData}) is
// the data of the sixth change form.
const auto P = TNodePath::of;

// Gives text such as "level 2 {7,1}" for failure messages. It must cope with the broken paths
// tested below: the loop stops after three positions however deep the level claims to be, and a
// negative level prints empty braces.
std::string PathText(const TNodePath &p)
{
    // Appended, not "literal" + std::string: GCC 12 misreads that insert as an overlapping
    // copy (-Wrestrict) in optimised builds.
    std::string s = "level ";
    s.append(std::to_string(p.level)).append(" {");
    for (int i = 0; i < p.level && i < 3; ++i)
        s.append(i ? "," : "").append(std::to_string(p.pos[size_t(i)]));
    return s.append("}");
}

// A sample whose stored sizes and counts disagree with the lists and byte arrays they
// describe, so that anything read from the stored fields instead of the lists shows.
TFOSFile MismatchedSave(uint8_t formVersion = 68)
{
    // Keeps the sample's real lists, so the tests can ask them for the right sizes while the
    // fields changed below say something else.
    TFOSFile f = MakeSampleSave({20, 7, formVersion});
    f.Screenshot = TBytes(std::vector<uint8_t>(12));
    f.PluginInfo.Count = 200;
    f.PluginInfo.LightCount = 0;
    f.FileLocationTable.ChangeFormCount = 3;
    f.FileLocationTable.GlobalDataTable1Count = 0;
    f.FormIDArrayCount = 1000;
    f.VisitedWorldspaceCount = 99;
    f.Unknown3Table.Count = 0;
    // The payload is 5 bytes long while its Length says 999; the node must report 5.
    f.GlobalDataTable2.at(1).Data = TBytes(std::vector<uint8_t>(5));
    f.GlobalDataTable2.at(1).Length = 999;
    // The data node must report 9, the real length, as its size, and 40, the stored Length2, as
    // its unpacked size. The 3 in Length1 must show up in neither.
    f.ChangeForms.at(5).Data = TBytes(std::vector<uint8_t>(9));
    f.ChangeForms.at(5).Length1 = 3;
    f.ChangeForms.at(5).Length2 = 40;
    return f;
}

// The answer for a path without a node, and also for the root: a plain label with no text, value
// or size.
void ExpectEmpty(const TNodeInfo &info)
{
    EXPECT_EQ(info.Caption, "");
    EXPECT_EQ(info.Kind, nkLabel);
    EXPECT_FALSE(info.hasData());
    EXPECT_EQ(info.Size, 0);
    EXPECT_EQ(info.UnpackedSize, 0);
}

TEST(NodeTable, SectionsInFileOrder)
{
    struct Case
    {
        const char *caption;
        TNodeKind kind;
    };
    // The index of a row is the section number that starts each path in these tests: "Change
    // forms" is row 11, so its nodes begin with 11. It lies between global data tables 2 and 3,
    // which is why the three tables are 9, 10 and 12. A caption ending in a colon and a space
    // leaves the value to the node's data; only the magic is written out here.
    const Case sections[] = {
        {"Magic: FO4_SAVEGAME", nkReadOnly},
        {"Header size: ", nkCalculated},
        {"Header", nkLabel},
        {"Screenshot data", nkScreenshot},
        {"Form version: ", nkInteger},
        {"Program version: ", nkString},
        {"Plugin info size: ", nkCalculated},
        {"Plugin info", nkLabel},
        {"File location table", nkLabel},
        {"Global data table 1", nkLabel},
        {"Global data table 2", nkLabel},
        {"Change forms", nkLabel},
        {"Global data table 3", nkLabel},
        {"Form ID array count: ", nkCalculated},
        {"Form ID array", nkLabel},
        {"Visited Worldspace Array Count: ", nkCalculated},
        {"Visited Worldspace Array", nkLabel},
        {"Unknown 3 table size: ", nkCalculated},
        {"Unknown 3 table", nkLabel},
    };
    // Ties the table to the section count at compile time, so a new section cannot be added
    // without a row here, and the loop below stays within the array.
    static_assert(std::size(sections) == kSectionCount);
    TFOSFile f = MismatchedSave();
    ASSERT_EQ(ChildCount(f, TNodePath::root()), kSectionCount);
    for (int pos = 0; pos < kSectionCount; ++pos) {
        SCOPED_TRACE(pos);
        const TNodeInfo info = NodeInfo(f, P({pos}));
        EXPECT_EQ(info.Caption, sections[pos].caption);
        EXPECT_EQ(info.Kind, sections[pos].kind);
    }
}

TEST(NodeTable, ValuesPointIntoTheModelWithTheirWidths)
{
    struct Case
    {
        TNodePath path;
        TNodeKind kind;
        // Takes the save as an argument because the table is built before the save exists; the
        // pointer it returns then leads into the very save that NodeInfo was given.
        std::function<TNodeData(TFOSFile &)> data; // none: the node has no value
        // The width in bytes for numbers and the real length for byte arrays. Strings and whole
        // entries have a value but size 0.
        int32_t size;
        int32_t unpacked = 0;
    };
    using F = TFOSFile &;
    // Header position 12 is read-only and still has a value, unlike position 10, whose text is all
    // in its caption. The size for global data table 3 is taken from a second MismatchedSave,
    // which relies on the sample coming out the same each time.
    const Case cases[] = {
        {P({0}), nkReadOnly, nullptr, 0},
        {P({1}), nkCalculated, [](F f) { return &f.HeaderSize; }, 4},
        {P({2}), nkLabel, nullptr, 0},
        {P({3}), nkScreenshot, [](F f) { return &f.Screenshot; }, 12},
        {P({4}), nkInteger, [](F f) { return &f.FormVersion; }, 1},
        {P({5}), nkString, [](F f) { return &f.ProgramVersion; }, 0},
        {P({2, 0}), nkInteger, [](F f) { return &f.Header.Version; }, 4},
        {P({2, 7}), nkInteger, [](F f) { return &f.Header.PlayerSex; }, 2},
        {P({2, 9}), nkFloat, [](F f) { return &f.Header.PlayerLevelUpExperience; }, 4},
        {P({2, 10}), nkReadOnly, nullptr, 0},
        {P({2, 12}), nkReadOnly, [](F f) { return &f.Header.ShotHeight; }, 4},
        {P({7, 0}), nkCalculated, [](F f) { return &f.PluginInfo.Count; }, 1},
        {P({7, 1}), nkLabel, nullptr, 0},
        {P({7, 2, 1}), nkString, [](F f) { return &f.PluginInfo.LightPlugins[1]; }, 0},
        {P({8, 4}), nkCalculated, [](F f) { return &f.FileLocationTable.ChangeFormsOffset; }, 4},
        {P({8, 10}), nkLabel, nullptr, 0},
        {P({8, 10, 14}), nkInteger, [](F f) { return &f.FileLocationTable.Unused[14]; }, 4},
        {P({9, 2}), nkEntry, [](F f) { return &f.GlobalDataTable1[2]; }, 0},
        {P({9, 2, gdType}), nkLabel, nullptr, 0},
        {P({10, 1, gdLength}), nkCalculated, [](F f) { return &f.GlobalDataTable2[1].Length; }, 4},
        {P({10, 1, gdData}), nkRawData, [](F f) { return &f.GlobalDataTable2[1].Data; }, 5},
        {P({12, 0, gdData}), nkRawData, [](F f) { return &f.GlobalDataTable3[0].Data; },
         int32_t(MismatchedSave().GlobalDataTable3[0].Data.size())},
        {P({11, 5}), nkEntry, [](F f) { return &f.ChangeForms[5]; }, 0},
        {P({11, 5, cfFormID}), nkLabel, nullptr, 0},
        {P({11, 5, cfChangeFlags}), nkFlags, [](F f) { return &f.ChangeForms[5].ChangeFlags; }, 4},
        {P({11, 5, cfType}), nkLabel, nullptr, 0},
        {P({11, 5, cfVersion}), nkInteger, [](F f) { return &f.ChangeForms[5].Version; }, 1},
        {P({11, 5, cfLength2}), nkCalculated, [](F f) { return &f.ChangeForms[5].Length2; }, 4},
        {P({11, 5, cfData}), nkFormData, [](F f) { return &f.ChangeForms[5].Data; }, 9, 40},
        {P({14, 1}), nkEntry, [](F f) { return &f.FormIDArray[1]; }, 0},
        {P({14, 1, 0}), nkLabel, nullptr, 0},
        {P({14, 1, 1}), nkInteger, [](F f) { return &f.FormIDArray[1].Count; }, 1},
        {P({15}), nkCalculated, [](F f) { return &f.VisitedWorldspaceCount; }, 4},
        {P({16, 2}), nkHexInteger, [](F f) { return &f.VisitedWorldspaces[2]; }, 4},
        {P({17}), nkCalculated, [](F f) { return &f.Unknown3TableSize; }, 4},
        {P({18, 0}), nkCalculated, [](F f) { return &f.Unknown3Table.Count; }, 4},
        {P({18, 1, 3}), nkString, [](F f) { return &f.Unknown3Table.Entries[3]; }, 0},
    };
    TFOSFile f = MismatchedSave();
    for (const Case &c : cases) {
        SCOPED_TRACE(PathText(c.path));
        const TNodeInfo info = NodeInfo(f, c.path);
        EXPECT_EQ(info.Kind, c.kind);
        // Compares pointers, not contents, so a node that handed out a copy or a neighbouring
        // field with an equal value would fail.
        if (c.data)
            EXPECT_TRUE(info.Data == c.data(f));
        else
            EXPECT_FALSE(info.hasData());
        EXPECT_EQ(info.Size, c.size);
        EXPECT_EQ(info.UnpackedSize, c.unpacked);
    }
}

TEST(NodeTable, ChildCountsFollowListsNotStoredCounts)
{
    TFOSFile f = MismatchedSave();
    // Casts to int because ChildCount returns int, while the lists give an unsigned size.
    const auto size = [](const auto &list) { return int(list.size()); };
    struct Case
    {
        TNodePath path;
        int children;
    };
    // Covers sections with a fixed number of children, such as the 13 header fields, sections that
    // follow a list, and leaves, which must give 0.
    const Case cases[] = {
        {P({0}), 0},
        {P({2}), 13},
        {P({7}), 3},
        {P({7, 0}), 0},
        {P({7, 1}), size(f.PluginInfo.Plugins)},
        {P({7, 2}), size(f.PluginInfo.LightPlugins)},
        {P({8}), 11},
        {P({8, 9}), 0},
        {P({8, 10}), 15},
        {P({9}), size(f.GlobalDataTable1)},
        {P({10}), size(f.GlobalDataTable2)},
        {P({11}), size(f.ChangeForms)},
        {P({11, 0}), kChangeFormChildren},
        {P({12}), size(f.GlobalDataTable3)},
        {P({12, 0}), kGlobalDataChildren},
        {P({14}), size(f.FormIDArray)},
        {P({14, 0}), 2},
        {P({16}), size(f.VisitedWorldspaces)},
        {P({16, 0}), 0},
        {P({18}), 2},
        {P({18, 0}), 0},
        {P({18, 1}), size(f.Unknown3Table.Entries)},
    };
    // Guards the test itself: if a stored count happened to equal its list's size, the cases below
    // could not tell which of the two was read.
    ASSERT_NE(f.PluginInfo.Count, f.PluginInfo.Plugins.size());
    ASSERT_NE(f.FormIDArrayCount, f.FormIDArray.size());
    for (const Case &c : cases) {
        SCOPED_TRACE(PathText(c.path));
        EXPECT_EQ(ChildCount(f, c.path), c.children);
    }

    // Nothing is remembered between calls: a grown list shows its new element at once.
    f.ChangeForms.push_back(f.ChangeForms[0]);
    const int last = size(f.ChangeForms) - 1;
    EXPECT_EQ(ChildCount(f, P({11})), last + 1);
    // Captions count from one while positions count from zero: position 20 must start with "21 [".
    // Comparing four characters works only while the number has two digits, so the sample needs 9
    // to 98 change forms before the push.
    EXPECT_EQ(NodeInfo(f, P({11, last})).Caption.substr(0, 4), std::to_string(last + 1) + " [");
    f.Unknown3Table.Entries.clear();
    EXPECT_EQ(ChildCount(f, P({18, 1})), 0);
    EXPECT_FALSE(NodeExists(f, P({18, 1, 0})));
}

TEST(NodeTable, LightPluginsOnlyFromFormVersion68)
{
    // 67 and 68 are the two sides of the limit; 61 and 69 show that the rule is a threshold and
    // not a match on one version.
    for (const uint8_t version : {uint8_t(61), uint8_t(67), uint8_t(68), uint8_t(69)}) {
        SCOPED_TRACE(int(version));
        // Built as version 68 so that the sample has light plugin names, which the lines below
        // then hide or show by changing the version alone.
        TFOSFile f = MakeSampleSave({4, 3, 68});
        ASSERT_FALSE(f.PluginInfo.LightPlugins.empty());
        f.FormVersion = version; // the names stay in the list; the layout decides
        const bool light = version >= 68;
        // Before version 68 only the plugin count and the plugin list remain. Everything under
        // position 2 must vanish in step: the node, its children, its caption and its data.
        EXPECT_EQ(ChildCount(f, P({7})), light ? 3 : 2);
        EXPECT_EQ(NodeExists(f, P({7, 2})), light);
        EXPECT_EQ(NodeExists(f, P({7, 2, 0})), light);
        EXPECT_EQ(NodeInfo(f, P({7, 2})).Caption, light ? "light plugins" : "");
        EXPECT_EQ(ChildCount(f, P({7, 2})), light ? int(f.PluginInfo.LightPlugins.size()) : 0);
        EXPECT_EQ(NodeInfo(f, P({7, 2, 0})).hasData(), light);
    }
}

TEST(NodeTable, PathsThatDoNotExistGiveNothing)
{
    TFOSFile f = MismatchedSave(61);
    // With no elements even position 0 is past the end, which the path P({16, 0}) below depends
    // on.
    f.VisitedWorldspaces.clear();
    const auto end = [](const auto &list) { return int(list.size()); };
    // One step below the third and deepest level, which no list of positions in the table could
    // express as clearly.
    TNodePath tooDeep = P({11, 0, cfData}).child(0);
    TNodePath negativeLevel;
    // Set by hand, because a path made from a list of positions has a level that matches the list.
    negativeLevel.level = -1;
    // Mixes one past the end, negative positions, children of leaves, and paths whose last
    // position would be valid but whose parent is missing, such as cfData of a change form past
    // the end. Checking only the last position would let those through.
    const TNodePath missing[] = {
        P({-1}),
        P({kSectionCount}),
        P({0, 0}),
        P({2, -1}),
        P({2, 13}),
        P({7, 2}), // no light plugins before form version 68
        P({7, 2, 0}),
        P({7, 0, 0}),
        P({7, 1, end(f.PluginInfo.Plugins)}),
        P({7, 1, -1}),
        P({8, 11}),
        P({8, 9, 0}),
        P({8, 10, 15}),
        P({9, end(f.GlobalDataTable1)}),
        P({10, 0, kGlobalDataChildren}),
        P({11, end(f.ChangeForms)}),
        P({11, end(f.ChangeForms), cfData}),
        P({11, 0, kChangeFormChildren}),
        P({11, -1, 0}),
        P({12, end(f.GlobalDataTable3), gdData}),
        P({13, 0}),
        P({14, end(f.FormIDArray)}),
        P({14, 0, 2}),
        P({16, 0}), // the list is empty
        P({18, 2}),
        P({18, 0, 0}),
        P({18, 1, end(f.Unknown3Table.Entries)}),
        P({-5, 0, 0}),
        tooDeep,
        negativeLevel,
    };
    // The three functions must agree on each path, so that a caller may ask any one of them first.
    for (const TNodePath &path : missing) {
        SCOPED_TRACE(PathText(path));
        EXPECT_FALSE(NodeExists(f, path));
        EXPECT_EQ(ChildCount(f, path), 0);
        ExpectEmpty(NodeInfo(f, path));
    }

    // The root is the one node here that exists and still has empty info.
    EXPECT_TRUE(NodeExists(f, TNodePath::root()));
    ExpectEmpty(NodeInfo(f, TNodePath::root())); // the file name is the window's
}

TEST(NodeTable, EveryReachableNodeIsComplete)
{
    TFOSFile f = MismatchedSave();
    const auto isScalar = [](TNodeKind k) {
        return k == nkInteger || k == nkHexInteger || k == nkCalculated || k == nkFlags;
    };
    int nodes = 0;
    // A std::function because the lambda calls itself. A failing ASSERT inside leaves only the
    // current call, so the walk goes on in the branches above it.
    std::function<void(const TNodePath &)> walk = [&](const TNodePath &path) {
        const int children = ChildCount(f, path);
        for (int pos = 0; pos < children; ++pos) {
            const TNodePath p = path.child(pos);
            SCOPED_TRACE(PathText(p));
            ++nodes;
            ASSERT_TRUE(NodeExists(f, p));
            const TNodeInfo info = NodeInfo(f, p);
            EXPECT_FALSE(info.Caption.empty());
            EXPECT_NE(int(info.Kind), 7);
            EXPECT_LE(int(info.Kind), int(nkFlags));
            // Only the magic and the file time carry their whole text in a read-only caption.
            const bool valueless = info.Kind == nkLabel ||
                                   (info.Kind == nkReadOnly && (p == P({0}) || p == P({2, 10})));
            // Checked both ways: a node with a value must give a pointer, and a label or either of
            // the two text-only nodes must not.
            EXPECT_EQ(info.hasData(), !valueless);
            if (isScalar(info.Kind)) {
                EXPECT_TRUE(info.Size == 1 || info.Size == 2 || info.Size == 4) << info.Size;
            }
            // An entry stands for a whole record, so it must open into fields.
            if (info.Kind == nkEntry) {
                EXPECT_GT(ChildCount(f, p), 0);
            }
            if (info.Kind != nkFormData) {
                EXPECT_EQ(info.UnpackedSize, 0);
            }
            // What lies below a Papyrus node is the script data's reading, walked by the tests
            // of that reading.
            if (PapyrusEntryOf(p) < 0)
                walk(p);
        }
        // Runs for each node walked, leaves included: the position right after the last child must
        // not exist, so ChildCount and NodeExists put the end in the same place.
        EXPECT_FALSE(NodeExists(f, path.child(children)));
    };
    walk(TNodePath::root());
    const auto n = [](const auto &list) { return int(list.size()); };
    // Each element counts itself and its fields: 4 for global data with its type, length and data,
    // 8 for a change form, 3 for a form ID entry. The 13, 11 and 15 are the header fields, the
    // location table's children and its unused numbers. A Papyrus entry adds one node more, which
    // is counted but not walked into.
    const int expected =
        kSectionCount + 13 + 3 + n(f.PluginInfo.Plugins) + n(f.PluginInfo.LightPlugins) + 11 + 15 +
        4 * (n(f.GlobalDataTable1) + n(f.GlobalDataTable2) + n(f.GlobalDataTable3)) +
        8 * n(f.ChangeForms) + 3 * n(f.FormIDArray) + n(f.VisitedWorldspaces) + 2 +
        n(f.Unknown3Table.Entries) +
        int(std::count_if(f.GlobalDataTable3.begin(), f.GlobalDataTable3.end(),
                          [](const TGlobalData &e) { return e.Type == kPapyrusEntryType; }));
    EXPECT_EQ(nodes, expected);
}

TEST(NodeTable, CaptionsAreUtf8)
{
    TFOSFile f = MakeSampleSave({2, 1, 68});
    // The three high bytes are Windows-1252 for Ä, é and the euro sign, and become two, two and
    // three bytes of UTF-8. The X after them is no hex digit, so it ends the escape.
    f.Magic = StrToMagic("FO4_SAVE\xC4\xE9\x80X");
    EXPECT_EQ(NodeInfo(f, P({0})).Caption, "Magic: FO4_SAVE\xC3\x84\xC3\xA9\xE2\x82\xACX");

    // 2020-01-01 00:00 UTC; the C library's text is passed on as it comes.
    const uint64_t time = 132223104000000000ull;
    // The time counts units of 100 nanoseconds from 1601 and is stored with the low byte first.
    for (size_t i = 0; i < 8; ++i)
        f.Header.FileTime[i] = uint8_t(time >> (8 * i));
    // Without this an empty result would let the next check pass on the bare label.
    ASSERT_FALSE(FileTimeToStr(f.Header.FileTime).empty());
    EXPECT_EQ(NodeInfo(f, P({2, 10})).Caption, "File time: " + FileTimeToStr(f.Header.FileTime));
}

TEST(NodeTable, GlobalDataListsOfTheirSections)
{
    TFOSFile f = MakeSampleSave({2, 1, 68});
    EXPECT_EQ(GlobalDataList(f, secGlobalData1), &f.GlobalDataTable1);
    EXPECT_EQ(GlobalDataList(f, secGlobalData2), &f.GlobalDataTable2);
    EXPECT_EQ(GlobalDataList(f, secGlobalData3), &f.GlobalDataTable3);
    // Takes in both ends, -1 and 19, and the neighbours of the three tables; 11 matters most,
    // since it lies between tables 2 and 3.
    for (const int section : {-1, 0, 2, 8, int(secChangeForms), 13, int(secFormIDArray), 18, 19}) {
        SCOPED_TRACE(section);
        EXPECT_EQ(GlobalDataList(f, section), nullptr);
    }
}

// Over a whole tree, only entries 1 and 4 of global data table 1 hold a list of values.
TEST(NodeTable, PayloadListsOfGlobalDataTable1)
{
    TFOSFile f = MakeSampleSave({2, 1, 68});
    // The walk has to go past position 3, or the test would not show that later entries have no
    // list.
    ASSERT_GT(f.GlobalDataTable1.size(), 4u);
    std::vector<std::pair<TNodePath, TPayloadList>> found;
    std::function<void(const TNodePath &)> walk = [&](const TNodePath &path) {
        if (const TPayloadList list = EntryPayloadList(path); list != TPayloadList::None)
            found.emplace_back(path, list);
        for (int pos = 0; pos < ChildCount(f, path); ++pos)
            walk(path.child(pos));
    };
    walk(TNodePath::root());
    // Positions count from zero, so entries 1 and 4 are 0 and 3. The walk visits a node before its
    // children and children in order, which fixes the order of this list.
    const std::vector<std::pair<TNodePath, TPayloadList>> expected = {
        {P({secGlobalData1, 0}), TPayloadList::Statistics},
        {P({secGlobalData1, 3}), TPayloadList::Variables},
    };
    EXPECT_EQ(found, expected);
    // The table itself, a negative position, a field inside a matching entry, and sections outside
    // the tree, one of them with the matching position 3.
    for (const TNodePath &path : {P({secGlobalData1}), P({secGlobalData1, -1}),
                                  P({secGlobalData1, 0, gdData}), P({-1, 0}), P({40, 3})})
        EXPECT_EQ(EntryPayloadList(path), TPayloadList::None) << PathText(path);
}

// Which nodes the structure edits act on, counted over a whole tree: the elements of the
// six editable lists can be deleted, and Add is offered on the three list sections and on
// every child of "Plugin info" and "Unknown 3 table".
TEST(NodeTable, StructureEditsActOnTheEditableLists)
{
    TFOSFile f = MismatchedSave();
    int deletable = 0;
    std::vector<TNodePath> addable;
    std::function<void(const TNodePath &)> walk = [&](const TNodePath &path) {
        if (AddAllowed(path))
            addable.push_back(path);
        // An element that can be deleted must not offer Add itself, but its parent must, so what
        // is deleted can be added again in the same place.
        if (DeleteAllowed(path)) {
            ++deletable;
            EXPECT_FALSE(AddAllowed(path)) << PathText(path);
            EXPECT_TRUE(AddAllowed(path.parent())) << PathText(path);
        }
        for (int pos = 0; pos < ChildCount(f, path); ++pos)
            walk(path.child(pos));
    };
    walk(TNodePath::root());
    const auto n = [](const auto &list) { return int(list.size()); };
    // The sum is taken from the lists, so one extra or missing deletable node anywhere in the tree
    // shows.
    EXPECT_EQ(deletable, n(f.ChangeForms) + n(f.FormIDArray) + n(f.VisitedWorldspaces) +
                             n(f.PluginInfo.Plugins) + n(f.PluginInfo.LightPlugins) +
                             n(f.Unknown3Table.Entries));
    // In the order of the walk. "Plugin info" and "Unknown 3 table" are not in it themselves, only
    // their children, counts included; P({7, 2}) is reached because the sample has form version
    // 68.
    const std::vector<TNodePath> expectedAdd = {P({7, 0}), P({7, 1}), P({7, 2}),  P({11}),
                                                P({14}),   P({16}),   P({18, 0}), P({18, 1})};
    EXPECT_EQ(addable, expectedAdd);

    // The rule reads the path alone; sections that do not exist offer nothing.
    for (const TNodePath &path :
         {P({-1}), P({kSectionCount}), P({-1, 0}), P({40, 0, 0}), P({kSectionCount, 1})}) {
        EXPECT_FALSE(AddAllowed(path)) << PathText(path);
        EXPECT_FALSE(DeleteAllowed(path)) << PathText(path);
    }
}

} // namespace
} // namespace quillmark
