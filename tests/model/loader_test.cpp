#include "model/save/fosio.h"
#include "testutil.h"
#include "model/text/vocabulary.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A list read from a file never grows by doubling, which would need room for twice its
// entries while it moves: one that the count says is long gets room for exactly its entries,
// and one whose count the file cannot back gets no more room than the entries the bytes could
// hold and the one that runs past them. Longer than a million entries, since lists of up to a
// million might be reserved for up front whatever the file holds.
TEST(Loader, LongListsGetRoomForTheEntriesTheFileHolds)
{
    constexpr size_t kLong = (size_t{1} << 20) + 1;
    const struct
    {
        const char *what;
        void (*fill)(TFOSFile &);
        size_t (*capacity)(const TFOSFile &);
    } lists[] = {
        {"unknown 3 entries", [](TFOSFile &f) { f.Unknown3Table.Entries.assign(kLong, wstring()); },
         [](const TFOSFile &f) { return f.Unknown3Table.Entries.capacity(); }},
        {"change forms", [](TFOSFile &f) { f.ChangeForms.assign(kLong, TChangeForm()); },
         [](const TFOSFile &f) { return f.ChangeForms.capacity(); }},
        {"global data table 1",
         [](TFOSFile &f) { f.GlobalDataTable1.assign(kLong, TGlobalData()); },
         [](const TFOSFile &f) { return f.GlobalDataTable1.capacity(); }},
        {"global data table 2",
         [](TFOSFile &f) { f.GlobalDataTable2.assign(kLong, TGlobalData()); },
         [](const TFOSFile &f) { return f.GlobalDataTable2.capacity(); }},
        {"global data table 3",
         [](TFOSFile &f) { f.GlobalDataTable3.assign(kLong, TGlobalData()); },
         [](const TFOSFile &f) { return f.GlobalDataTable3.capacity(); }},
        {"form IDs", [](TFOSFile &f) { f.FormIDArray.assign(kLong, TFormIDEntry()); },
         [](const TFOSFile &f) { return f.FormIDArray.capacity(); }},
        {"visited worldspaces", [](TFOSFile &f) { f.VisitedWorldspaces.assign(kLong, 7u); },
         [](const TFOSFile &f) { return f.VisitedWorldspaces.capacity(); }},
    };
    for (const auto &list : lists) {
        SCOPED_TRACE(list.what);
        TFOSFile model = test::tinySave();
        list.fill(model);
        std::vector<uint8_t> bytes = test::saveBytes(model);
        ClearFOSFile(model);
        TFOSFile f;
        int io = -1;
        ASSERT_EQ(LoadFOSFileFromMemory(f, bytes, {}, &io), 0);
        EXPECT_EQ(list.capacity(f), kLong);
        ClearFOSFile(f);
    }

    // Twice as many Unknown 3 entries as the file holds: the load fails past the last.
    TFOSFile model = test::tinySave();
    model.Unknown3Table.Entries.assign(kLong, wstring());
    std::vector<uint8_t> bytes = test::saveBytes(model);
    patchU32(bytes, model.FileLocationTable.Unknown3TableOffset + 4, 2 * kLong);
    TFOSFile f;
    int io = -1;
    EXPECT_GT(LoadFOSFileFromMemory(f, bytes, {}, &io), 0);
    EXPECT_EQ(io, kIOShortRead);
    EXPECT_LE(f.Unknown3Table.Entries.capacity(), kLong + 1);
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

// Where each header field of a save starts, from its texts' lengths.
struct HeaderLayout
{
    size_t name, level, location, date, race, sex, width, height, shot, end;
};

HeaderLayout layoutOf(const TFOSFile &m)
{
    const THeaderF &h = m.Header;
    HeaderLayout l{};
    l.name = 24;
    l.level = l.name + 2 + h.PlayerName.Length();
    l.location = l.level + 4;
    l.date = l.location + 2 + h.PlayerLocation.Length();
    l.race = l.date + 2 + h.GameDate.Length();
    l.sex = l.race + 2 + h.PlayerRaceEditorID.Length();
    l.width = l.sex + 2 + 4 + 4 + 8;
    l.height = l.width + 4;
    l.shot = l.height + 4;
    l.end = l.shot + size_t{h.ShotWidth} * h.ShotHeight * 4;
    return l;
}

// The failing step of both readers for one damaged copy of a save, and the I/O code both
// report with it.
struct HeaderCase
{
    const char *what;
    std::vector<uint8_t> bytes;
    int loaderStep;
    int summaryStep;
    int io;
    int loaderIO; // differs from io only where the summary stops before the loader does
};

// A field of the header counts as read when the reader got past its step, or failed a check
// of the value it had read (I/O code 0 at that step).
bool reached(int fieldStep, int step, int io)
{
    return step == 0 || fieldStep < step || (fieldStep == step && io == 0);
}

// Runs both readers over each case and checks, beside the step and I/O code, that the fields
// read before the failure hold the file's values and the others are still empty.
void expectHeaderCases(const THeaderF &want, const TBytes &wantShot,
                       const std::vector<HeaderCase> &cases)
{
    const auto openFiles = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto filesBefore = openFiles();
    TempDir dir;
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.what);
        test::writeFile(dir.file("h.fos"), c.bytes);

        TFOSFile f;
        int io = -1;
        EXPECT_EQ(LoadFOSFile(f, dir.file("h.fos"), {}, &io), c.loaderStep);
        EXPECT_EQ(io, c.loaderIO);
        const THeaderF &h = f.Header;
        const auto loaded = [&](int fieldStep) { return reached(fieldStep, c.loaderStep, io); };
        EXPECT_EQ(h.SaveNumber, loaded(6) ? want.SaveNumber : 0u);
        EXPECT_EQ(h.PlayerName, loaded(7) ? want.PlayerName : wstring{});
        EXPECT_EQ(h.PlayerLevel, loaded(8) ? want.PlayerLevel : 0u);
        EXPECT_EQ(h.PlayerLocation, loaded(9) ? want.PlayerLocation : wstring{});
        EXPECT_EQ(h.GameDate, loaded(10) ? want.GameDate : wstring{});
        EXPECT_EQ(h.PlayerRaceEditorID, loaded(11) ? want.PlayerRaceEditorID : wstring{});
        EXPECT_EQ(h.FileTime, loaded(15) ? want.FileTime : (std::array<uint8_t, 8>{}));
        EXPECT_EQ(h.ShotWidth, loaded(16) ? want.ShotWidth : 0u);
        EXPECT_EQ(h.ShotHeight, loaded(17) ? want.ShotHeight : 0u);
        EXPECT_EQ(f.Screenshot, loaded(18) ? wantShot : TBytes());

        TFOSFileInfo info;
        io = -1;
        EXPECT_EQ(ReadFOSFileInfo(info, dir.file("h.fos"), &io), c.summaryStep);
        EXPECT_EQ(io, c.io);
        const auto read = [&](int fieldStep) { return reached(fieldStep, c.summaryStep, io); };
        EXPECT_EQ(info.SaveNumber, read(4) ? want.SaveNumber : 0u);
        EXPECT_EQ(info.PlayerName, read(5) ? std::string(want.PlayerName.Data()) : "");
        EXPECT_EQ(info.PlayerLevel, read(6) ? want.PlayerLevel : 0u);
        EXPECT_EQ(info.PlayerLocation, read(7) ? std::string(want.PlayerLocation.Data()) : "");
        EXPECT_EQ(info.GameDate, read(8) ? std::string(want.GameDate.Data()) : "");
        EXPECT_EQ(info.PlayerRaceEditorID, read(9) ? std::string(want.PlayerRaceEditorID.Data()) : "");
        EXPECT_EQ(info.ShotWidth, read(11) ? want.ShotWidth : 0u);
        EXPECT_EQ(info.ShotHeight, read(12) ? want.ShotHeight : 0u);
        EXPECT_EQ(info.Screenshot, read(13) ? wantShot : TBytes());
    }
    EXPECT_EQ(openFiles(), filesBefore); // both readers close the file on every path
}

std::vector<uint8_t> cut(const std::vector<uint8_t> &bytes, size_t size)
{
    EXPECT_LT(size, bytes.size());
    return {bytes.begin(), bytes.begin() + static_cast<long>(size)};
}

std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t offset, uint32_t value)
{
    patchU32(bytes, offset, value);
    return bytes;
}

// Both readers over every header field: the summary numbers a move to offset 20 and a move
// past the 18 bytes after the race, which never fail, so a file that ends before or inside
// what they pass fails at the next field the summary reads.
TEST(HeaderSteps, BothReadersStopAtTheFieldThatRanPastTheEnd)
{
    TFOSFile model = test::tinySave();
    const std::vector<uint8_t> full = test::saveBytes(model);
    const HeaderLayout l = layoutOf(model);
    std::vector<uint8_t> anyPrefix = full;
    std::memset(anyPrefix.data(), 0xA5, 20);
    const int S = kIOShortRead;
    THeaderF wide = model.Header, tall = model.Header;
    wide.ShotWidth = 4097;
    tall.ShotHeight = 4097;
    expectHeaderCases(model.Header, model.Screenshot,
                      {
                          {"empty file", cut(full, 0), 3, 4, S, S},
                          {"inside the magic", cut(full, 5), 3, 4, S, S},
                          {"inside the header size", cut(full, 14), 4, 4, S, S},
                          {"inside the version", cut(full, 19), 5, 4, S, S},
                          {"at the save number", cut(full, 20), 6, 4, S, S},
                          {"inside the save number", cut(full, 22), 6, 4, S, S},
                          {"inside the name length", cut(full, l.name + 1), 7, 5, S, S},
                          {"inside the name", cut(full, l.name + 5), 7, 5, S, S},
                          {"inside the level", cut(full, l.level + 3), 8, 6, S, S},
                          {"inside the location", cut(full, l.location + 4), 9, 7, S, S},
                          {"inside the game date", cut(full, l.date + 2), 10, 8, S, S},
                          {"inside the race", cut(full, l.race + 10), 11, 9, S, S},
                          {"inside the sex", cut(full, l.sex + 1), 12, 11, S, S},
                          {"inside the current experience", cut(full, l.sex + 3), 13, 11, S, S},
                          {"inside the level-up experience", cut(full, l.sex + 9), 14, 11, S, S},
                          {"inside the file time", cut(full, l.sex + 17), 15, 11, S, S},
                          {"inside the width", cut(full, l.width + 2), 16, 11, S, S},
                          {"inside the height", cut(full, l.height + 3), 17, 12, S, S},
                          {"at the screenshot", cut(full, l.shot), 18, 13, S, S},
                          {"screenshot ends early", cut(full, l.end - 1), 18, 13, S, S},
                          {"after the screenshot", cut(full, l.end), 19, 0, 0, S},
                          {"the first 20 bytes are anything", anyPrefix, 0, 0, 0, 0},
                      });
    // The value that failed the check stays, like every field read before it.
    expectHeaderCases(wide, TBytes(), {{"width 4097", patched(full, l.width, 4097), 16, 11, 0, 0}});
    expectHeaderCases(tall, TBytes(),
                      {{"height 4097", patched(full, l.height, 4097), 17, 12, 0, 0}});
}

// Texts of tens of kilobytes and a screenshot that together pass any small first read of the
// summary reader, which has to fetch more of the file and still fail where the loader does.
TEST(HeaderSteps, LongHeadersFailAtTheSameFieldsPastTheFirstRead)
{
    TFOSFile model = test::tinySave({.shotWidth = 160, .shotHeight = 100});
    model.Header.PlayerName = StrToWString(std::string(40000, 'n'));
    model.Header.PlayerLocation = StrToWString(std::string(30000, 'l'));
    model.Header.GameDate = StrToWString(std::string(65535, 'd'));
    model.Header.PlayerRaceEditorID = StrToWString(std::string(20000, 'r'));
    const std::vector<uint8_t> full = test::saveBytes(model);
    const HeaderLayout l = layoutOf(model);
    ASSERT_GT(l.date, size_t{1} << 16);
    const int S = kIOShortRead;
    THeaderF tall = model.Header;
    tall.ShotHeight = 4097;
    expectHeaderCases(model.Header, model.Screenshot,
                      {
                          {"inside the location", cut(full, l.location + 29000), 9, 7, S, S},
                          {"inside the game date", cut(full, l.date + 40000), 10, 8, S, S},
                          {"inside the race", cut(full, l.race + 2), 11, 9, S, S},
                          {"inside the file time", cut(full, l.sex + 12), 15, 11, S, S},
                          {"inside the height", cut(full, l.height + 1), 17, 12, S, S},
                          {"screenshot ends early", cut(full, l.end - 100), 18, 13, S, S},
                          {"whole header", full, 0, 0, 0, 0},
                      });
    expectHeaderCases(tall, TBytes(),
                      {{"height 4097", patched(full, l.height, 4097), 17, 12, 0, 0}});
}

// A screenshot size that the file cannot hold fails like any short read, also where the file
// is large enough to need more than one read of it.
TEST(HeaderSteps, AScreenshotLargerThanTheFileIsAShortRead)
{
    TFOSFile model = test::tinySave({.shotWidth = 200, .shotHeight = 200});
    const std::vector<uint8_t> full = test::saveBytes(model);
    const HeaderLayout l = layoutOf(model);
    std::vector<uint8_t> lying = patched(full, l.width, 4096);
    patchU32(lying, l.height, 4096);
    THeaderF want = model.Header;
    want.ShotWidth = want.ShotHeight = 4096;
    expectHeaderCases(want, TBytes(), {{"4096 x 4096 in 160 KB", lying, 18, 13, 100, 100}});
}

TEST(HeaderSteps, AReadErrorIsReportedByTheFirstFieldBothReadersNeed)
{
    TempDir dir;
    TFOSFile f;
    int io = -1;
    EXPECT_EQ(LoadFOSFile(f, dir.path(), {}, &io), 3);
    EXPECT_EQ(io, EISDIR);
    TFOSFileInfo info;
    io = -1;
    EXPECT_EQ(ReadFOSFileInfo(info, dir.path(), &io), 4);
    EXPECT_EQ(io, EISDIR);
}

TEST(SummaryReader, FieldsItDoesNotReachKeepTheirValues)
{
    // Clearing empties only the texts and the screenshot, and a failed read leaves the rest.
    TempDir dir;
    TFOSFile model = test::tinySave();
    const std::vector<uint8_t> full = test::saveBytes(model);
    test::writeFile(dir.file("a.fos"), cut(full, layoutOf(model).level + 2));
    TFOSFileInfo info;
    info.PlayerLevel = 99;
    info.ShotWidth = 5;
    info.PlayerLocation = "old";
    int io = -1;
    EXPECT_EQ(ReadFOSFileInfo(info, dir.file("a.fos"), &io), 6);
    EXPECT_EQ(info.SaveNumber, 7u);
    EXPECT_EQ(info.PlayerName, "Nate");
    EXPECT_EQ(info.PlayerLevel, 99u);
    EXPECT_EQ(info.PlayerLocation, "");
    EXPECT_EQ(info.ShotWidth, 5u);
}

// A sanitizer reserves terabytes of address space up front, so a limit on it proves nothing.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressSpaceLimitWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) ||                         \
    __has_feature(thread_sanitizer)
constexpr bool kAddressSpaceLimitWorks = false;
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif

struct LimitedLoad
{
    int result = 0;
    int io = 0;
    bool outOfMemory = false;
};

// Loads `path` in a child process whose address space may grow by `headroom` bytes beyond
// what it has at the start: a load that asks for memory the file only claims to need fails
// there with bad_alloc instead of getting it from a roomy machine.
LimitedLoad loadWithin(const std::string &path, uint64_t headroom)
{
    LimitedLoad r;
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return r;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max =
            pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) + headroom;
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(2);
        LimitedLoad child;
        try {
            TFOSFile f;
            child.result = LoadFOSFile(f, path, {}, &child.io);
        } catch (const std::bad_alloc &) {
            child.outOfMemory = true;
        }
        const bool sent = ::write(fds[1], &child, sizeof child) == sizeof child;
        ::_exit(sent ? 0 : 3);
    }
    ::close(fds[1]);
    const bool received = pid > 0 && ::read(fds[0], &r, sizeof r) == sizeof r;
    ::close(fds[0]);
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    EXPECT_TRUE(received && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child did not report: status " << status;
    return r;
}

// `bytes` at the start of a file of `size` bytes whose rest is a hole: it takes no disk, but
// reading it all takes memory for all of it.
void writeSparse(const std::string &path, const std::vector<uint8_t> &bytes, uint64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// A file of gigabytes that fails in its header fails there at once, without being read into
// memory; a sound header still leads to the whole file being read, and a file cut after it
// fails where it always did.
TEST(HeaderSteps, AHugeFileFailsInItsHeaderWithoutBeingRead)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "an address space limit means nothing under a sanitizer";
    constexpr uint64_t kHuge = uint64_t{5} << 29; // 2.5 GiB
    constexpr uint64_t kHeadroom = uint64_t{256} << 20;
    TFOSFile model = test::tinySave();
    const std::vector<uint8_t> full = test::saveBytes(model);
    const HeaderLayout l = layoutOf(model);
    // Texts that pass the first read: the steps must read on, and still not read everything.
    TFOSFile wordy = test::tinySave();
    wordy.Header.PlayerName = StrToWString(std::string(40000, 'n'));
    wordy.Header.GameDate = StrToWString(std::string(65535, 'd'));
    const std::vector<uint8_t> wordyFull = test::saveBytes(wordy);
    const HeaderLayout wl = layoutOf(wordy);
    // A screenshot of 64 MiB in a file of 32 MiB.
    std::vector<uint8_t> hugeShot = patched(full, l.width, 4096);
    patchU32(hugeShot, l.height, 4096);
    const int S = kIOShortRead;
    struct Case
    {
        const char *what;
        std::vector<uint8_t> bytes;
        uint64_t sparseSize; // 0: the bytes are the whole file
        int step;
        int io;
    };
    const Case cases[] = {
        {"2.5 GiB, width 4097", patched(full, l.width, 4097), kHuge, 16, 0},
        {"2.5 GiB, height 4097", patched(full, l.height, 4097), kHuge, 17, 0},
        {"2.5 GiB, width 4097 after long texts", patched(wordyFull, wl.width, 4097), kHuge, 16, 0},
        {"a sound header, cut at the form version", cut(full, l.end), 0, 19, S},
        {"a sound header, cut in the program version", cut(full, l.end + 6), 0, 20, S},
        {"a sound header, cut near the end", cut(full, full.size() - 60), 0, 0, S},
        {"a screenshot larger than the file", hugeShot, uint64_t{32} << 20, 18, S},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sparseSize)
            writeSparse(dir.file("h.fos"), c.bytes, c.sparseSize);
        else
            test::writeFile(dir.file("h.fos"), c.bytes);
        int step = c.step;
        if (step == 0) { // wherever the whole load stops without a limit
            TFOSFile f;
            int io = -1;
            step = LoadFOSFile(f, dir.file("h.fos"), {}, &io);
            EXPECT_GT(step, 50);
            EXPECT_EQ(io, c.io);
        }
        const LimitedLoad r = loadWithin(dir.file("h.fos"), kHeadroom);
        EXPECT_FALSE(r.outOfMemory);
        EXPECT_EQ(r.result, step);
        EXPECT_EQ(r.io, c.io);
    }
}

// An Unknown 3 count of 4 billion before 20 MB of junk: the list reserves no more than the
// bytes can hold and no more than a bounded number up front, so the load reaches the entry
// that runs past the end. Texts take 10 bytes in the list and 2 in the file at the least:
// reserving for every text 20 MB could hold would take 100 MB.
TEST(Loader, AHostileUnknown3CountReservesWithinTheFile)
{
    if (!kAddressSpaceLimitWorks)
        GTEST_SKIP() << "an address space limit means nothing under a sanitizer";
    TFOSFile model = test::tinySave();
    const std::vector<uint8_t> full = test::saveBytes(model);
    const size_t u3 = model.FileLocationTable.Unknown3TableOffset;
    std::vector<uint8_t> bytes(full.begin(), full.begin() + static_cast<long>(u3) + 8);
    patchU32(bytes, u3 + 4, 0xFFFFFFFFu);
    const std::vector<uint8_t> junk = test::pattern(size_t{20} << 20);
    bytes.insert(bytes.end(), junk.begin(), junk.end());
    TempDir dir;
    test::writeFile(dir.file("u3.fos"), bytes);

    TFOSFile f;
    int io = -1;
    const int step = LoadFOSFile(f, dir.file("u3.fos"), {}, &io);
    EXPECT_GT(step, 95); // past the first entry: the junk holds some texts
    EXPECT_EQ(io, kIOShortRead);
    EXPECT_EQ(f.Unknown3Table.Entries.size(), static_cast<size_t>(step - 94));

    const LimitedLoad r = loadWithin(dir.file("u3.fos"), uint64_t{80} << 20);
    EXPECT_FALSE(r.outOfMemory);
    EXPECT_EQ(r.result, step);
    EXPECT_EQ(r.io, kIOShortRead);
}

// The sections' offsets computed from a model: as a Normal save writes them, and, for a model
// just loaded, where the sections start in its file, also a file whose change forms' lengths
// are wider than they need to be.
TEST(FileLayout, OffsetsAreWhereTheSectionsStart)
{
    const test::TinyOptions options[] = {
        {},
        {.formVersion = 68, .plugins = 2, .lightPlugins = 1},
        {.plugins = 0, .emptyTexts = true, .shotWidth = 0, .shotHeight = 0},
        {.shotWidth = 30, .shotHeight = 20},
    };
    for (const test::TinyOptions &o : options) {
        SCOPED_TRACE(int{o.formVersion});
        SCOPED_TRACE(o.shotWidth);
        TFOSFile model = test::tinySave(o);
        TFOSFile edited = model;
        edited.ChangeForms.erase(edited.ChangeForms.begin()); // table words now stale
        edited.GlobalDataTable1[0].Data = TBytes(test::pattern(300));
        const std::array<uint32_t, 25> computed = ComputeFileLocationTable(edited).words();
        EXPECT_NE(computed, edited.FileLocationTable.words());
        test::saveBytes(edited);
        EXPECT_EQ(computed, edited.FileLocationTable.words()); // what the save wrote

        const std::vector<uint8_t> full = test::saveBytes(model);
        TFOSFile f;
        int io = -1;
        ASSERT_EQ(loadBytes(full, f, io), 0);
        EXPECT_EQ(ComputeFileLocationTable(f, TLengthWidths::Stored).words(),
                  f.FileLocationTable.words());

        // The first change form's one-byte lengths written as four bytes each: the sections
        // after the change forms start 6 bytes later than the file's table says.
        const size_t cfs = model.FileLocationTable.ChangeFormsOffset;
        ASSERT_EQ(model.ChangeForms[0].Type >> 6, 0);
        std::vector<uint8_t> wide(full.begin(), full.begin() + static_cast<long>(cfs) + 11);
        wide[cfs + 7] |= 0x80;
        const uint32_t lengths[2] = {full[cfs + 9], full[cfs + 10]};
        wide.resize(cfs + 9 + 8);
        std::memcpy(&wide[cfs + 9], lengths, 8);
        wide.insert(wide.end(), full.begin() + static_cast<long>(cfs) + 11, full.end());
        ASSERT_EQ(loadBytes(wide, f, io), 0);
        TFileLocationTable real = f.FileLocationTable;
        real.GlobalDataTable3Offset += 6;
        real.FormIDArrayCountOffset += 6;
        real.Unknown3TableOffset += 6;
        EXPECT_EQ(ComputeFileLocationTable(f, TLengthWidths::Stored).words(), real.words());
        EXPECT_EQ(ComputeFileLocationTable(f).words(), f.FileLocationTable.words());
    }
}

} // namespace
} // namespace quillmark
