#include "model/fosio.h"
#include "testutil.h"
#include "model/vocabulary.h"

#include <cstring>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using test::TempDir;

struct Cut
{
    const char *what;
    size_t offset; // the file keeps this many bytes
    int step;
};

// Writes `bytes` to a file and loads it.
int loadBytes(const std::vector<uint8_t> &bytes, TFOSFile &f, int &io,
              const TProgressEvent &progress = {})
{
    TempDir dir;
    test::writeFile(dir.file("in.fos"), bytes);
    return LoadFOSFile(f, dir.file("in.fos"), progress, &io);
}

void expectCuts(const std::vector<uint8_t> &full, const std::vector<Cut> &cuts)
{
    for (const Cut &c : cuts) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.offset, full.size());
        TFOSFile f;
        int io = -1;
        EXPECT_EQ(loadBytes({full.begin(), full.begin() + static_cast<long>(c.offset)}, f, io),
                  c.step);
        EXPECT_EQ(io, kIOShortRead);
        ClearFOSFile(f); // a half-read model must still be releasable
    }
}

TEST(Loader, StepOfTheFieldThatRanPastTheEnd)
{
    TFOSFile model = test::tinySave();
    const std::vector<uint8_t> full = test::saveBytes(model);
    const TFileLocationTable &t = model.FileLocationTable;
    const size_t flt = t.GlobalDataTable1Offset - 100;
    const size_t firstPlugin = flt - model.PluginInfoSize + 1;
    const size_t gd1 = t.GlobalDataTable1Offset, gd2 = t.GlobalDataTable2Offset;
    const size_t cfs = t.ChangeFormsOffset, gd3 = t.GlobalDataTable3Offset;
    const size_t ids = t.FormIDArrayCountOffset, u3 = t.Unknown3TableOffset;
    expectCuts(full, {
                         {"empty file", 0, 3},
                         {"inside the magic", 5, 3},
                         {"inside the player name", 27, 7},
                         {"inside the first plugin name", firstPlugin + 3, 23},
                         {"inside the first table word", flt + 2, 25},
                         {"inside the first unused word", flt + 41, 35},
                         {"table 1, first type", gd1 + 1, 50},
                         {"table 1, first data", gd1 + 8 + 3, 52},
                         {"table 1, entry after data", gd1 + 14 + 1, 53},
                         {"table 2 after an empty entry", gd2 + 1, 55},
                         {"first change form data", cfs + 11 + 5, 67},
                         {"last change form length 2", gd3 - 1, 80},
                         {"table 3, first type", gd3 + 1, 81},
                         {"form ID array count", ids + 2, 87},
                         {"second form ID entry", ids + 4 + 4 + 2, 89},
                         {"visited worldspace count", ids + 12 + 1, 90},
                         {"unknown 3 size", u3 + 1, 93},
                         {"unknown 3 count", u3 + 5, 94},
                         {"first unknown 3 entry", u3 + 8 + 3, 95},
                         {"empty last unknown 3 entry", u3 + 8 + 7 + 1, 96},
                     });
}

TEST(Loader, LightPluginsAreStepsBeforeTheTable)
{
    TFOSFile model = test::tinySave({.formVersion = 68, .plugins = 2, .lightPlugins = 1});
    const std::vector<uint8_t> full = test::saveBytes(model);
    const size_t flt = model.FileLocationTable.GlobalDataTable1Offset - 100;
    // "Light0.esl" is 10 bytes: count at flt-14, name at flt-12.
    expectCuts(full, {
                         {"light count", flt - 13, 25},
                         {"light name", flt - 5, 26},
                         {"first table word", flt + 1, 27},
                     });
    TFOSFile f;
    int io = -1;
    ASSERT_EQ(loadBytes(full, f, io), 0);
    ASSERT_EQ(f.PluginInfo.LightPlugins.size(), 1u);
    EXPECT_EQ(WStringToStr(f.PluginInfo.LightPlugins[0]), "Light0.esl");
    EXPECT_EQ(f.PluginInfo.LightCount, 1);
    EXPECT_EQ(f.ChangeForms.size(), 3u); // the rest of the file is read in step
}

TEST(Loader, EmptyTextsAreOneStepEach)
{
    TFOSFile model = test::tinySave({.emptyTexts = true});
    const std::vector<uint8_t> full = test::saveBytes(model);
    // Empty name at 24..25, level 26..29, location length at 30.
    expectCuts(full, {{"player level", 27, 8}, {"location", 31, 9}});
}

TEST(Loader, ReadsEveryFieldOfAFileItWroteAndIgnoresTrailingBytes)
{
    TFOSFile model = test::tinySave();
    std::vector<uint8_t> bytes = test::saveBytes(model);
    bytes.insert(bytes.end(), {1, 2, 3, 4});
    TFOSFile f;
    int io = -1;
    ASSERT_EQ(loadBytes(bytes, f, io), 0);
    EXPECT_EQ(io, 0);
    EXPECT_TRUE(HoldsSave(f));
    EXPECT_EQ(WStringToStr(f.Header.PlayerName), "Nate");
    EXPECT_EQ(f.Header.PlayerCurrentExperience, 10.5f);
    EXPECT_EQ(f.Screenshot, model.Screenshot);
    EXPECT_EQ(f.FileLocationTable.words(), model.FileLocationTable.words());
    ASSERT_EQ(f.ChangeForms.size(), 3u);
    EXPECT_EQ(f.ChangeForms[1].Length2, 600u);
    EXPECT_TRUE(f.ChangeForms[1].isCompressed());
    EXPECT_EQ(f.ChangeForms[1].Data, model.ChangeForms[1].Data);
    EXPECT_TRUE(f.ChangeForms[2].Data.empty());
    EXPECT_EQ(f.GlobalDataTable1[1].Length, 0u);
    EXPECT_EQ(f.FormIDArray[1].Count, 2);
    EXPECT_EQ(f.VisitedWorldspaces, model.VisitedWorldspaces);
    EXPECT_EQ(f.Unknown3Table.Entries, model.Unknown3Table.Entries);
    // Saved again it is the same file, without the trailing bytes.
    bytes.resize(bytes.size() - 4);
    EXPECT_EQ(test::saveBytes(f), bytes);
}

void patchU32(std::vector<uint8_t> &bytes, size_t offset, uint32_t value)
{
    std::memcpy(&bytes[offset], &value, 4);
}

TEST(Loader, ValidationFailuresKeepTheIOCode)
{
    TFOSFile model = test::tinySave();
    const std::vector<uint8_t> full = test::saveBytes(model);
    const size_t widthAt = 16 + model.HeaderSize - 8;
    struct Case
    {
        const char *what;
        size_t offset;
        uint32_t value;
        int step;
    };
    const Case cases[] = {
        {"width 4097", widthAt, 4097, 16},
        {"height 4097", widthAt + 4, 4097, 17},
        {"width 4 billion", widthAt, 0xFFFFFFFFu, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = full;
        patchU32(bytes, c.offset, c.value);
        TFOSFile f;
        int io = -1;
        EXPECT_EQ(loadBytes(bytes, f, io), c.step);
        EXPECT_EQ(io, 0);
    }
    // Length width selector 3 fails at Length 1 without reading it.
    std::vector<uint8_t> bytes = full;
    bytes[model.FileLocationTable.ChangeFormsOffset + 7] |= 0xC0;
    TFOSFile f;
    int io = -1;
    EXPECT_EQ(loadBytes(bytes, f, io), 65);
    EXPECT_EQ(io, 0);
}

TEST(Loader, AcceptsTheLargestScreenshot)
{
    TFOSFile model = test::tinySave({.shotWidth = 4096, .shotHeight = 4096});
    const std::vector<uint8_t> full = test::saveBytes(model);
    TFOSFile f;
    int io = -1;
    EXPECT_EQ(loadBytes(full, f, io), 0);
    EXPECT_EQ(f.Screenshot.size(), 4096u * 4096u * 4u);
}

TEST(Loader, MissingFileIsStepTwoWithTheSystemCode)
{
    TFOSFile f;
    int io = -1;
    EXPECT_EQ(LoadFOSFile(f, "/nonexistent/dir/x.fos", {}, &io), 2);
    EXPECT_EQ(io, ENOENT);
    EXPECT_FALSE(IOResultText(io).empty());
}

TEST(Loader, HostileCountsAndLengthsAllocateNothingTheFileCannotHold)
{
    TFOSFile model = test::tinySave();
    const std::vector<uint8_t> full = test::saveBytes(model);
    const TFileLocationTable &t = model.FileLocationTable;
    const size_t flt = t.GlobalDataTable1Offset - 100;
    struct Case
    {
        const char *what;
        size_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"4 billion change forms", flt + 36, 0xFFFFFFFFu},
        {"4 billion table 1 entries", flt + 24, 0xFFFFFFFFu},
        {"4 billion form IDs", t.FormIDArrayCountOffset, 0xFFFFFFFFu},
        {"4 billion worldspaces", t.FormIDArrayCountOffset + 12, 0xFFFFFFFFu},
        {"4 billion unknown 3 entries", t.Unknown3TableOffset + 4, 0xFFFFFFFFu},
        {"a 4 GB data block", t.GlobalDataTable1Offset + 4, 0xFFFFFFF0u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = full;
        patchU32(bytes, c.offset, c.value);
        TFOSFile f;
        int io = -1;
        EXPECT_GT(loadBytes(bytes, f, io), 2);
        // Records read from the wrong place may also fail a validation (code 0).
        EXPECT_TRUE(io == kIOShortRead || io == 0) << io;
        const size_t bound = bytes.size(); // no list may hold more entries than bytes
        EXPECT_LE(f.ChangeForms.capacity(), bound);
        EXPECT_LE(f.GlobalDataTable1.capacity(), bound);
        EXPECT_LE(f.FormIDArray.capacity(), bound);
        EXPECT_LE(f.VisitedWorldspaces.capacity(), bound);
        EXPECT_LE(f.Unknown3Table.Entries.capacity(), bound);
        for (const TGlobalData &g : f.GlobalDataTable1)
            EXPECT_LE(g.Data.size(), bound);
    }
}

TEST(Loader, ForeignMagicLoadsButIsNotASave)
{
    TFOSFile model = test::tinySave();
    std::vector<uint8_t> bytes = test::saveBytes(model);
    std::memcpy(bytes.data(), "NOT_A_SAVE!!", 12);
    TFOSFile f;
    int io = -1;
    ASSERT_EQ(loadBytes(bytes, f, io), 0);
    EXPECT_FALSE(HoldsSave(f));
}

struct ProgressCase
{
    uint32_t forms;
    std::vector<int> positions;
};

TEST(Loader, ProgressReportsEachPercentOnce)
{
    const ProgressCase cases[] = {
        {0, {0}}, {1, {0}}, {3, {0, 50, 100}}, {8, {0, 14, 29, 43, 57, 71, 86, 100}}};
    for (const ProgressCase &c : cases) {
        SCOPED_TRACE(c.forms);
        TFOSFile model = test::tinySave();
        model.ChangeForms.resize(c.forms);
        std::vector<uint8_t> bytes = test::saveBytes(model);
        std::vector<int> seen;
        TFOSFile f;
        int io = -1;
        EXPECT_EQ(loadBytes(bytes, f, io, [&](int p, bool &) { seen.push_back(p); }), 0);
        EXPECT_EQ(seen, c.positions);
    }
    // 1000 forms never report more than 101 times.
    TFOSFile model = test::tinySave();
    model.ChangeForms.resize(1000);
    std::vector<uint8_t> bytes = test::saveBytes(model);
    int calls = 0;
    TFOSFile f;
    int io = -1;
    EXPECT_EQ(loadBytes(bytes, f, io, [&](int, bool &) { ++calls; }), 0);
    EXPECT_EQ(calls, 101);
}

TEST(Loader, BreakIsSeenOnlyAfterAPercentChange)
{
    TFOSFile model = test::tinySave();
    model.ChangeForms.resize(3);
    std::vector<uint8_t> bytes = test::saveBytes(model);
    std::vector<int> seen;
    TFOSFile f;
    int io = -1;
    // Asking at the initial call has no effect until the next report.
    EXPECT_EQ(loadBytes(bytes, f, io,
                        [&](int p, bool &brk) {
                            seen.push_back(p);
                            brk = true;
                        }),
              kResultBreak);
    EXPECT_EQ(seen, (std::vector<int>{0, 50}));
    EXPECT_EQ(f.ChangeForms.size(), 2u);
}

TEST(SummaryReader, ReadsThePreviewFieldsAndFailsLikeTheLoader)
{
    TempDir dir;
    TFOSFile model = test::tinySave();
    std::vector<uint8_t> bytes = test::saveBytes(model);
    std::memset(bytes.data(), 'x', 20); // the first 20 bytes are not looked at
    test::writeFile(dir.file("a.fos"), bytes);
    TFOSFileInfo info;
    int io = -1;
    ASSERT_EQ(ReadFOSFileInfo(info, dir.file("a.fos"), &io), 0);
    EXPECT_EQ(info.SaveNumber, 7u);
    EXPECT_EQ(info.PlayerName, "Nate");
    EXPECT_EQ(info.PlayerLocation, "Vault 111");
    EXPECT_EQ(info.PlayerRaceEditorID, "HumanRace");
    EXPECT_EQ(info.ShotWidth, 2u);
    EXPECT_EQ(info.Screenshot, model.Screenshot);

    const size_t widthAt = 16 + model.HeaderSize - 8;
    struct Case
    {
        const char *what;
        std::vector<uint8_t> bytes;
        int step;
        int io;
    };
    std::vector<uint8_t> wide = bytes;
    patchU32(wide, widthAt, 5000);
    std::vector<uint8_t> hugeShot = bytes;
    patchU32(hugeShot, widthAt, 4096);
    patchU32(hugeShot, widthAt + 4, 4096);
    const Case cases[] = {
        {"shorter than 20 bytes", {bytes.begin(), bytes.begin() + 10}, 4, kIOShortRead},
        {"cut in the name", {bytes.begin(), bytes.begin() + 27}, 5, kIOShortRead},
        {"width 5000", wide, 11, 0},
        {"a screenshot the file cannot hold", hugeShot, 13, kIOShortRead},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::writeFile(dir.file("b.fos"), c.bytes);
        io = -1;
        EXPECT_EQ(ReadFOSFileInfo(info, dir.file("b.fos"), &io), c.step);
        EXPECT_EQ(io, c.io);
        EXPECT_TRUE(info.Screenshot.empty());
    }
    EXPECT_EQ(ReadFOSFileInfo(info, dir.file("missing.fos"), &io), 2);
    EXPECT_EQ(io, ENOENT);
}

} // namespace
} // namespace quillmark
