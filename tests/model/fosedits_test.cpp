/*
 * Checks the functions that add, check and remove elements in the lists of a save, both through
 * the calls made for one list and through a TNodePath that picks the list. The editing tests build
 * a small save in memory, change it and compare list contents, returned results and stored
 * counters. ExpectCountersInStep is their shared yardstick: it recomputes the derived fields on a
 * copy, so an edit that changes a list but forgets its counter fails there. The tests by path also
 * lean on ListSizes, whose indexes stand in their tables for the one list that may change.
 */
#include "model/edits/fosedits.h"

#include "model/save/fossample.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillmark;
using quillmark::test::tinySave;

namespace {

// The tests below depend on the shape of this save: three change forms, two plugins and two light
// plugins. Position 3 is used as the first change form position that does not exist.
TFOSFile lightSave()
{
    return tinySave({.formVersion = 68, .plugins = 2, .lightPlugins = 2});
}

// Every counter and size the edits keep must be what a writer would compute from the lists.
void ExpectCountersInStep(const TFOSFile &f)
{
    // The recomputation runs on a copy, because on f itself it would overwrite the very counters
    // under test and the comparison could not fail.
    TFOSFile derived = f;
    UpdateDerivedFields(derived);
    EXPECT_EQ(f.FileLocationTable.ChangeFormCount, derived.FileLocationTable.ChangeFormCount);
    EXPECT_EQ(f.FormIDArrayCount, derived.FormIDArrayCount);
    EXPECT_EQ(f.VisitedWorldspaceCount, derived.VisitedWorldspaceCount);
    EXPECT_EQ(f.PluginInfo.Count, derived.PluginInfo.Count);
    // LightCount is measured against the list itself and not against the recomputed copy, so this
    // check does not depend on UpdateDerivedFields setting it.
    EXPECT_EQ(f.PluginInfo.LightCount, f.PluginInfo.LightPlugins.size());
    EXPECT_EQ(f.PluginInfoSize, derived.PluginInfoSize);
    EXPECT_EQ(f.Unknown3Table.Count, derived.Unknown3Table.Count);
    EXPECT_EQ(f.Unknown3TableSize, derived.Unknown3TableSize);
}

std::vector<std::string> Names(const TFOSFile &f, TNameList list)
{
    // The names are copied into strings of their own, so a result taken before an edit stays valid
    // after the list has grown or shrunk.
    std::vector<std::string> out;
    for (const wstring &w : NameList(f, list))
        out.emplace_back(w.Data());
    return out;
}

// The lengths of the lists the structure edits change, in TElementList order.
std::vector<size_t> ListSizes(const TFOSFile &f)
{
    // The tables below store indexes into this vector: 0 is the change forms, 3 the plugins, 5 the
    // Unknown 3 names. Moving a line here silently changes what their shrinks and grows columns
    // mean.
    return {f.ChangeForms.size(),
            f.FormIDArray.size(),
            f.VisitedWorldspaces.size(),
            f.PluginInfo.Plugins.size(),
            f.PluginInfo.LightPlugins.size(),
            f.Unknown3Table.Entries.size()};
}

// Sets only the ID and three data bytes. A test that needs a form differing in other fields sets
// those itself.
TChangeForm FormWithID(uint8_t a, uint8_t b, uint8_t c)
{
    TChangeForm cf;
    cf.FormID = {a, b, c};
    cf.Data = TBytes(std::vector<uint8_t>{1, 2, 3});
    return cf;
}

} // namespace

TEST(FosEditsTest, ChangeFormsAppendRefuseDuplicatesAndRemove)
{
    TFOSFile f = lightSave();
    ExpectCountersInStep(f);
    const size_t before = f.ChangeForms.size();
    // Held by value, because the append below may reallocate the list and would leave a reference
    // dangling.
    const TFormID existing = f.ChangeForms[1].FormID;

    EXPECT_EQ(AddChangeForm(f, FormWithID(0x7F, 0x00, 0x01)), TAddResult::Added);
    ASSERT_EQ(f.ChangeForms.size(), before + 1);
    EXPECT_EQ(f.ChangeForms.back().FormID, (TFormID{0x7F, 0x00, 0x01}));
    ExpectCountersInStep(f);

    TChangeForm dup = FormWithID(existing[0], existing[1], existing[2]);
    dup.ChangeFlags = 0xFFFF; // other fields do not make it a different form
    EXPECT_EQ(AddChangeForm(f, dup), TAddResult::Duplicate);
    EXPECT_EQ(f.ChangeForms.size(), before + 1);

    // Taken before the removal: once position 1 is gone, the form from position 2 must stand
    // there. The list had grown by one, so it is then back at its first length.
    const TFormID third = f.ChangeForms[2].FormID;
    EXPECT_TRUE(RemoveChangeForm(f, 1));
    EXPECT_EQ(f.ChangeForms[1].FormID, third); // the gap is closed
    // A position equal to the size is the first invalid one; it must be refused and leave the list
    // as it is.
    EXPECT_FALSE(RemoveChangeForm(f, f.ChangeForms.size()));
    EXPECT_EQ(f.ChangeForms.size(), before);
    ExpectCountersInStep(f);
}

TEST(FosEditsTest, FormIDArrayKeyIsTheFormIDAlone)
{
    TFOSFile f = lightSave();
    const TFormIDEntry first = f.FormIDArray.front();
    // The same ID with another count is still a duplicate. The cast is needed because Count + 1 is
    // an int, which a braced initializer does not narrow to uint8_t.
    EXPECT_EQ(AddFormIDEntry(f, {first.FormID, static_cast<uint8_t>(first.Count + 1)}),
              TAddResult::Duplicate);
    // The opposite case: a new ID with a count already in use is accepted, so the count plays no
    // part in the key.
    const TFormIDEntry fresh{{0xAA, 0xBB, 0xCC}, first.Count};
    EXPECT_EQ(AddFormIDEntry(f, fresh), TAddResult::Added);
    EXPECT_EQ(f.FormIDArray.back().FormID, fresh.FormID);
    ExpectCountersInStep(f);

    // Removing the head shifts the rest down without reordering them, so the entry just appended
    // is still the last. Position 99 lies far past the end and is refused.
    EXPECT_TRUE(RemoveFormIDEntry(f, 0));
    EXPECT_FALSE(RemoveFormIDEntry(f, 99));
    EXPECT_EQ(f.FormIDArray.back().FormID, fresh.FormID);
    ExpectCountersInStep(f);
    // Taking the head until nothing is left also covers the step from one entry to none, where the
    // counter has to reach zero.
    while (!f.FormIDArray.empty())
        EXPECT_TRUE(RemoveFormIDEntry(f, 0));
    EXPECT_EQ(f.FormIDArrayCount, 0u);
}

TEST(FosEditsTest, FormIDChecksLookAtTheirOwnListOnly)
{
    TFOSFile f = lightSave();
    const TFormID form = f.ChangeForms[1].FormID;
    const TFormID entry = f.FormIDArray[1].FormID;
    // Both IDs must be unknown to the other list, or the first two rows below could not show that
    // each check ignores that list.
    ASSERT_EQ(CheckFormIDEntry(f, form), TAddResult::Added);
    ASSERT_EQ(CheckChangeForm(f, entry), TAddResult::Added);
    // A zero form ID is no key of its own: it is refused only when stored already.
    TFOSFile withZero = f;
    withZero.ChangeForms[0].FormID = {};
    withZero.FormIDArray[0].FormID = {};
    const struct
    {
        const char *name;
        // A reference, so the rows copy no save; f and withZero must therefore outlive the table
        // and stay unchanged while it is used.
        const TFOSFile &file;
        TFormID id;
        TAddResult changeForm;
        TAddResult formIDEntry;
    } cases[] = {
        {"a change form's ID", f, form, TAddResult::Duplicate, TAddResult::Added},
        {"an entry's ID", f, entry, TAddResult::Added, TAddResult::Duplicate},
        {"a new ID", f, {0x7F, 0x12, 0x34}, TAddResult::Added, TAddResult::Added},
        {"zero, not stored", f, {}, TAddResult::Added, TAddResult::Added},
        {"zero, stored", withZero, {}, TAddResult::Duplicate, TAddResult::Duplicate},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckChangeForm(c.file, c.id), c.changeForm);
        EXPECT_EQ(CheckFormIDEntry(c.file, c.id), c.formIDEntry);
    }
}

TEST(FosEditsTest, WorldspaceTextsParse)
{
    struct Case
    {
        const char *text;
        std::optional<uint32_t> value;
    };
    // Decimal texts are read as signed 32-bit numbers and hexadecimal ones, after $ or 0x, as
    // plain 32-bit patterns. So 2147483648 is refused although $80000000 would have the same bits,
    // and -1 and $FFFFFFFF give the same value. Blanks around the number are skipped, but anything
    // left over after the digits, as in 12a or 1 2, spoils the whole text.
    const Case cases[] = {
        {"60", 60u},
        {"  -1 ", 0xFFFFFFFFu},
        {"+7", 7u},
        {"2147483647", 0x7FFFFFFFu},
        {"-2147483648", 0x80000000u},
        {"$FFFFFFFF", 0xFFFFFFFFu},
        {"$1a26e", 0x1A26Eu},
        {"0x3C", 0x3Cu},
        {"2147483648", std::nullopt}, // past a signed 32-bit value
        {"$100000000", std::nullopt},
        {"$", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseWorldspace(c.text), c.value) << c.text;
}

TEST(FosEditsTest, WorldspacesCompareByBitPattern)
{
    TFOSFile f = lightSave();
    // The list is replaced directly, past the edit functions, so its counter has to be set by hand
    // to start in step.
    f.VisitedWorldspaces = {0xFFFFFFFF, 0x3C};
    f.VisitedWorldspaceCount = 2;
    // The text -1 parses to 0xFFFFFFFF and $3C to 0x3C, both stored above. Only -2, which is
    // 0xFFFFFFFE, is new. The optional can be dereferenced unchecked because these texts are known
    // to parse.
    EXPECT_EQ(AddVisitedWorldspace(f, *ParseWorldspace("-1")), TAddResult::Duplicate);
    EXPECT_EQ(AddVisitedWorldspace(f, *ParseWorldspace("$3C")), TAddResult::Duplicate);
    EXPECT_EQ(AddVisitedWorldspace(f, *ParseWorldspace("-2")), TAddResult::Added);
    EXPECT_EQ(f.VisitedWorldspaces.back(), 0xFFFFFFFEu);
    EXPECT_EQ(f.VisitedWorldspaceCount, 3u);
    EXPECT_TRUE(RemoveVisitedWorldspace(f, 0));
    EXPECT_EQ(f.VisitedWorldspaces, (std::vector<uint32_t>{0x3C, 0xFFFFFFFE}));
    EXPECT_EQ(f.VisitedWorldspaceCount, 2u);
    EXPECT_FALSE(RemoveVisitedWorldspace(f, 2));
    ExpectCountersInStep(f);
}

// The three name lists behave alike; each keeps its own counter and size.
TEST(FosEditsTest, NameListsTrimCompareExactlyAndKeepSizes)
{
    for (TNameList list : {TNameList::Plugins, TNameList::LightPlugins, TNameList::Unknown3}) {
        SCOPED_TRACE(static_cast<int>(list));
        TFOSFile f = lightSave();
        // Copied out of the list, since the names appended later may move the stored ones.
        const std::string stored(NameList(f, list).front().Data());
        const uint32_t pluginSize = f.PluginInfoSize;
        const uint32_t unknownSize = f.Unknown3TableSize;
        const size_t count = NameList(f, list).size();

        // Two blanks in front and a tab behind: once trimmed this is the stored name again, so it
        // counts as a duplicate. A text of blanks alone trims to nothing and is reported as Empty.
        std::string padded = "  ";
        padded += stored;
        padded += '\t';
        EXPECT_EQ(AddName(f, list, padded), TAddResult::Duplicate);
        EXPECT_EQ(AddName(f, list, "   "), TAddResult::Empty);
        EXPECT_EQ(NameList(f, list).size(), count);

        // Swaps the case of each letter, which keeps the length but gives a different name under
        // an exact comparison. The assertion after the loop catches a sample name without letters,
        // which would come out unchanged and make the next check meaningless.
        std::string other = stored;
        for (char &c : other)
            c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c)
                                                                              : std::tolower(c));
        ASSERT_NE(other, stored);
        EXPECT_EQ(AddName(f, list, other), TAddResult::Added); // only the case differs
        EXPECT_EQ(AddName(f, list, "  New.esp  "), TAddResult::Added);
        EXPECT_EQ(Names(f, list).back(), "New.esp");
        // Two names were added, and each takes two bytes besides its characters. New.esp has 7
        // once trimmed, so with a 9-character first name the size grows by 4 + 9 + 7 = 20.
        // Counting the blanks around New.esp would give 24.
        const uint32_t grown = 2 * 2 + static_cast<uint32_t>(other.size()) + 7;
        // Plugins and light plugins share PluginInfoSize, while Unknown 3 has a size of its own.
        // The size that does not belong to the list must stay untouched.
        if (list == TNameList::Unknown3) {
            EXPECT_EQ(f.Unknown3TableSize, unknownSize + grown);
            EXPECT_EQ(f.PluginInfoSize, pluginSize);
        } else {
            EXPECT_EQ(f.PluginInfoSize, pluginSize + grown);
            EXPECT_EQ(f.Unknown3TableSize, unknownSize);
        }
        ExpectCountersInStep(f);

        const std::string second = Names(f, list)[1];
        EXPECT_TRUE(RemoveName(f, list, 0));
        EXPECT_EQ(Names(f, list).front(), second);
        EXPECT_FALSE(RemoveName(f, list, NameList(f, list).size()));
        // Two names were added and one removed; the refused removal at the end of the list changes
        // nothing.
        EXPECT_EQ(NameList(f, list).size(), count + 1);
        ExpectCountersInStep(f);
    }
}

TEST(FosEditsTest, PluginListsRefusePastTheirCounters)
{
    struct Case
    {
        TNameList list;
        size_t limit;
    };
    for (const Case c :
         {Case{TNameList::Plugins, kMaxPlugins}, Case{TNameList::LightPlugins, kMaxLightPlugins}}) {
        TFOSFile f = lightSave();
        // Filled directly to one below the limit: adding 65535 names one by one compares
        // each with all before it.
        std::vector<wstring> &names =
            c.list == TNameList::Plugins ? f.PluginInfo.Plugins : f.PluginInfo.LightPlugins;
        // Numbering starts at the present size, so the first filler is p2, and no two fillers are
        // alike.
        while (names.size() < c.limit - 1)
            names.emplace_back(std::string("p").append(std::to_string(names.size())));
        // Filling the vector directly bypasses the counters, so they are brought into step before
        // the first AddName. LightCount is set separately from the list's length.
        UpdateDerivedFields(f);
        f.PluginInfo.LightCount = static_cast<uint16_t>(f.PluginInfo.LightPlugins.size());
        // This add takes the last free place, so the limit itself is still allowed and the save
        // still fits the format. Only the add after it is refused, without changing the list.
        ASSERT_EQ(AddName(f, c.list, "the last"), TAddResult::Added);
        EXPECT_EQ(NameList(f, c.list).size(), c.limit);
        EXPECT_EQ(AddName(f, c.list, "one too many"), TAddResult::Full);
        EXPECT_EQ(NameList(f, c.list).size(), c.limit);
        ExpectCountersInStep(f);
        EXPECT_TRUE(FitsFormat(f));
        // Being full is judged by the present length: after one removal the next add succeeds
        // again.
        EXPECT_TRUE(RemoveName(f, c.list, 0));
        EXPECT_EQ(AddName(f, c.list, "fits again"), TAddResult::Added);
    }
    // The Unknown 3 table has a 32-bit counter: no limit worth checking on each add.
    TFOSFile f = lightSave();
    // The names u0 to u299 differ from one another, so none of these adds can be refused as a
    // repeat of an earlier one.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(AddName(f, TNameList::Unknown3, std::string("u").append(std::to_string(i))),
                  TAddResult::Added);
}

TEST(FosEditsTest, RemovingManyFormsEqualsOneAtATime)
{
    const TFOSFile original = MakeSampleSave({.Forms = 300, .Seed = 3, .FormVersion = 68});
    const std::vector<std::vector<int32_t>> sets = {
        {2, 6, 4},                 // any order
        {0, 1, 2},                 // the head
        {299, 298},                // the tail
        {5, 5, 7, -1, 300, 10000}, // repeats and positions that do not exist
        {},
    };
    for (const std::vector<int32_t> &positions : sets) {
        TFOSFile bulk = original;
        TFOSFile single = original;
        // The comparison removes one form at a time from the highest position down, because a
        // removal shifts only the positions behind it. Repeats are dropped first: a second removal
        // at 5 would take the form that had moved there.
        std::vector<int32_t> sorted = positions;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        size_t expected = 0;
        // Counts the removals that succeed. For {5, 5, 7, -1, 300, 10000} the positions 10000 and
        // 300 are refused, 7 and 5 go, and -1 stops at the sign test before the cast could turn it
        // into a huge size_t. The result is 2.
        for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
            expected += *it >= 0 && RemoveChangeForm(single, static_cast<size_t>(*it));
        // The bulk call gets the raw list, unsorted and with its repeats, and has to return the
        // number of forms really removed, not the number of positions given.
        EXPECT_EQ(RemoveChangeForms(bulk, positions), expected);
        ASSERT_EQ(bulk.ChangeForms.size(), single.ChangeForms.size());
        for (size_t i = 0; i < bulk.ChangeForms.size(); ++i) {
            EXPECT_EQ(bulk.ChangeForms[i].FormID, single.ChangeForms[i].FormID);
            EXPECT_EQ(bulk.ChangeForms[i].Data, single.ChangeForms[i].Data);
        }
        EXPECT_EQ(bulk.FileLocationTable.ChangeFormCount, single.FileLocationTable.ChangeFormCount);
        EXPECT_EQ(bulk.ChangeForms.size(), original.ChangeForms.size() - expected);
        ExpectCountersInStep(bulk);
    }
}

// Every node a structure edit starts from names its list through the node table, and a
// removal by path takes exactly one element of that list and keeps the counters in step.
TEST(FosEditsTest, ElementsAreRemovedFromTheListTheirNodeNames)
{
    using L = TElementList;
    struct Case
    {
        const char *what;
        TNodePath path;
        L list;         // EditedList(path)
        // Usually the parent of an element, but the plugin count is a sibling of its list:
        // {secPluginInfo, 0} leads to {secPluginInfo, 1}.
        TNodePath node; // EditedListNode(path)
        int shrinks;    // index into ListSizes(), -1: RemoveElement refuses
    };
    const Case cases[] = {
        {"a change form", TNodePath::of({secChangeForms, 1}), L::ChangeForms,
         TNodePath::of({secChangeForms}), 0},
        {"the change forms section (Add)", TNodePath::of({secChangeForms}), L::ChangeForms,
         TNodePath::of({secChangeForms}), -1},
        {"a change form's field", TNodePath::of({secChangeForms, 1, cfType}), L::None, {}, -1},
        {"a form ID entry", TNodePath::of({secFormIDArray, 0}), L::FormIDArray,
         TNodePath::of({secFormIDArray}), 1},
        {"a visited worldspace", TNodePath::of({secVisitedWorldspaces, 1}),
         L::VisitedWorldspaces, TNodePath::of({secVisitedWorldspaces}), 2},
        {"a plugin", TNodePath::of({secPluginInfo, 1, 0}), L::Plugins,
         TNodePath::of({secPluginInfo, 1}), 3},
        {"a light plugin", TNodePath::of({secPluginInfo, 2, 1}), L::LightPlugins,
         TNodePath::of({secPluginInfo, 2}), 4},
        {"the plugin count (Add: plugins)", TNodePath::of({secPluginInfo, 0}), L::Plugins,
         TNodePath::of({secPluginInfo, 1}), -1},
        {"the light plugins list (Add)", TNodePath::of({secPluginInfo, 2}), L::LightPlugins,
         TNodePath::of({secPluginInfo, 2}), -1},
        {"an Unknown 3 name", TNodePath::of({secUnknown3, 1, 1}), L::Unknown3,
         TNodePath::of({secUnknown3, 1}), 5},
        {"a global data entry", TNodePath::of({secGlobalData1, 0}), L::None, {}, -1},
        {"the header", TNodePath::of({secHeader}), L::None, {}, -1},
        {"the root", TNodePath::root(), L::None, {}, -1},
        {"a change form past the end", TNodePath::of({secChangeForms, 3}), L::ChangeForms,
         TNodePath::of({secChangeForms}), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both functions see only the path, not the save. That is why a change form past the end
        // still names the ChangeForms list; it is RemoveElement that finds no such element and
        // refuses.
        EXPECT_EQ(EditedList(c.path), c.list);
        EXPECT_EQ(EditedListNode(c.path), c.node);
        TFOSFile f = lightSave();
        const std::vector<size_t> before = ListSizes(f);
        EXPECT_EQ(RemoveElement(f, c.path), c.shrinks >= 0);
        std::vector<size_t> expected = before;
        if (c.shrinks >= 0)
            --expected[size_t(c.shrinks)];
        // All six lengths are compared, so an element taken from the wrong list shows up even if
        // the call reports success.
        EXPECT_EQ(ListSizes(f), expected);
        ExpectCountersInStep(f);
    }
}

// The element that goes is the one at the node's position, the rest keep their order.
TEST(FosEditsTest, RemovingByPathTakesTheElementAtThatPosition)
{
    TFOSFile f = lightSave();
    const std::vector<uint32_t> worldspaces = f.VisitedWorldspaces;
    ASSERT_TRUE(RemoveElement(f, TNodePath::of({secVisitedWorldspaces, 0})));
    EXPECT_EQ(f.VisitedWorldspaces, std::vector<uint32_t>(worldspaces.begin() + 1, worldspaces.end()));
    const std::vector<std::string> light = Names(f, TNameList::LightPlugins);
    // The path ends in 1, so the second light plugin goes and the first stays. The plugins sit
    // under the same section and must keep both their names.
    ASSERT_TRUE(RemoveElement(f, TNodePath::of({secPluginInfo, 2, 1})));
    EXPECT_EQ(Names(f, TNameList::LightPlugins), std::vector<std::string>{light[0]});
    EXPECT_EQ(Names(f, TNameList::Plugins).size(), 2u);
}

// An element is appended to the list the node names, and only an element of that list's kind:
// the node decides, never the caller's idea of where it goes.
TEST(FosEditsTest, ElementsAreAppendedToTheListTheirNodeNames)
{
    // Used in two rows: accepted under the form ID array and refused under the change forms, so
    // the node makes the difference and not the entry.
    const TFormIDEntry entry{{0x00, 0x20, 0x01}, 1};
    struct Case
    {
        const char *what;
        TNodePath path;
        // Its type says what kind of element it is, which is why the rows spell out uint32_t and
        // std::string instead of passing bare literals.
        TNewElement element;
        TAddResult result;
        int grows; // index into ListSizes(), -1: nothing added
    };
    // Empty stands for a blank name and also for a node that does not take this kind of element.
    // An element's own path is refused too: {secChangeForms, 0} belongs to the change forms list,
    // yet nothing can be added there. The count nodes of the plugins and of Unknown 3 do accept
    // names.
    const Case cases[] = {
        {"a change form under its section", TNodePath::of({secChangeForms}),
         FormWithID(0x0A, 0x0B, 0x0C), TAddResult::Added, 0},
        {"a change form already there", TNodePath::of({secChangeForms}),
         FormWithID(0x00, 0x00, 0x14), TAddResult::Duplicate, -1},
        {"a change form under a change form", TNodePath::of({secChangeForms, 0}),
         FormWithID(0x0A, 0x0B, 0x0C), TAddResult::Empty, -1},
        {"a form ID entry", TNodePath::of({secFormIDArray}), entry, TAddResult::Added, 1},
        {"a form ID entry under the change forms", TNodePath::of({secChangeForms}), entry,
         TAddResult::Empty, -1},
        {"a worldspace", TNodePath::of({secVisitedWorldspaces}), uint32_t(7), TAddResult::Added,
         2},
        {"a worldspace already there", TNodePath::of({secVisitedWorldspaces}), uint32_t(0x3C),
         TAddResult::Duplicate, -1},
        {"a plugin from the plugin count", TNodePath::of({secPluginInfo, 0}),
         std::string("New.esp"), TAddResult::Added, 3},
        {"a light plugin from its list", TNodePath::of({secPluginInfo, 2}),
         std::string("New.esl"), TAddResult::Added, 4},
        {"an Unknown 3 name", TNodePath::of({secUnknown3, 0}), std::string("beta"),
         TAddResult::Added, 5},
        {"a blank name", TNodePath::of({secUnknown3, 0}), std::string("  "), TAddResult::Empty,
         -1},
        {"a name under the header", TNodePath::of({secHeader}), std::string("x"),
         TAddResult::Empty, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TFOSFile f = lightSave();
        const std::vector<size_t> before = ListSizes(f);
        // The check must foretell the result of the add without changing the save, so the lengths
        // are compared between the two calls.
        EXPECT_EQ(CheckElement(f, c.path, c.element), c.result);
        EXPECT_EQ(ListSizes(f), before);
        EXPECT_EQ(AddElement(f, c.path, c.element), c.result);
        std::vector<size_t> expected = before;
        if (c.grows >= 0)
            ++expected[size_t(c.grows)];
        EXPECT_EQ(ListSizes(f), expected);
        ExpectCountersInStep(f);
    }
}
