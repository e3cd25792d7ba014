/*
 * Checks that edits to a save can be undone: what a take function kept is put back, and the bytes
 * written from the save must equal those from before. Removed forms and elements are taken out and
 * reinserted at their old positions, derived counters are restored as they stood, and value edits
 * are undone by restoring the unit around the edited node. The tests also pin down what is
 * refused, and that kept data shares its bytes with the save until one side is edited.
 */
#include "model/edits/fosrestore.h"

#include "model/save/fossample.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace quillmark;
using quillmark::test::saveBytes;
using quillmark::test::tinySave;

namespace {

// Three plugins give the plugin list a real middle element, and the plugin name case below edits
// position 2.
TFOSFile lightSave()
{
    return tinySave({.formVersion = 68, .plugins = 3, .lightPlugins = 2});
}

struct TFormsCase
{
    const char *name;
    std::vector<int32_t> positions;
    // The number of different positions that exist, which can be smaller than the number given.
    size_t taken;
};

TEST(RestoreForms, PutBackUndoesTakeByteForByte)
{
    const TFOSFile original = MakeSampleSave({.Forms = 40});
    TFOSFile copy = original;
    const std::vector<uint8_t> expected = saveBytes(copy);
    // With 40 forms the valid positions are 0 to 39. In the scattered row the second 3 and the
    // missing -1, 40 and 1000 drop out, which leaves 7, 3, 38, 20, 21 and 22: six forms.
    const TFormsCase cases[] = {
        {"nothing", {}, 0},
        {"first", {0}, 1},
        {"last", {39}, 1},
        {"all", [] {
             std::vector<int32_t> all;
             // Built from the last position down, so the take also meets a list in descending
             // order.
             for (int i = 39; i >= 0; --i)
                 all.push_back(i);
             return all;
         }(),
         40},
        {"scattered, repeated and missing", {7, 3, 3, 38, -1, 40, 1000, 20, 21, 22}, 6},
        {"a run at the front", {0, 1, 2, 3}, 4},
    };
    for (const TFormsCase &c : cases) {
        SCOPED_TRACE(c.name);
        TFOSFile f = original;
        const uint32_t counted = f.FileLocationTable.ChangeFormCount;
        // Remembers where the bytes of each form live, indexed by its position before the take.
        // TTakenForms::Positions refers to those same positions, which lets the loop below match
        // each taken form to its origin.
        std::vector<const uint8_t *> dataOf;
        for (const TChangeForm &cf : f.ChangeForms)
            dataOf.push_back(cf.Data.data());

        TTakenForms taken = TakeChangeForms(f, c.positions);
        ASSERT_EQ(taken.Forms.size(), c.taken);
        ASSERT_EQ(taken.Positions.size(), c.taken);
        EXPECT_EQ(f.ChangeForms.size(), 40 - c.taken);
        EXPECT_EQ(f.FileLocationTable.ChangeFormCount, counted - c.taken);
        // Moved out, not copied: each taken record still owns the very bytes it had.
        for (size_t i = 0; i < taken.Forms.size(); ++i)
            EXPECT_EQ(taken.Forms[i].Data.data(), dataOf[taken.Positions[i]]);

        PutBackChangeForms(f, taken);
        // Putting back hands the forms over to the save and leaves the taken list empty, so one
        // take can be put back only once.
        EXPECT_TRUE(taken.Forms.empty());
        EXPECT_EQ(f.FileLocationTable.ChangeFormCount, counted);
        EXPECT_EQ(saveBytes(f), expected);
    }
}

TEST(RestoreForms, PutBackAppendsPositionsBeyondTheEnd)
{
    TFOSFile f = tinySave();
    TTakenForms taken = TakeChangeForms(f, std::vector<int32_t>{0});
    // Copied now, because PutBackChangeForms empties the taken list.
    TChangeForm first = taken.Forms.front();
    // Two forms are left, so 99 is far past the end. The form is then appended as the third
    // instead of being dropped or refused.
    taken.Positions = {99};
    PutBackChangeForms(f, taken);
    ASSERT_EQ(f.ChangeForms.size(), 3u);
    EXPECT_EQ(f.ChangeForms.back().FormID, first.FormID);
}

// Every list a structure edit changes, at its first, a middle and its last element.
TEST(RestoreElement, PutBackUndoesTakeInEveryList)
{
    const TFOSFile original = lightSave();
    // The plugin lists are children 1 and 2 of their section and the Unknown 3 names sit under
    // child 1, so these paths go one level deeper than the others.
    const TNodePath lists[] = {
        TNodePath::of({secChangeForms}),      TNodePath::of({secFormIDArray}),
        TNodePath::of({secVisitedWorldspaces}), TNodePath::of({secPluginInfo, 1}),
        TNodePath::of({secPluginInfo, 2}),    TNodePath::of({secUnknown3, 1}),
    };
    for (const TNodePath &list : lists) {
        const int count = ChildCount(original, list);
        ASSERT_GE(count, 2);
        // With three elements this visits 0, 1 and 2. With two it visits 0, 1 and 1, so the last
        // position is simply tried twice.
        for (int at : {0, count / 2, count - 1}) {
            SCOPED_TRACE(std::to_string(list.section()) + "/" + std::to_string(at));
            TFOSFile f = original;
            const TDerivedFields before = TakeDerivedFields(f);
            std::optional<TTakenElement> taken = TakeElement(f, list.child(at));
            ASSERT_TRUE(taken);
            EXPECT_EQ(ChildCount(f, list), count - 1);
            // The list and position kept with the element must lead back to the path it was taken
            // from.
            EXPECT_EQ(ElementNode(taken->List, taken->Position), list.child(at));
            ASSERT_TRUE(PutBackElement(f, *taken));
            EXPECT_EQ(ChildCount(f, list), count);
            const TDerivedFields after = TakeDerivedFields(f);
            // The counters are compared one by one before the bytes, so a failure names the field
            // that went wrong.
            EXPECT_EQ(after.Table.words(), before.Table.words());
            EXPECT_EQ(after.PluginCount, before.PluginCount);
            EXPECT_EQ(after.LightPluginCount, before.LightPluginCount);
            EXPECT_EQ(after.PluginInfoSize, before.PluginInfoSize);
            EXPECT_EQ(after.FormIDArrayCount, before.FormIDArrayCount);
            EXPECT_EQ(after.VisitedWorldspaceCount, before.VisitedWorldspaceCount);
            EXPECT_EQ(after.Unknown3TableSize, before.Unknown3TableSize);
            TFOSFile expected = original;
            EXPECT_EQ(saveBytes(f), saveBytes(expected));
        }
    }
}

TEST(RestoreElement, RefusesWhatDoesNotFit)
{
    TFOSFile f = lightSave();
    EXPECT_FALSE(TakeElement(f, TNodePath::of({secHeader, 0})));
    EXPECT_FALSE(TakeElement(f, TNodePath::of({secChangeForms, 3})));

    std::optional<TTakenElement> taken = TakeElement(f, TNodePath::of({secFormIDArray, 0}));
    ASSERT_TRUE(taken);
    // The bytes of the save without its entry. Both refused put-backs below must leave exactly
    // these.
    const std::vector<uint8_t> shorter = saveBytes(f);
    TTakenElement beyond = *taken;
    // Unlike PutBackChangeForms, which appends in such a case, PutBackElement refuses a position
    // beyond the end of the list.
    beyond.Position = 5;
    EXPECT_FALSE(PutBackElement(f, beyond));
    // The value is still a form ID entry while the list now expects a worldspace number, so the
    // kinds do not match.
    TTakenElement wrongKind = *taken;
    wrongKind.List = TElementList::VisitedWorldspaces;
    EXPECT_FALSE(PutBackElement(f, wrongKind));
    EXPECT_EQ(saveBytes(f), shorter);
}

TEST(RestoreDerived, PutsBackCountersTheFileHadWrong)
{
    TFOSFile f = lightSave();
    f.PluginInfoSize += 7; // as a damaged file may store it
    f.FileLocationTable.Unused[3] = 12345;
    // Taken after the wrong values are set and before the edit, since these are the values to
    // return to. If the right size is 100, this keeps 107, the take and put-back recompute 100,
    // and the restore brings back 107.
    const TDerivedFields before = TakeDerivedFields(f);
    std::optional<TTakenElement> taken = TakeElement(f, TNodePath::of({secPluginInfo, 1, 1}));
    ASSERT_TRUE(taken && PutBackElement(f, *taken));
    EXPECT_NE(f.PluginInfoSize, before.PluginInfoSize); // recomputed by the edit
    RestoreDerivedFields(f, before);
    EXPECT_EQ(f.PluginInfoSize, before.PluginInfoSize);
    EXPECT_EQ(f.FileLocationTable.Unused[3], 12345u);
}

// The node is the place edited, the unit the larger piece kept for it. A header field keeps the
// whole header and a plugin name the whole plugin section, but a field of a change form keeps only
// that form.
struct TUnitCase
{
    const char *name;
    TNodePath node;
    TNodePath unit;
    std::function<void(TFOSFile &)> edit;
};

// A value edit at a node, undone by putting its unit back: the save is as before, and the
// unit kept before the edit tells the edit apart.
TEST(RestoreUnit, PutsBackWhatAValueEditChanged)
{
    const TFOSFile original = lightSave();
    const TUnitCase cases[] = {
        {"header level", TNodePath::of({secHeader, 3}), TNodePath::of({secHeader}),
         [](TFOSFile &f) { f.Header.PlayerLevel += 1; }},
        {"header text", TNodePath::of({secHeader, 2}), TNodePath::of({secHeader}),
         [](TFOSFile &f) { f.Header.PlayerName = wstring("Someone else"); }},
        {"screenshot", TNodePath::of({secScreenshot}), TNodePath::of({secScreenshot}),
         [](TFOSFile &f) { f.Screenshot.edit()[0] ^= 0xFF; }},
        {"form version", TNodePath::of({secFormVersion}), TNodePath::of({secFormVersion}),
         [](TFOSFile &f) { f.FormVersion = 70; }},
        {"program version", TNodePath::of({secProgramVersion}), TNodePath::of({secProgramVersion}),
         [](TFOSFile &f) { f.ProgramVersion = wstring("9.9"); }},
        {"plugin name", TNodePath::of({secPluginInfo, 1, 2}), TNodePath::of({secPluginInfo}),
         [](TFOSFile &f) { f.PluginInfo.Plugins[2] = wstring("Other.esp"); }},
        {"unused table word", TNodePath::of({secFileLocationTable, 10, 4}),
         TNodePath::of({secFileLocationTable}),
         [](TFOSFile &f) { f.FileLocationTable.Unused[4] = 77; }},
        {"global data bytes", TNodePath::of({secGlobalData1, 0, gdData}),
         TNodePath::of({secGlobalData1, 0}),
         [](TFOSFile &f) {
             // The length is changed together with the bytes, so the unit has to bring back both.
             f.GlobalDataTable1[0].Data.edit().push_back(1);
             f.GlobalDataTable1[0].Length += 1;
         }},
        {"change form data", TNodePath::of({secChangeForms, 1, cfData}),
         TNodePath::of({secChangeForms, 1}),
         [](TFOSFile &f) {
             // Replaces the bytes and both lengths in one edit; restoring the data alone would
             // leave lengths that no longer match it.
             f.ChangeForms[1].Data.assign(std::vector<uint8_t>{9, 9});
             f.ChangeForms[1].Length1 = 2;
             f.ChangeForms[1].Length2 = 0;
         }},
        {"change flags", TNodePath::of({secChangeForms, 2, cfChangeFlags}),
         TNodePath::of({secChangeForms, 2}),
         [](TFOSFile &f) { f.ChangeForms[2].ChangeFlags ^= 0x80000000u; }},
        {"form ID entry count", TNodePath::of({secFormIDArray, 1, 1}),
         TNodePath::of({secFormIDArray, 1}), [](TFOSFile &f) { f.FormIDArray[1].Count += 1; }},
        {"visited worldspace", TNodePath::of({secVisitedWorldspaces, 1}),
         TNodePath::of({secVisitedWorldspaces, 1}),
         [](TFOSFile &f) { f.VisitedWorldspaces[1] = 0xDEADBEEF; }},
        {"unknown 3 entry", TNodePath::of({secUnknown3, 1, 0}), TNodePath::of({secUnknown3}),
         [](TFOSFile &f) { f.Unknown3Table.Entries[0] = wstring("changed"); }},
    };
    for (const TUnitCase &c : cases) {
        SCOPED_TRACE(c.name);
        TFOSFile f = original;
        const TNodeUnit before = TakeNodeUnit(f, c.node);
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(before.Unit, c.unit);
        // Two takes without an edit between them must compare equal, or the later check for a
        // difference would prove nothing.
        EXPECT_TRUE(SameNodeUnit(before, TakeNodeUnit(f, c.node)));

        c.edit(f);
        const TNodeUnit after = TakeNodeUnit(f, c.node);
        EXPECT_FALSE(SameNodeUnit(before, after));

        ASSERT_TRUE(RestoreNodeUnit(f, before));
        TFOSFile expected = original;
        EXPECT_EQ(saveBytes(f), saveBytes(expected));
        // The same call works in the other direction: putting the later unit back repeats the edit
        // after it was undone.
        ASSERT_TRUE(RestoreNodeUnit(f, after));
        EXPECT_TRUE(SameNodeUnit(TakeNodeUnit(f, c.node), after));
    }
}

TEST(RestoreUnit, KeptBytesAreSharedNotCopied)
{
    TFOSFile f = MakeSampleSave({.Forms = 10});
    const TNodeUnit kept = TakeNodeUnit(f, TNodePath::of({secChangeForms, 4, cfData}));
    // The unit of a data node is the whole change form, hence the TChangeForm. Equal pointers show
    // that keeping it did not copy the bytes.
    EXPECT_EQ(std::get<TChangeForm>(kept.Value).Data.data(), f.ChangeForms[4].Data.data());
    // The model's next edit copies its own bytes, and the kept ones stay as they were.
    const std::vector<uint8_t> was = f.ChangeForms[4].Data.toVector();
    // Flipping one bit is certain to change the byte, so the kept form could not pass the next
    // check if it still shared this storage.
    f.ChangeForms[4].Data.edit()[0] ^= 1;
    EXPECT_EQ(std::get<TChangeForm>(kept.Value).Data.toVector(), was);
}

TEST(RestoreUnit, FloatsCompareByTheirBits)
{
    TFOSFile f = tinySave();
    const TNodePath node = TNodePath::of({secHeader, 8});
    // As floats 0.0 and -0.0 are equal, and NaN is not equal even to itself. A comparison with ==
    // would miss the first edit and report a change in the second case where there is none.
    f.Header.PlayerCurrentExperience = 0.0f;
    const TNodeUnit zero = TakeNodeUnit(f, node);
    f.Header.PlayerCurrentExperience = -0.0f;
    EXPECT_FALSE(SameNodeUnit(zero, TakeNodeUnit(f, node)));
    f.Header.PlayerCurrentExperience = std::numeric_limits<float>::quiet_NaN();
    const TNodeUnit nan = TakeNodeUnit(f, node);
    EXPECT_TRUE(SameNodeUnit(nan, TakeNodeUnit(f, node)));
}

TEST(RestoreUnit, NothingToKeepOrRestoreWhereNoValueIs)
{
    TFOSFile f = tinySave();
    // The root and a list section hold no single value, so the unit comes back empty.
    EXPECT_TRUE(TakeNodeUnit(f, TNodePath::root()).empty());
    EXPECT_TRUE(TakeNodeUnit(f, TNodePath::of({secChangeForms})).empty());

    const TNodeUnit last = TakeNodeUnit(f, TNodePath::of({secChangeForms, 2, cfVersion}));
    ASSERT_FALSE(last.empty());
    // The unit still points at position 2, which is now gone. Restoring only overwrites an
    // existing element, so it fails and does not add the form again.
    f.ChangeForms.pop_back();
    EXPECT_FALSE(RestoreNodeUnit(f, last));
    EXPECT_EQ(f.ChangeForms.size(), 2u);
}

} // namespace
