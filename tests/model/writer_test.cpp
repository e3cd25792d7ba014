#include "model/compression.h"
#include "model/fosio.h"
#include "model/fossample.h"
#include "testutil.h"
#include "model/vocabulary.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quillmark {
namespace {

using test::TempDir;

int reload(TFOSFile &f, const std::string &path)
{
    int io = -1;
    return LoadFOSFile(f, path, {}, &io);
}

TEST(Writer, NormalSaveReproducesAFileItWrote)
{
    for (uint8_t formVersion : {61, 68}) {
        SCOPED_TRACE(int{formVersion});
        TempDir dir;
        TFOSFile sample = MakeSampleSave({.Forms = 300, .Seed = 5, .FormVersion = formVersion});
        const auto sampleWords = sample.FileLocationTable.words();
        ASSERT_EQ(SaveFOSFile(sample, dir.file("a.fos")), 0);
        TFOSFile loaded;
        ASSERT_EQ(reload(loaded, dir.file("a.fos")), 0);
        ASSERT_EQ(SaveFOSFile(loaded, dir.file("b.fos")), 0);
        EXPECT_EQ(test::readFile(dir.file("a.fos")), test::readFile(dir.file("b.fos")));
        // The sample's derived fields are those the writer computes.
        EXPECT_EQ(sampleWords, loaded.FileLocationTable.words());
        EXPECT_EQ(loaded.PluginInfo.LightPlugins.size(), formVersion >= 68 ? 4u : 0u);
    }
}

TEST(Writer, UncompressedThenMaxThenUncompressedIsStable)
{
    TempDir dir;
    TFOSFile f = MakeSampleSave({.Forms = 200, .Seed = 3});
    ASSERT_EQ(SaveFOSFileUncompressed(f, dir.file("u1.fos")), 0);
    for (const TChangeForm &cf : f.ChangeForms)
        EXPECT_FALSE(cf.isCompressed()); // the model is what was written
    TFOSFile g;
    ASSERT_EQ(reload(g, dir.file("u1.fos")), 0);
    ASSERT_EQ(SaveFOSFileCompressed(g, dir.file("m.fos"), kMaxCompression), 0);
    TFOSFile h;
    ASSERT_EQ(reload(h, dir.file("m.fos")), 0);
    ASSERT_EQ(SaveFOSFileUncompressed(h, dir.file("u2.fos")), 0);
    EXPECT_EQ(test::readFile(dir.file("u1.fos")), test::readFile(dir.file("u2.fos")));
}

struct WidthCase
{
    const char *what;
    size_t dataBytes;
    uint32_t length2;
    uint8_t selector;
};

TEST(Writer, WritesTheSmallestLengthWidth)
{
    const WidthCase cases[] = {
        {"300 bytes", 300, 0, 1},   {"255 bytes, length 2 256", 255, 256, 1},
        {"255 and 255", 255, 255, 0}, {"70000 bytes", 70000, 0, 2},
        {"no data", 0, 0, 0},       {"small data, length 2 70000", 10, 70000, 2},
    };
    for (const WidthCase &c : cases) {
        SCOPED_TRACE(c.what);
        TFOSFile f = test::tinySave();
        f.ChangeForms = {test::changeForm(0x83, test::pattern(c.dataBytes), c.length2)};
        // A wider stored width is not kept: the writer chooses it.
        const std::vector<uint8_t> bytes = test::saveBytes(f);
        const size_t at = f.FileLocationTable.ChangeFormsOffset;
        EXPECT_EQ(bytes[at + 7], (c.selector << 6) | 3);
        EXPECT_EQ(f.ChangeForms[0].Type, (c.selector << 6) | 3);
        const size_t width = c.selector == 0 ? 1 : c.selector == 1 ? 2 : 4;
        EXPECT_EQ(f.FileLocationTable.GlobalDataTable3Offset, at + 9 + 2 * width + c.dataBytes);
    }
}

TEST(Writer, SaveModesTransformChangeFormData)
{
    const std::vector<uint8_t> plain = test::compressible(600);
    TFOSFile f = test::tinySave();
    f.ChangeForms.push_back(test::changeForm(0, test::pattern(10))); // does not shrink
    TempDir dir;
    ASSERT_EQ(SaveFOSFileUncompressed(f, dir.file("u.fos")), 0);
    EXPECT_EQ(f.ChangeForms[1].Data.toVector(), plain);
    EXPECT_EQ(f.ChangeForms[1].Length1, 600u);
    EXPECT_EQ(f.ChangeForms[1].Length2, 0u);

    ASSERT_EQ(SaveFOSFileCompressed(f, dir.file("m.fos"), kMaxCompression), 0);
    EXPECT_EQ(f.ChangeForms[1].Length2, 600u);
    EXPECT_LT(f.ChangeForms[1].Length1, 600u);
    TBytes inflated = f.ChangeForms[1].Data;
    ASSERT_TRUE(DecompressData(inflated, 600));
    EXPECT_EQ(inflated.toVector(), plain);
    // Incompressible and empty data are stored plain with length 2 = 0.
    EXPECT_EQ(f.ChangeForms[3].Length1, 10u);
    EXPECT_EQ(f.ChangeForms[3].Length2, 0u);
    EXPECT_EQ(f.ChangeForms[2].Length1, 0u);
    EXPECT_EQ(f.ChangeForms[2].Length2, 0u);
}

struct ModeCase
{
    TSaveMode mode;
    const char *what;
    std::function<int(TFOSFile &, const std::string &)> named;
};

TEST(Writer, EachSaveModeRunsItsNamedWriter)
{
    const ModeCase cases[] = {
        {TSaveMode::Normal, "normal",
         [](TFOSFile &f, const std::string &name) { return SaveFOSFile(f, name); }},
        {TSaveMode::Uncompressed, "uncompressed",
         [](TFOSFile &f, const std::string &name) { return SaveFOSFileUncompressed(f, name); }},
        {TSaveMode::MaxCompress, "max",
         [](TFOSFile &f, const std::string &name) {
             return SaveFOSFileCompressed(f, name, kMaxCompression);
         }},
    };
    TempDir dir;
    std::vector<std::vector<uint8_t>> written;
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.what);
        TFOSFile byMode = MakeSampleSave({.Forms = 80, .Seed = 11});
        TFOSFile byName = MakeSampleSave({.Forms = 80, .Seed = 11});
        int io = -1;
        ASSERT_EQ(SaveFOSFileInMode(byMode, dir.file("mode.fos"), c.mode, {}, &io), 0);
        EXPECT_EQ(io, 0);
        ASSERT_EQ(c.named(byName, dir.file("name.fos")), 0);
        written.push_back(test::readFile(dir.file("mode.fos")));
        EXPECT_EQ(written.back(), test::readFile(dir.file("name.fos")));

        EXPECT_EQ(SaveFOSFileInMode(byMode, "/nonexistent/dir/x.fos", c.mode, {}, &io), 1);
        EXPECT_EQ(io, ENOENT);
        TFOSFile empty;
        EXPECT_EQ(SaveFOSFileInMode(empty, dir.file("e.fos"), c.mode), kResultNoSave);
    }
    // The sample stores some change forms compressed and some not, so every mode writes other
    // bytes and a swapped mode could not pass.
    EXPECT_NE(written[0], written[1]);
    EXPECT_NE(written[0], written[2]);
    EXPECT_NE(written[1], written[2]);
}

TEST(Writer, TableHoldsWhereTheSectionsBegin)
{
    TFOSFile f = test::tinySave();
    f.FileLocationTable.setWords({}); // wrong offsets in the input are of no account
    f.FileLocationTable.Unused[3] = 77;
    const std::vector<uint8_t> bytes = test::saveBytes(f);
    const TFileLocationTable &t = f.FileLocationTable;
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    const size_t flt = t.GlobalDataTable1Offset - 100;
    EXPECT_EQ(u32(flt + 8), t.GlobalDataTable1Offset);
    EXPECT_EQ(u32(flt + 52), 77u); // unused words written back as they were
    EXPECT_EQ(u32(t.GlobalDataTable1Offset), 0u);   // first type of table 1
    EXPECT_EQ(u32(t.GlobalDataTable2Offset), 100u); // first type of table 2
    EXPECT_EQ(bytes[t.ChangeFormsOffset + 2], 0x14); // first change form's ID
    EXPECT_EQ(u32(t.GlobalDataTable3Offset), 1000u);
    EXPECT_EQ(u32(t.FormIDArrayCountOffset), 2u);
    EXPECT_EQ(u32(t.Unknown3TableOffset), f.Unknown3TableSize);
    EXPECT_EQ(t.ChangeFormCount, 3u);
    EXPECT_EQ(t.GlobalDataTable3Count, 2u);
    EXPECT_EQ(bytes.size(), t.Unknown3TableOffset + 4 + f.Unknown3TableSize);
}

// Files in `dir` other than the given ones: a failed save must leave no temporary file.
std::vector<std::string> leftovers(const TempDir &dir, const std::vector<std::string> &keep)
{
    std::vector<std::string> rest;
    for (const std::string &name : dir.entries()) {
        if (std::find(keep.begin(), keep.end(), name) == keep.end())
            rest.push_back(name);
    }
    return rest;
}

TEST(Writer, RefusesAModelThatHoldsNoSave)
{
    TempDir dir;
    test::writeFile(dir.file("t.fos"), {1, 2, 3});
    TFOSFile f = test::tinySave();
    f.Magic = StrToMagic("FO4_SAVEGAMX");
    EXPECT_EQ(SaveFOSFile(f, dir.file("t.fos")), kResultNoSave);
    ClearFOSFile(f);
    EXPECT_EQ(SaveFOSFileCompressed(f, dir.file("t.fos"), 3), kResultNoSave);
    EXPECT_EQ(test::readFile(dir.file("t.fos")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(leftovers(dir, {"t.fos"}).empty());
}

TEST(Writer, BreakLeavesTheTargetAsItWas)
{
    TempDir dir;
    test::writeFile(dir.file("t.fos"), {9, 9});
    TFOSFile f = MakeSampleSave({.Forms = 50});
    std::vector<int> seen;
    const int rc = SaveFOSFile(f, dir.file("t.fos"), [&](int p, bool &brk) {
        seen.push_back(p);
        brk = p >= 10;
    });
    EXPECT_EQ(rc, kResultBreak);
    EXPECT_EQ(seen.back(), 10);
    EXPECT_EQ(test::readFile(dir.file("t.fos")), (std::vector<uint8_t>{9, 9}));
    EXPECT_TRUE(leftovers(dir, {"t.fos"}).empty());
}

TEST(Writer, DamagedCompressedDataFailsAtItsChangeFlags)
{
    TempDir dir;
    test::writeFile(dir.file("t.fos"), {5});
    TFOSFile f = test::tinySave();
    f.ChangeForms[1].Data.edit()[5] ^= 0xFF;
    const TBytes damaged = f.ChangeForms[1].Data;
    int io = -1;
    // Steps: 27 + 2 per plugin name is the table; tables 1 and 2 take 11 (one entry is
    // empty); the first change form takes 7; the second's Change flags are its second step.
    const int flagsOfSecond = 27 + 4 + 5 + 6 + 7 + 2;
    EXPECT_EQ(SaveFOSFileUncompressed(f, dir.file("t.fos"), {}, &io), flagsOfSecond);
    EXPECT_EQ(io, 0);
    EXPECT_EQ(f.ChangeForms[1].Data, damaged);
    EXPECT_EQ(f.ChangeForms[1].Length2, 600u);
    EXPECT_EQ(test::readFile(dir.file("t.fos")), (std::vector<uint8_t>{5}));
    EXPECT_TRUE(leftovers(dir, {"t.fos"}).empty());
    // Normal mode does not look inside the data.
    EXPECT_EQ(SaveFOSFile(f, dir.file("t.fos")), 0);
}

// Makes writes past `limit` bytes fail as on a full disk, for the life of the object.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = m_old;
        r.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

TEST(Writer, ShortWriteReportsTheStepItHitAndKeepsTheTarget)
{
    TFOSFile f = test::tinySave();
    const std::vector<uint8_t> original = test::saveBytes(f);
    const size_t flt = f.FileLocationTable.GlobalDataTable1Offset - 100;
    struct Case
    {
        const char *what;
        size_t limit;
        int step;
        int io;
    };
    const Case cases[] = {
        {"in the table placeholder", flt + 10, 27 + 4, kIOShortWrite},
        {"in the first table 1 data", flt + 100 + 9, 27 + 4 + 3, kIOShortWrite},
        {"at the start of the screenshot", 16 + f.HeaderSize, 21, kIOShortWrite},
        {"nothing can be written", 0, 2, EFBIG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        test::writeFile(dir.file("t.fos"), original);
        int io = -1;
        int rc = 0;
        {
            FileSizeLimit limit(c.limit);
            rc = SaveFOSFile(f, dir.file("t.fos"), {}, &io);
        }
        EXPECT_EQ(rc, c.step);
        EXPECT_EQ(io, c.io);
        EXPECT_EQ(test::readFile(dir.file("t.fos")), original);
        EXPECT_TRUE(leftovers(dir, {"t.fos"}).empty());
    }
}

TEST(Writer, StepsShiftWithEmptyTexts)
{
    TFOSFile f = test::tinySave({.emptyTexts = true});
    const size_t flt = f.FileLocationTable.GlobalDataTable1Offset - 100;
    TempDir dir;
    int io = -1;
    int rc = 0;
    {
        FileSizeLimit limit(flt + 10);
        rc = SaveFOSFile(f, dir.file("t.fos"), {}, &io);
    }
    // Five empty texts save five steps.
    EXPECT_EQ(rc, 27 + 4 - 5);
}

TEST(Writer, CannotCreateIsStepOne)
{
    TFOSFile f = test::tinySave();
    int io = -1;
    EXPECT_EQ(SaveFOSFile(f, "/nonexistent/dir/x.fos", {}, &io), 1);
    EXPECT_EQ(io, ENOENT);
    TempDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    EXPECT_EQ(SaveFOSFile(f, dir.file("sub"), {}, &io), 1);
    EXPECT_EQ(io, EISDIR);
}

TEST(Writer, SavesOverTheLoadedFileAndThroughLinks)
{
    TempDir dir;
    TFOSFile f = MakeSampleSave({.Forms = 40});
    ASSERT_EQ(SaveFOSFile(f, dir.file("a.fos")), 0);
    const std::vector<uint8_t> first = test::readFile(dir.file("a.fos"));
    TFOSFile g;
    ASSERT_EQ(reload(g, dir.file("a.fos")), 0);
    ASSERT_EQ(SaveFOSFileUncompressed(g, dir.file("a.fos")), 0); // g still views the old bytes
    TFOSFile h;
    ASSERT_EQ(reload(h, dir.file("a.fos")), 0);
    ASSERT_EQ(SaveFOSFileCompressed(h, dir.file("a.fos"), kMaxCompression), 0);

    std::filesystem::create_symlink(dir.file("a.fos"), dir.file("link.fos"));
    ASSERT_EQ(SaveFOSFile(f, dir.file("link.fos")), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.fos")));
    EXPECT_EQ(test::readFile(dir.file("a.fos")), first);
    EXPECT_TRUE(leftovers(dir, {"a.fos", "link.fos"}).empty());
}

TEST(Writer, TooManyPluginsKeepsSizeAndCountInStep)
{
    TFOSFile f = test::tinySave({.plugins = 257});
    const std::vector<uint8_t> bytes = test::saveBytes(f);
    TFOSFile g;
    TempDir dir;
    test::writeFile(dir.file("p.fos"), bytes);
    ASSERT_EQ(reload(g, dir.file("p.fos")), 0);
    EXPECT_EQ(g.PluginInfo.Plugins.size(), 1u); // the one-byte count wraps
    EXPECT_EQ(g.PluginInfoSize, 1u + 2u + 11u);
    EXPECT_EQ(g.ChangeForms.size(), 3u);
}

} // namespace
} // namespace quillmark
