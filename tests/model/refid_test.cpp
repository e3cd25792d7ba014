/*
 * Resolves the three-byte RefIDs of change forms to a form ID and an owning plugin, then uses that
 * ownership to find and remove a plugin's forms. Hand-made lists cover the kinds of RefID and the
 * indexes that point past a list; generated samples and a save from the game check the same rules
 * on many forms. The StripPlugin tests go from a name to an owner, from there to form positions,
 * and then to removal, which must leave the lists untouched. The form version matters throughout,
 * since light plugins exist from version 68.
 */
#include "model/edits/fosedits.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/save/refid.h"
#include "model/text/vocabulary.h"
#include "../realsaves.h"
#include "testutil.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace quillmark {
namespace {

const std::string kRealSave = realsaves::LaunchEraSample();

// An array entry stores its three low bytes first and the load index last: 34 12 00 with 02 reads
// 0x02001234. With 0xFE in front, the next twelve bits are the light plugin's index: 0xFE003456
// gives 0x003 and 0xFE00A000 gives 0x00A, which is 10.
TFOSFile saveWithLists(uint8_t formVersion)
{
    TFOSFile f = test::tinySave({.formVersion = formVersion, .plugins = 3,
                                 .lightPlugins = formVersion >= 68 ? 4 : 0});
    // Entry 1: 0x02001234 (plugin 2); 2: 0xFE003456 (light plugin 3 from form version 68);
    // 3: 0x20000001 (plugin 32, past the list); 4: 0xFE00A000 (light plugin 10, past the list).
    f.FormIDArray = {{{0x34, 0x12, 0x00}, 0x02},
                     {{0x56, 0x34, 0x00}, 0xFE},
                     {{0x01, 0x00, 0x00}, 0x20},
                     {{0x00, 0xA0, 0x00}, 0xFE}};
    return f;
}

// The top two bits of the first byte choose the kind and the other 22 are the value: 0x41 is 01
// for the base game, 0x80 is 10 for created, 0xC0 is 11 for unknown. So 41 A2 B3 becomes
// 0x0001A2B3, and BF FF FF becomes 0xFF3FFFFF. Array values count from 1; value 0 is form ID 0 and
// belongs to plugin 0.
TEST(RefID, ResolvesEveryKindAndNeverReadsPastAList)
{
    const struct
    {
        const char *what;
        uint8_t formVersion;
        TFormID id;
        TRefKind kind;
        uint32_t formID;
        // The owner's index depends on its kind: a place in a list, the load index of a missing
        // plugin, or the number of a missing array entry. Created and unknown forms have 0.
        TOwner owner;
    } cases[] = {
        {"array, value 0", 68, {0x00, 0x00, 0x00}, TRefKind::FormIDArray, 0, {TOwnerKind::Plugin, 0}},
        {"array entry 1", 68, {0x00, 0x00, 0x01}, TRefKind::FormIDArray, 0x02001234,
         {TOwnerKind::Plugin, 2}},
        {"array entry 2, light", 68, {0x00, 0x00, 0x02}, TRefKind::FormIDArray, 0xFE003456,
         {TOwnerKind::LightPlugin, 3}},
        {"array entry 2 before light plugins", 61, {0x00, 0x00, 0x02}, TRefKind::FormIDArray,
         0xFE003456, {TOwnerKind::MissingPlugin, 0xFE}},
        {"array entry 3, plugin past the list", 68, {0x00, 0x00, 0x03}, TRefKind::FormIDArray,
         0x20000001, {TOwnerKind::MissingPlugin, 0x20}},
        {"array entry 4, light plugin past the list", 68, {0x00, 0x00, 0x04},
         TRefKind::FormIDArray, 0xFE00A000, {TOwnerKind::MissingLightPlugin, 10}},
        {"array index past the end", 68, {0x00, 0x01, 0x00}, TRefKind::FormIDArray, 0,
         {TOwnerKind::MissingFormIDEntry, 0x100}},
        {"base game", 68, {0x41, 0xA2, 0xB3}, TRefKind::BaseGame, 0x0001A2B3,
         {TOwnerKind::Plugin, 0}},
        {"created", 61, {0x80, 0x12, 0x34}, TRefKind::Created, 0xFF001234,
         {TOwnerKind::Created, 0}},
        {"created, highest value", 68, {0xBF, 0xFF, 0xFF}, TRefKind::Created, 0xFF3FFFFF,
         {TOwnerKind::Created, 0}},
        {"unknown", 68, {0xC0, 0x00, 0x05}, TRefKind::Unknown, 0, {TOwnerKind::Unknown, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Built for each case because the version decides what 0xFE means: a light plugin in
        // version 68, but plain plugin number 254, past the list, in version 61.
        const TFOSFile f = saveWithLists(c.formVersion);
        TChangeForm cf;
        cf.FormID = c.id;
        const TResolvedForm r = ResolveChangeForm(f, cf);
        EXPECT_EQ(r.Kind, c.kind);
        EXPECT_EQ(r.FormID, c.formID);
        EXPECT_EQ(r.Owner, c.owner);
        // The script data holds the three bytes as one big-endian number; what lies above
        // them is no part of the RefID.
        const uint32_t bare = uint32_t(c.id[0]) << 16 | uint32_t(c.id[1]) << 8 | c.id[2];
        // For 41 A2 B3 the two values are 0x0041A2B3 and 0xAB41A2B3, and both must resolve alike.
        for (const uint32_t value : {bare, bare | 0xAB000000u}) {
            const TResolvedForm s = ResolveRefID(f, value);
            EXPECT_EQ(s.Kind, c.kind);
            EXPECT_EQ(s.FormID, c.formID);
            EXPECT_EQ(s.Owner, c.owner);
        }
    }
}

TEST(RefID, NamesOwners)
{
    TFOSFile f = saveWithLists(68);
    // The expected names are read from the lists themselves, so the test does not depend on how
    // the helper names its plugins.
    const std::string second = WStringToStr(f.PluginInfo.Plugins[2]);
    const std::string light = WStringToStr(f.PluginInfo.LightPlugins[3]);
    EXPECT_EQ(OwnerText(f, {TOwnerKind::Plugin, 2}), second);
    EXPECT_EQ(OwnerText(f, {TOwnerKind::LightPlugin, 3}), light);
    EXPECT_EQ(OwnerText(f, {TOwnerKind::Created, 0}), "Created in the save");
    EXPECT_EQ(OwnerText(f, {TOwnerKind::MissingPlugin, 32}), "missing plugin 32");
    EXPECT_EQ(OwnerText(f, {TOwnerKind::MissingLightPlugin, 10}), "missing light plugin 10");
    EXPECT_EQ(OwnerText(f, {TOwnerKind::MissingFormIDEntry, 256}), "missing Form ID array entry 256");
    EXPECT_EQ(OwnerText(f, {TOwnerKind::Unknown, 0}), "Unknown");
    // An owner found before a plugin was removed names it as missing rather than reading on.
    f.PluginInfo.Plugins.resize(1);
    EXPECT_EQ(OwnerText(f, {TOwnerKind::Plugin, 2}), "missing plugin 2");
    // A form ID is shown as eight upper-case hex digits with its leading zeros.
    EXPECT_EQ(FormIDText(0x0001A2B3), "0001A2B3");
}

TEST(RefID, SamplesOwnFormsThroughEveryKindOfList)
{
    // Both sides of the version limit are sampled, because the light plugin checks at the end turn
    // around between them.
    for (const uint8_t version : {uint8_t{61}, uint8_t{68}}) {
        SCOPED_TRACE(static_cast<int>(version));
        const TFOSFile f = MakeSampleSave({.Forms = 4000, .Seed = 2, .FormVersion = version});
        std::map<TOwnerKind, size_t> owners;
        std::map<TRefKind, size_t> kinds;
        for (const TChangeForm &cf : f.ChangeForms) {
            const TResolvedForm r = ResolveChangeForm(f, cf);
            ++kinds[r.Kind];
            ++owners[r.Owner.Kind];
        }
        // Out of 4000 forms, about 1080 to 1320 must go through the form ID array.
        EXPECT_NEAR(static_cast<double>(kinds[TRefKind::FormIDArray]) / 4000, 0.30, 0.03);
        EXPECT_GT(kinds[TRefKind::Created], 0u);
        EXPECT_EQ(kinds[TRefKind::Unknown], 0u);
        // Indexing the map with a kind that did not occur adds it with a count of 0, so absent
        // kinds simply add nothing to the sum.
        EXPECT_EQ(owners[TOwnerKind::MissingPlugin] + owners[TOwnerKind::MissingLightPlugin] +
                      owners[TOwnerKind::MissingFormIDEntry],
                  0u);
        if (version >= 68)
            EXPECT_GT(owners[TOwnerKind::LightPlugin], 100u);
        else
            EXPECT_EQ(owners[TOwnerKind::LightPlugin], 0u);
    }
}

TEST(RefID, RealSaveFormsAreTheBaseGamesOrCreated)
{
    if (!std::filesystem::exists(kRealSave))
        GTEST_SKIP() << realsaves::NotFound(kRealSave);
    TFOSFile f;
    ASSERT_EQ(LoadFOSFile(f, kRealSave), 0);
    size_t created = 0;
    for (const TChangeForm &cf : f.ChangeForms) {
        const TResolvedForm r = ResolveChangeForm(f, cf);
        // Stops at the first form of another kind and prints its form ID, as the branches below
        // have no case for it.
        ASSERT_TRUE(r.Kind == TRefKind::BaseGame || r.Kind == TRefKind::Created)
            << FormIDText(r.FormID);
        if (r.Kind == TRefKind::BaseGame) {
            // The parentheses are needed: without them the macro would take the comma inside the
            // braces as one between its arguments.
            EXPECT_EQ(r.Owner, (TOwner{TOwnerKind::Plugin, 0}));
            EXPECT_EQ(OwnerText(f, r.Owner), "Fallout4.esm");
        } else {
            EXPECT_EQ(r.Owner.Kind, TOwnerKind::Created);
            ++created;
        }
    }
    // Without a created form the else branch above would have checked nothing.
    EXPECT_GT(created, 0u);
}

} // namespace
} // namespace quillmark

namespace quillmark {
namespace {

TEST(StripPlugin, RemovesExactlyThePluginsFormsAndKeepsTheRestByteForByte)
{
    // One regular and one light plugin, so that both lists are searched and both ways of computing
    // an owner are used.
    for (const char *name : {"DLCCoast.esm", "TinyFixes.esl"}) {
        SCOPED_TRACE(name);
        TFOSFile f = MakeSampleSave({.Forms = 3000, .Seed = 6, .FormVersion = 68});
        // The positions found below index this unchanged copy too, which lets the kept forms be
        // worked out independently of the removal.
        const TFOSFile before = f;
        const std::optional<TOwner> owner = FindPlugin(f, name);
        ASSERT_TRUE(owner.has_value());
        const std::vector<int32_t> positions = FormsOfPlugin(f, name);
        ASSERT_GT(positions.size(), 10u);
        // The name is listed once here, so the search by name and the search by owner must agree.
        EXPECT_EQ(positions, FormsOwnedBy(f, *owner));
        EXPECT_EQ(RemoveChangeForms(f, positions), positions.size());

        // What is left is the other forms, in order and unchanged, and the lists stay.
        std::vector<const TChangeForm *> kept;
        size_t next = 0;
        // Walks the old forms and the ascending positions side by side. With positions 1 and 3 of
        // five forms, forms 0, 2 and 4 are kept.
        for (size_t i = 0; i < before.ChangeForms.size(); ++i) {
            if (next < positions.size() && positions[next] == static_cast<int32_t>(i))
                ++next;
            else
                kept.push_back(&before.ChangeForms[i]);
        }
        ASSERT_EQ(f.ChangeForms.size(), kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            const TChangeForm &a = f.ChangeForms[i], &b = *kept[i];
            // Compares field by field, so a form that moved up after the removal must still be the
            // same form, down to its stored data.
            ASSERT_TRUE(a.FormID == b.FormID && a.Type == b.Type && a.ChangeFlags == b.ChangeFlags &&
                        a.Length2 == b.Length2 && a.Data == b.Data)
                << "form " << i;
            EXPECT_NE(ResolveChangeForm(f, a).Owner, *owner);
        }
        // The lists must not shrink: form IDs refer to plugins by index and RefIDs to array
        // entries by number, so a dropped element would give the forms behind it another owner.
        EXPECT_EQ(f.PluginInfo.Plugins.size(), before.PluginInfo.Plugins.size());
        EXPECT_EQ(f.PluginInfo.LightPlugins.size(), before.PluginInfo.LightPlugins.size());
        EXPECT_EQ(f.FormIDArray.size(), before.FormIDArray.size());
    }
}

TEST(StripPlugin, TakesTheFormsOfEveryListingOfTheName)
{
    // A plugin listed twice (a damaged or hand-edited list) is one plugin to the user: the
    // size report shows one row for it, and removing its forms takes them all.
    TFOSFile f = MakeSampleSave({.Forms = 3000, .Seed = 6, .FormVersion = 68});
    // The owners' forms are collected before the name is doubled. Changing the name afterwards
    // does not change which index a form resolves to.
    const std::vector<int32_t> first = FormsOwnedBy(f, {TOwnerKind::Plugin, 1});
    const std::vector<int32_t> second = FormsOwnedBy(f, {TOwnerKind::Plugin, 2});
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    f.PluginInfo.Plugins[2] = f.PluginInfo.Plugins[1];
    std::vector<int32_t> both = first;
    for (const int32_t p : second)
        both.push_back(p);
    // FormsOfPlugin gives the positions in file order, not one listing after the other, so the
    // joined list is sorted before comparing.
    std::sort(both.begin(), both.end());
    EXPECT_EQ(FormsOfPlugin(f, WStringToStr(f.PluginInfo.Plugins[1])), both);
    EXPECT_TRUE(FormsOfPlugin(f, "Nope.esp").empty());
    // Nothing but plugins: the forms made in the save have no plugin's name.
    EXPECT_TRUE(FormsOfPlugin(f, "Created in the save").empty());
}

// An exact name gives a list and an index; a name in another case gives nothing. A version 61 save
// has no light plugins, so the same .esl name is not found there.
TEST(StripPlugin, FindsPluginsByTheirExactName)
{
    const TFOSFile v68 = MakeSampleSave({.Forms = 10, .FormVersion = 68});
    const TFOSFile v61 = MakeSampleSave({.Forms = 10, .FormVersion = 61});
    EXPECT_EQ(FindPlugin(v68, "Fallout4.esm"), (TOwner{TOwnerKind::Plugin, 0}));
    EXPECT_EQ(FindPlugin(v68, "TinyFixes.esl"), (TOwner{TOwnerKind::LightPlugin, 3}));
    EXPECT_EQ(FindPlugin(v68, "tinyfixes.esl"), std::nullopt);
    EXPECT_EQ(FindPlugin(v68, "Nope.esp"), std::nullopt);
    EXPECT_EQ(FindPlugin(v61, "TinyFixes.esl"), std::nullopt);
}

// Answers a failed exact search, so a name that is listed as typed gets no suggestion. A missing
// last letter is a real difference, as in "Fallout4.es".
TEST(StripPlugin, SuggestsTheNameThatDiffersOnlyInCase)
{
    const TFOSFile v68 = MakeSampleSave({.Forms = 10, .FormVersion = 68});
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"fallout4.esm", "Fallout4.esm"},
        {"FALLOUT4.ESM", "Fallout4.esm"},
        {"tinyfixes.ESL", "TinyFixes.esl"}, // a light plugin
        {"Fallout4.esm", std::nullopt},     // listed as given: nothing to suggest
        {"Fallout4.esp", std::nullopt},     // differs in more than case
        {"Fallout4.es", std::nullopt},
    };
    for (const auto &[name, suggestion] : cases)
        EXPECT_EQ(PluginNameIgnoringCase(v68, name), suggestion) << name;
}

// A regular plugin shows two hex digits. A light one shows FE and three digits, so index 300 reads
// FE:12C. Owners that are no listed plugin have no load index and give an empty text.
TEST(RefID, LoadIndexTexts)
{
    const std::pair<TOwner, std::string> cases[] = {
        {{TOwnerKind::Plugin, 0}, "00"},
        {{TOwnerKind::Plugin, 0x0A}, "0A"},
        {{TOwnerKind::Plugin, 0xFD}, "FD"},
        {{TOwnerKind::LightPlugin, 0}, "FE:000"},
        {{TOwnerKind::LightPlugin, 0x12C}, "FE:12C"},
        {{TOwnerKind::Created, 0}, ""},
        {{TOwnerKind::MissingPlugin, 3}, ""},
    };
    for (const auto &[owner, text] : cases)
        EXPECT_EQ(LoadIndexText(owner), text) << text;
}

} // namespace
} // namespace quillmark
