#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrusclean.h"
#include "model/papyrus/papyrushealth.h"
#include "model/papyrus/papyrussample.h"
#include "model/papyrus/papyrussizes.h"

#include "../realsaves.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/save/refid.h"
#include "model/text/vocabulary.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <string>
#include <vector>

using namespace quillmark;

namespace {

// A sample save whose script data is the synthetic block: its running scripts name instance
// 0x1000 (the one attached to nothing) in variables and the instances 0x1002 and 0x1003 as the
// ones their stacks run on; Object variables of the instances name 0x1000 to 0x1003.
TFOSFile SampleWithScripts(uint8_t formVersion = 68, uint32_t instances = 60)
{
    TFOSFile f = MakeSampleSave({200, 3, formVersion});
    for (TGlobalData &g : f.GlobalDataTable3)
        if (g.Type == kPapyrusEntryType) {
            g.Data.assign(MakePapyrusBlock({instances, 5, formVersion}));
            g.Length = uint32_t(g.Data.size());
        }
    return f;
}

std::span<const uint8_t> Block(const TFOSFile &f)
{
    return FindPapyrusEntry(f)->Data.span();
}

std::vector<uint8_t> Bytes(std::span<const uint8_t> block, TPapyrusSpan s)
{
    return {block.begin() + s.Offset, block.begin() + s.Offset + s.Size};
}

// Every instance of `after` stands in `before` with the same header and data bytes.
void ExpectKeptUnchanged(std::span<const uint8_t> before, const TPapyrusIndex &x,
                         std::span<const uint8_t> after, const TPapyrusIndex &y)
{
    std::map<uint64_t, const TPapyrusInstance *> byID;
    for (const TPapyrusInstance &i : x.Instances)
        byID[i.ID] = &i;
    for (const TPapyrusInstance &i : y.Instances) {
        ASSERT_TRUE(byID.count(i.ID)) << i.ID;
        EXPECT_EQ(Bytes(after, i.Where), Bytes(before, byID[i.ID]->Where)) << i.ID;
        EXPECT_EQ(Bytes(after, i.Data), Bytes(before, byID[i.ID]->Data)) << i.ID;
    }
    // Strings are never taken out, and what follows the instances' data stays byte for byte.
    EXPECT_EQ(Bytes(after, {0, y.ScriptCountAt}), Bytes(before, {0, x.ScriptCountAt}));
    const auto tail = [](std::span<const uint8_t> b, const TPapyrusIndex &i) {
        const uint32_t from =
            i.StructInstances.empty() ? i.Other.Offset : i.StructInstances.front().Data.Offset;
        return std::vector<uint8_t>(b.begin() + from, b.end());
    };
    EXPECT_EQ(tail(after, y), tail(before, x));
}

} // namespace

// The three choices on the synthetic block: what each removes, what running scripts keep, and
// that the result reads exactly with every element that stays unchanged.
TEST(PapyrusClean, EachChoiceRemovesItsElementsAndKeepsWhatRunningScriptsName)
{
    for (uint8_t formVersion : {61, 68}) {
        SCOPED_TRACE(int(formVersion));
        const TFOSFile f = SampleWithScripts(formVersion);
        const std::span<const uint8_t> before = Block(f);
        const TPapyrusRead x = ReadPapyrus(before, formVersion);
        ASSERT_TRUE(x.Understood) << x.Reason;
        const std::string base = WStringToStr(f.PluginInfo.Plugins.at(0));

        // The one unattached instance is the running scripts' owner: nothing goes.
        TPapyrusCleanResult r = CleanPapyrus(f, {false, true, {}}, true);
        ASSERT_TRUE(r.Understood);
        EXPECT_EQ(r.Instances, 0u);
        EXPECT_EQ(r.KeptRunning, 1u);
        EXPECT_TRUE(r.Block.empty());
        EXPECT_EQ(PapyrusCleanLines(r, false),
                  (std::vector<std::string>{"Removed 0 undefined scripts",
                                            "Removed 0 script instances", "Removed 0 references",
                                            "Kept 1 element named by running scripts"}));

        // The two stubs and their two instances go; nothing else names them.
        r = CleanPapyrus(f, {true, false, {}}, true);
        ASSERT_TRUE(r.Understood);
        EXPECT_EQ(r.UndefinedScripts, kSampleUndefinedScripts);
        EXPECT_EQ(r.Instances, 2u);
        EXPECT_EQ(r.References, 0u);
        EXPECT_EQ(r.KeptRunning, 0u);
        EXPECT_EQ(r.DanglingNames, 0u);
        TPapyrusRead y = ReadPapyrus(r.Block.span(), formVersion);
        ASSERT_TRUE(y.Understood) << y.Reason;
        EXPECT_EQ(y.Index.Scripts.size(), kSampleScripts - kSampleUndefinedScripts);
        EXPECT_EQ(y.Index.Instances.size(), x.Index.Instances.size() - 2);
        EXPECT_EQ(y.Index.Strings.size(), x.Index.Strings.size());
        EXPECT_EQ(PapyrusHealth(r.Block.span(), y.Index).UndefinedScripts, 0u);
        EXPECT_EQ(r.BytesAfter, r.Block.size());
        ExpectKeptUnchanged(before, x.Index, r.Block.span(), y.Index);

        // The base game's forms: most instances go, the two that stacks run on stay, and the
        // Object variables that named a removed instance are left as they are and counted.
        r = CleanPapyrus(f, {false, false, {base}}, true);
        ASSERT_TRUE(r.Understood);
        y = ReadPapyrus(r.Block.span(), formVersion);
        ASSERT_TRUE(y.Understood) << y.Reason;
        size_t owned = 0, ownedAfter = 0;
        const auto ownedByBase = [&](const TPapyrusInstance &i) {
            const TOwner o = ResolveRefID(f, i.RefID).Owner;
            return i.RefID != 0 && o.Kind == TOwnerKind::Plugin && o.Index == 0;
        };
        for (const TPapyrusInstance &i : x.Index.Instances)
            owned += ownedByBase(i);
        for (const TPapyrusInstance &i : y.Index.Instances) {
            if (ownedByBase(i)) {
                ++ownedAfter;
                EXPECT_TRUE(i.ID == 0x1002 || i.ID == 0x1003) << i.ID;
            }
        }
        ASSERT_GT(owned, 10u);
        EXPECT_EQ(r.Instances, owned - ownedAfter);
        EXPECT_EQ(r.KeptRunning, ownedAfter);
        EXPECT_GT(r.DanglingNames, 0u);
        EXPECT_EQ(y.Index.ActiveScripts.size(), x.Index.ActiveScripts.size());
        ExpectKeptUnchanged(before, x.Index, r.Block.span(), y.Index);

        // A dry run counts the same and makes no block.
        const TPapyrusCleanResult dry = CleanPapyrus(f, {false, false, {base}}, false);
        EXPECT_EQ(dry.Instances, r.Instances);
        EXPECT_EQ(dry.BytesAfter, r.BytesAfter);
        EXPECT_TRUE(dry.Block.empty());
    }
}

// With four instances the two of the stubs are the ones the stacks run on: the instances stay
// for the running scripts and the stubs for their instances, each counted once, under its own
// reason.
TEST(PapyrusClean, EachKeptElementIsCountedUnderOneReason)
{
    const TFOSFile f = SampleWithScripts(68, 4);
    const TPapyrusCleanResult r = CleanPapyrus(f, {true, false, {}}, false);
    ASSERT_TRUE(r.Understood) << r.Reason;
    EXPECT_EQ(r.removed(), 0u);
    EXPECT_EQ(r.KeptRunning, 2u);
    EXPECT_EQ(r.KeptForInstances, kSampleUndefinedScripts);
    EXPECT_EQ(r.KeptParents, 0u);
    EXPECT_EQ(PapyrusCleanLines(r, true),
              (std::vector<std::string>{
                  "Would remove 0 undefined scripts", "Would remove 0 script instances",
                  "Would remove 0 references", "Would keep 2 elements named by running scripts",
                  "Would keep 2 undefined scripts whose kept instances need them"}));
}

// One of a kind is said in the singular, on every line; none and many in the plural.
TEST(PapyrusClean, LinesSayOneInTheSingular)
{
    const struct
    {
        size_t n;
        std::vector<std::string> lines;
    } cases[] = {
        {1,
         {"Removed 1 undefined script", "Removed 1 script instance", "Removed 1 reference",
          "Kept 1 element named by running scripts",
          "Kept 1 undefined script whose kept instances need them",
          "Kept 1 undefined script that other scripts extend",
          "Left 1 name of removed elements in other data"}},
        {3,
         {"Removed 3 undefined scripts", "Removed 3 script instances", "Removed 3 references",
          "Kept 3 elements named by running scripts",
          "Kept 3 undefined scripts whose kept instances need them",
          "Kept 3 undefined scripts that other scripts extend",
          "Left 3 names of removed elements in other data"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        TPapyrusCleanResult r;
        r.Understood = true;
        r.UndefinedScripts = r.Instances = r.References = c.n;
        r.KeptRunning = r.KeptForInstances = r.KeptParents = r.DanglingNames = c.n;
        EXPECT_EQ(PapyrusCleanLines(r, false), c.lines);
    }
    EXPECT_EQ(PapyrusCleanLines(TPapyrusCleanResult(), false),
              (std::vector<std::string>{"Removed 0 undefined scripts", "Removed 0 script instances",
                                        "Removed 0 references"}));
}

// The plan's counts, made from one reading without a new block, are those of the clean that
// writes the block and reads it again: every count, the names left behind and the size.
TEST(PapyrusClean, PlanCountsWhatTheWrittenCleanFinds)
{
    for (uint8_t formVersion : {61, 68}) {
        SCOPED_TRACE(int(formVersion));
        const TFOSFile f = SampleWithScripts(formVersion, 400);
        const std::string base = WStringToStr(f.PluginInfo.Plugins.at(0));
        const std::string second = WStringToStr(f.PluginInfo.Plugins.at(1));
        const TPapyrusCleanPlan plan(f);
        ASSERT_TRUE(plan.understood()) << plan.reason();
        const struct
        {
            const char *name;
            TPapyrusCleanChoice choice;
        } cases[] = {
            {"undefined", {true, false, {}}},
            {"unattached", {false, true, {}}},
            {"base game", {false, false, {base}}},
            {"two plugins", {false, false, {base, second}}},
            {"everything", {true, true, {base, second}}},
            {"a plugin the save lacks", {false, false, {"Nope.esp"}}},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            const TPapyrusCleanResult counted = plan.count(c.choice);
            const TPapyrusCleanResult written = CleanPapyrus(f, c.choice, true);
            ASSERT_TRUE(counted.Understood);
            ASSERT_TRUE(written.Understood) << written.Reason;
            EXPECT_TRUE(counted.Block.empty());
            EXPECT_EQ(counted.UndefinedScripts, written.UndefinedScripts);
            EXPECT_EQ(counted.Instances, written.Instances);
            EXPECT_EQ(counted.References, written.References);
            EXPECT_EQ(counted.KeptRunning, written.KeptRunning);
            EXPECT_EQ(counted.KeptForInstances, written.KeptForInstances);
            EXPECT_EQ(counted.KeptParents, written.KeptParents);
            EXPECT_EQ(counted.DanglingNames, written.DanglingNames);
            EXPECT_EQ(counted.BytesBefore, Block(f).size());
            EXPECT_EQ(counted.BytesAfter, written.BytesAfter);
            EXPECT_EQ(written.Block.size(), written.removed() ? written.BytesAfter : 0u);
        }
        // Each plugin's count is what cleaning it alone would take or keep for running scripts.
        const std::vector<uint64_t> perPlugin = plan.pluginInstances();
        ASSERT_EQ(perPlugin.size(), f.PluginInfo.Plugins.size() + f.PluginInfo.LightPlugins.size());
        for (size_t p = 0; p < f.PluginInfo.Plugins.size(); ++p) {
            const TPapyrusCleanResult one =
                plan.count({false, false, {WStringToStr(f.PluginInfo.Plugins[p])}});
            EXPECT_EQ(perPlugin[p], one.Instances + one.KeptRunning) << p;
        }
        EXPECT_GT(perPlugin[0], 0u);
    }
}

// Two elements with one ID: the names of that ID are left behind once either goes, in the plan's
// count as in the check of the written block.
TEST(PapyrusClean, PlanCountsNamesOfASharedIDAsTheCheckDoes)
{
    TFOSFile f = SampleWithScripts(68, 60);
    TGlobalData &g = const_cast<TGlobalData &>(*FindPapyrusEntry(f));
    const TPapyrusRead x = ReadPapyrus(g.Data.span(), 68);
    ASSERT_TRUE(x.Understood) << x.Reason;
    // Instance 10 takes the ID of instance 1, which Object variables name and no running
    // script does, in its header and its data record, and loses its form (the RefID follows
    // the ID, a 4-byte string index, the flags and a 16-bit value).
    const TPapyrusInstance &shared = x.Index.Instances[10];
    const uint64_t id = x.Index.Instances[1].ID;
    std::vector<uint8_t> &block = g.Data.edit();
    std::memcpy(block.data() + shared.Where.Offset, &id, 8);
    std::memcpy(block.data() + shared.Data.Offset, &id, 8);
    std::memset(block.data() + shared.Where.Offset + 16, 0, 3);
    ASSERT_TRUE(ReadPapyrus(Block(f), 68).Understood);

    const TPapyrusCleanChoice unattached{false, true, {}};
    const TPapyrusCleanResult counted = TPapyrusCleanPlan(f).count(unattached);
    const TPapyrusCleanResult written = CleanPapyrus(f, unattached, true);
    ASSERT_TRUE(written.Understood) << written.Reason;
    EXPECT_EQ(written.Instances, 1u);
    EXPECT_GT(written.DanglingNames, 0u);
    EXPECT_EQ(counted.DanglingNames, written.DanglingNames);
    EXPECT_EQ(counted.BytesAfter, written.BytesAfter);
}

// A choice that brings a plan is cleaned from it while the save holds the block it read; once
// the block is another, the clean reads that one.
TEST(PapyrusClean, ChoiceUsesItsPlanOnlyForTheBlockItRead)
{
    TFOSFile f = SampleWithScripts(68, 200);
    TPapyrusCleanChoice choice;
    choice.Plugins = {WStringToStr(f.PluginInfo.Plugins.at(0))};
    choice.Plan = std::make_shared<const TPapyrusCleanPlan>(f);
    ASSERT_TRUE(choice.Plan->isOf(f));
    const TPapyrusCleanResult fromPlan = CleanPapyrus(f, choice, true);
    EXPECT_EQ(fromPlan.Instances, choice.Plan->count(choice).Instances);
    EXPECT_GT(fromPlan.Instances, 0u);

    // Fewer instances: the old plan's counts would be too many.
    for (TGlobalData &g : f.GlobalDataTable3)
        if (g.Type == kPapyrusEntryType) {
            g.Data.assign(MakePapyrusBlock({40, 5, 68}));
            g.Length = uint32_t(g.Data.size());
        }
    EXPECT_FALSE(choice.Plan->isOf(f));
    TPapyrusCleanChoice fresh = choice;
    fresh.Plan.reset();
    const TPapyrusCleanResult again = CleanPapyrus(f, choice, true);
    const TPapyrusCleanResult expected = CleanPapyrus(f, fresh, true);
    ASSERT_TRUE(again.Understood) << again.Reason;
    EXPECT_LT(expected.Instances, fromPlan.Instances);
    EXPECT_EQ(again.Instances, expected.Instances);
    EXPECT_EQ(again.Block.toVector(), expected.Block.toVector());
}

// The clean reports its progress as it writes and checks the new block, and a break there
// leaves no block to apply; unbroken, the progress changes nothing of the result.
TEST(PapyrusClean, ProgressSeesTheCleanAndBreakStopsIt)
{
    const TFOSFile f = SampleWithScripts(68, 30000);
    const TPapyrusCleanChoice choice{false, false, {WStringToStr(f.PluginInfo.Plugins.at(0))}};
    const TPapyrusCleanResult plain = CleanPapyrus(f, choice, true);
    ASSERT_GT(plain.Instances, 0u);

    std::vector<int> positions;
    const TPapyrusCleanResult watched =
        CleanPapyrus(f, choice, true, [&](int position, bool &) { positions.push_back(position); });
    ASSERT_FALSE(watched.Broken);
    EXPECT_EQ(watched.Block.toVector(), plain.Block.toVector());
    EXPECT_EQ(watched.DanglingNames, plain.DanglingNames);
    ASSERT_GE(positions.size(), 2u);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GE(positions.front(), 0);
    EXPECT_LE(positions.back(), 100);

    // Broken at the first report, in the check, and at the last one.
    for (const size_t at : {size_t(0), positions.size() / 2, positions.size() - 1}) {
        SCOPED_TRACE(at);
        size_t seen = 0;
        TFOSFile copy = f;
        TPapyrusCleanResult broken =
            CleanPapyrus(copy, choice, true, [&](int, bool &stop) { stop = seen++ == at; });
        EXPECT_TRUE(broken.Broken);
        EXPECT_TRUE(broken.Understood);
        EXPECT_TRUE(broken.Block.empty());
        EXPECT_EQ(seen, at + 1);
        const std::vector<uint8_t> before = FindPapyrusEntry(copy)->Data.toVector();
        EXPECT_FALSE(ApplyPapyrusClean(copy, std::move(broken)));
        EXPECT_EQ(FindPapyrusEntry(copy)->Data.toVector(), before);
    }
}

// A plan's one reading reports how far into the block it has got, and a break leaves a plan
// that counts nothing; unbroken, the progress changes none of its counts.
TEST(PapyrusClean, PlanReadingReportsProgressAndBreaks)
{
    const TFOSFile f = SampleWithScripts(68, 30000);
    const TPapyrusCleanChoice choice{true, true, {WStringToStr(f.PluginInfo.Plugins.at(0))}};
    std::vector<int> positions;
    const TPapyrusCleanPlan watched(f, [&](int position, bool &) { positions.push_back(position); });
    ASSERT_TRUE(watched.understood()) << watched.reason();
    EXPECT_FALSE(watched.broken());
    const TPapyrusCleanResult counted = watched.count(choice);
    const TPapyrusCleanResult plain = TPapyrusCleanPlan(f).count(choice);
    EXPECT_EQ(counted.Instances, plain.Instances);
    EXPECT_EQ(counted.UndefinedScripts, plain.UndefinedScripts);
    EXPECT_EQ(counted.BytesAfter, plain.BytesAfter);
    ASSERT_GE(positions.size(), 2u);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GE(positions.front(), 0);
    EXPECT_LE(positions.back(), 100);

    for (const size_t at : {size_t(0), positions.size() - 1}) {
        SCOPED_TRACE(at);
        size_t seen = 0;
        const TPapyrusCleanPlan broken(f, [&](int, bool &stop) { stop = seen++ == at; });
        EXPECT_TRUE(broken.broken());
        EXPECT_FALSE(broken.understood());
        EXPECT_EQ(seen, at + 1);
        EXPECT_EQ(broken.count(choice).removed(), 0u);
    }
}

// Applied, the cleaned block goes into the save with its length, and the save writes and
// loads with the block reading exactly; a block that does not read is refused untouched.
TEST(PapyrusClean, AppliedBlockSavesAndDamageChangesNothing)
{
    TFOSFile f = SampleWithScripts();
    TPapyrusCleanResult r = CleanPapyrus(f, {true, false, {}}, true);
    const size_t size = r.Block.size();
    ASSERT_TRUE(ApplyPapyrusClean(f, std::move(r)));
    EXPECT_EQ(FindPapyrusEntry(f)->Data.size(), size);
    EXPECT_EQ(FindPapyrusEntry(f)->Length, size);
    const std::string path = ::testing::TempDir() + "/cleaned.fos";
    ASSERT_EQ(SaveFOSFileInMode(f, path, TSaveMode::Normal), 0);
    TFOSFile g;
    ASSERT_EQ(LoadFOSFile(g, path), 0);
    EXPECT_TRUE(ReadPapyrus(Block(g), g.FormVersion).Understood);
    EXPECT_EQ(ReadPapyrus(Block(g), g.FormVersion).Index.Scripts.size(),
              kSampleScripts - kSampleUndefinedScripts);
    std::filesystem::remove(path);

    // Cut in the middle of the instances' data: not understood, nothing to apply, the block as
    // it was.
    TFOSFile damaged = SampleWithScripts();
    for (TGlobalData &e : damaged.GlobalDataTable3)
        if (e.Type == kPapyrusEntryType)
            e.Data.edit().resize(e.Data.size() / 2);
    const std::vector<uint8_t> was = FindPapyrusEntry(damaged)->Data.toVector();
    r = CleanPapyrus(damaged, {true, true, {}}, true);
    EXPECT_FALSE(r.Understood);
    EXPECT_FALSE(r.Reason.empty());
    EXPECT_FALSE(ApplyPapyrusClean(damaged, std::move(r)));
    EXPECT_EQ(FindPapyrusEntry(damaged)->Data.toVector(), was);
}

// Grouped by script, every instance and reference counts once; by plugin, every instance.
TEST(PapyrusClean, SizesAddUpToTheInstances)
{
    const TFOSFile f = SampleWithScripts();
    const std::span<const uint8_t> block = Block(f);
    const TPapyrusRead x = ReadPapyrus(block, f.FormVersion);
    ASSERT_TRUE(x.Understood);
    uint64_t all = 0;
    for (const auto *list : {&x.Index.Instances, &x.Index.References})
        for (const TPapyrusInstance &i : *list)
            all += i.Where.Size + i.Data.Size;
    const auto sum = [](const std::vector<TPapyrusSizeRow> &rows, bool bytes) {
        return std::accumulate(rows.begin(), rows.end(), uint64_t(0),
                               [bytes](uint64_t s, const TPapyrusSizeRow &r) {
                                   return s + (bytes ? r.Bytes : r.Instances);
                               });
    };
    const auto byScript = PapyrusSizes(f, block, x.Index, TPapyrusGroup::Script);
    EXPECT_EQ(sum(byScript, false), x.Index.Instances.size() + x.Index.References.size());
    EXPECT_EQ(sum(byScript, true), all);
    for (size_t i = 1; i < byScript.size(); ++i)
        EXPECT_GE(byScript[i - 1].Bytes, byScript[i].Bytes);
    size_t undefined = 0;
    for (const TPapyrusSizeRow &r : byScript)
        undefined += r.Undefined;
    EXPECT_EQ(undefined, kSampleUndefinedScripts);

    const auto byPlugin = PapyrusSizes(f, block, x.Index, TPapyrusGroup::Plugin);
    EXPECT_EQ(sum(byPlugin, false), x.Index.Instances.size());
    const auto unattached = std::find_if(byPlugin.begin(), byPlugin.end(),
                                         [](const auto &r) { return r.Name == kUnattachedGroup; });
    ASSERT_NE(unattached, byPlugin.end());
    EXPECT_EQ(unattached->Instances, 1u);

    const TSizeCsv csv = PapyrusSizesCsv(byPlugin, TPapyrusGroup::Plugin, block.size(), ";");
    EXPECT_EQ(csv.Header, "Plugin;Instances;Bytes;Share of script data (%)");
    ASSERT_EQ(csv.Rows.size(), byPlugin.size());
    EXPECT_EQ(csv.Rows.front().rfind(byPlugin.front().Name + ";", 0), 0u);

    const TPapyrusFileHealth h = PapyrusFileHealth(f, block, x.Index);
    EXPECT_EQ(h.UndefinedInstances, 2u);
    EXPECT_EQ(h.ActiveScripts, kSampleActiveScripts);
    EXPECT_EQ(h.UnattachedInstances, 1u);
}

// On the game's own save: one unattached instance, which goes, and the save still reads.
TEST(PapyrusClean, RealSaveLosesItsOneUnattachedInstance)
{
    const std::string path = realsaves::LaunchEraSample();
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << realsaves::NotFound(path);
    TFOSFile f;
    ASSERT_EQ(LoadFOSFile(f, path), 0);
    TPapyrusCleanResult r = CleanPapyrus(f, {false, true, {}}, true);
    ASSERT_TRUE(r.Understood) << r.Reason;
    EXPECT_EQ(r.Instances, 1u);
    EXPECT_EQ(r.UndefinedScripts + r.References + r.KeptRunning, 0u);
    EXPECT_EQ(CleanPapyrus(f, {true, false, {}}, false).removed(), 0u);
    ASSERT_TRUE(ApplyPapyrusClean(f, std::move(r)));
    const std::string out = ::testing::TempDir() + "/real-cleaned.fos";
    ASSERT_EQ(SaveFOSFileInMode(f, out, TSaveMode::Normal), 0);
    TFOSFile g;
    ASSERT_EQ(LoadFOSFile(g, out), 0);
    const TPapyrusRead y = ReadPapyrus(Block(g), g.FormVersion);
    ASSERT_TRUE(y.Understood) << y.Reason;
    EXPECT_EQ(y.Index.Instances.size(), 15954u);
    EXPECT_EQ(PapyrusHealth(Block(g), y.Index).UnattachedInstances, 0u);
    std::filesystem::remove(out);
}

// A block that does not read is no reason to touch it: the save loads, and a Normal save of it
// writes the block byte for byte, the file the same as the one it was loaded from.
TEST(PapyrusClean, NotUnderstoodBlockSavesByteForByte)
{
    TFOSFile f = SampleWithScripts(61);
    const TPapyrusRead x = ReadPapyrus(Block(f), 61);
    ASSERT_TRUE(x.Understood);
    // The first instance's data: ID, flag, a 2-byte state, a u32, [a u32,] the variable count;
    // its first variable's type becomes one that does not exist.
    for (TGlobalData &g : f.GlobalDataTable3)
        if (g.Type == kPapyrusEntryType) {
            const TPapyrusInstance &i = x.Index.Instances.front();
            const uint8_t flag = g.Data[i.Data.Offset + 8];
            g.Data.edit()[i.Data.Offset + 8 + 1 + 2 + 4 + (flag & 4 ? 4 : 0) + 4] = 9;
        }
    const TPapyrusRead damaged = ReadPapyrus(Block(f), 61);
    ASSERT_FALSE(damaged.Understood);
    EXPECT_EQ(damaged.Reason, "script instance data 1: variable type 9 is unknown");

    const std::string a = ::testing::TempDir() + "/damaged-a.fos";
    const std::string b = ::testing::TempDir() + "/damaged-b.fos";
    ASSERT_EQ(SaveFOSFileInMode(f, a, TSaveMode::Normal), 0);
    TFOSFile g;
    ASSERT_EQ(LoadFOSFile(g, a), 0);
    EXPECT_EQ(Block(g).size(), Block(f).size());
    EXPECT_TRUE(std::equal(Block(g).begin(), Block(g).end(), Block(f).begin()));
    ASSERT_EQ(SaveFOSFileInMode(g, b, TSaveMode::Normal), 0);
    const std::string bytesA = test::readText(a);
    const std::string bytesB = test::readText(b);
    EXPECT_EQ(bytesA.size(), bytesB.size());
    EXPECT_TRUE(bytesA == bytesB);
    EXPECT_FALSE(CleanPapyrus(g, {true, true, {}}, true).Understood);
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}
