#include "model/save/compression.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/text/vocabulary.h"
#include "testutil.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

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
        {"300 bytes", 300, 0, 1},     {"255 bytes, length 2 256", 255, 256, 1},
        {"255 and 255", 255, 255, 0}, {"70000 bytes", 70000, 0, 2},
        {"no data", 0, 0, 0},         {"small data, length 2 70000", 10, 70000, 2},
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
    EXPECT_EQ(u32(flt + 52), 77u);                   // unused words written back as they were
    EXPECT_EQ(u32(t.GlobalDataTable1Offset), 0u);    // first type of table 1
    EXPECT_EQ(u32(t.GlobalDataTable2Offset), 100u);  // first type of table 2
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

// System calls that follow a script. Each call takes the next entry: a positive entry writes
// at most that many bytes, 0 writes nothing, a negative one fails with that errno. The script
// starts over when `cycle`, else later calls write in full. Once `budget` bytes are written,
// every call writes nothing, as a disk that filled up without saying so.
struct CallScript
{
    std::vector<int> entries;
    bool cycle = false;
    uint64_t budget = UINT64_MAX;
    size_t next = 0;
    uint64_t written = 0;
    size_t calls = 0;
};

CallScript g_writeScript;
CallScript g_pwriteScript;

int64_t scripted(CallScript &s, size_t n, const std::function<int64_t(size_t)> &call)
{
    ++s.calls;
    uint64_t cap = n;
    if (s.next < s.entries.size()) {
        const int entry = s.entries[s.next++];
        if (s.cycle && s.next == s.entries.size())
            s.next = 0;
        if (entry < 0) {
            errno = -entry;
            return -1;
        }
        cap = static_cast<uint64_t>(entry);
    }
    cap = std::min({cap, uint64_t{n}, s.budget - s.written});
    if (cap == 0)
        return 0;
    const int64_t w = call(static_cast<size_t>(cap));
    if (w > 0)
        s.written += static_cast<uint64_t>(w);
    return w;
}

int64_t scriptedWrite(int fd, const void *data, size_t n)
{
    return scripted(g_writeScript, n, [&](size_t k) { return ::write(fd, data, k); });
}

int64_t scriptedPWrite(int fd, const void *data, size_t n, uint64_t offset)
{
    return scripted(g_pwriteScript, n,
                    [&](size_t k) { return ::pwrite(fd, data, k, static_cast<off_t>(offset)); });
}

// The writers use the scripted calls for the life of the object.
class ScriptedCalls
{
public:
    ScriptedCalls(CallScript write, CallScript pwrite)
    {
        g_writeScript = std::move(write);
        g_pwriteScript = std::move(pwrite);
        m_old = SetWriteCalls({scriptedWrite, scriptedPWrite});
    }
    ~ScriptedCalls() { SetWriteCalls(m_old); }
    ScriptedCalls(const ScriptedCalls &) = delete;
    ScriptedCalls &operator=(const ScriptedCalls &) = delete;

private:
    TWriteCalls m_old;
};

// Steps of tinySave(): 31 the table placeholder, 42 the end of tables 1 and 2, then the change
// forms (7, 7 and, without data, 6 steps), table 3 (6), the form ID array (3), the visited
// worldspaces (3) and the Unknown 3 table (5); the table is written again as the last step.
constexpr int kTinyPlaceholderStep = 31;
constexpr int kTinyTableRewriteStep = 42 + 20 + 6 + 3 + 3 + 5 + 1;

struct ShortCallCase
{
    const char *what;
    CallScript write;
    CallScript pwrite;
    int result;
    int io;
    size_t writeCalls = 0; // when not 0, the calls each kind must have taken
    size_t pwriteCalls = 0;
};

TEST(Writer, ShortCountsAreWrittenOnUntilACallFailsOrStalls)
{
    TFOSFile f = test::tinySave();
    const std::vector<uint8_t> expected = test::saveBytes(f);
    const int flt = static_cast<int>(f.FileLocationTable.GlobalDataTable1Offset) - 100;
    const ShortCallCase cases[] = {
        {"one byte per call", {{1}, true}, {{1}, true}, 0, 0, expected.size(), 100},
        {"odd counts", {{7, 1, 300, 13}, true}, {{3, 97}}, 0, 0},
        {"interrupted calls",
         {{-EINTR, 5, -EINTR, -EINTR, 1}, true},
         {{-EINTR, 1, -EINTR}, true},
         0,
         0},
        {"nothing written by the first call", {{0}}, {}, 2, kIOShortWrite},
        {"stalls in the table placeholder",
         {{1, 7, 3}, true, uint64_t(flt) + 10},
         {},
         kTinyPlaceholderStep,
         kIOShortWrite},
        {"interrupted, then stalls in the magic", {{-EINTR, 5, -EINTR, 0}}, {}, 2, kIOShortWrite},
        {"fails after part was written",
         {{flt + 100 + 9, -EIO}},
         {},
         kTinyPlaceholderStep + 3,
         kIOShortWrite},
        {"fails before anything was written", {{-EIO}}, {}, 2, EIO},
        {"table rewrite stalls", {}, {{40, 0}}, kTinyTableRewriteStep, kIOShortWrite},
        {"table rewrite fails", {}, {{-ENOSPC}}, kTinyTableRewriteStep, ENOSPC},
    };
    for (const ShortCallCase &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        test::writeFile(dir.file("t.fos"), {7, 7, 7});
        int io = -1;
        int rc = 0;
        size_t writeCalls = 0;
        size_t pwriteCalls = 0;
        {
            ScriptedCalls calls(c.write, c.pwrite);
            rc = SaveFOSFile(f, dir.file("t.fos"), {}, &io);
            writeCalls = g_writeScript.calls;
            pwriteCalls = g_pwriteScript.calls;
        }
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(io, c.io);
        EXPECT_GT(writeCalls, 0u); // the save went through the scripted calls
        if (c.result == 0) {
            EXPECT_EQ(test::readFile(dir.file("t.fos")), expected);
            EXPECT_GT(pwriteCalls, 0u);
        } else {
            EXPECT_EQ(test::readFile(dir.file("t.fos")), (std::vector<uint8_t>{7, 7, 7}));
        }
        EXPECT_TRUE(leftovers(dir, {"t.fos"}).empty());
        if (c.writeCalls != 0) {
            EXPECT_EQ(writeCalls, c.writeCalls);
            EXPECT_EQ(pwriteCalls, c.pwriteCalls);
        }
    }
}

TEST(Writer, LargeDataIsWrittenOnAfterShortCounts)
{
    // Data this large skips the buffer and goes to the file in one write of its own step.
    TFOSFile f = test::tinySave();
    f.ChangeForms[0].Data = TBytes(test::pattern(3 << 20, 12));
    const std::vector<uint8_t> expected = test::saveBytes(f);
    const uint64_t dataStart = f.FileLocationTable.ChangeFormsOffset + 17;
    TempDir dir;
    {
        ScriptedCalls calls({{65536}, true}, {});
        ASSERT_EQ(SaveFOSFile(f, dir.file("a.fos")), 0);
        EXPECT_GE(g_writeScript.calls, size_t{3 << 20} / 65536);
    }
    EXPECT_EQ(test::readFile(dir.file("a.fos")), expected);

    int io = -1;
    int rc = 0;
    {
        ScriptedCalls calls({{65536}, true, dataStart + 100000}, {});
        rc = SaveFOSFile(f, dir.file("a.fos"), {}, &io);
    }
    EXPECT_EQ(rc, 42 + 7); // the first change form's data
    EXPECT_EQ(io, kIOShortWrite);
    EXPECT_EQ(test::readFile(dir.file("a.fos")), expected);
    EXPECT_TRUE(leftovers(dir, {"a.fos"}).empty());
}

TEST(Writer, SavesUnderANameAsLongAsTheSystemAllows)
{
    TempDir dir;
    const std::string name = std::string(251, 'n') + ".fos";
    ASSERT_EQ(name.size(), 255u);
    TFOSFile f = test::tinySave();
    const std::vector<uint8_t> expected = test::saveBytes(f);
    int io = -1;
    ASSERT_EQ(SaveFOSFile(f, dir.file(name), {}, &io), 0) << IOResultText(io);
    EXPECT_EQ(test::readFile(dir.file(name)), expected);
    // Again over the existing file, which is then replaced.
    ASSERT_EQ(SaveFOSFileUncompressed(f, dir.file(name), {}, &io), 0) << IOResultText(io);
    TFOSFile g;
    ASSERT_EQ(reload(g, dir.file(name)), 0);
    EXPECT_EQ(g.ChangeForms[1].Length2, 0u); // the second save's bytes
    EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
}

// A zlib stream of `chunks` million zero bytes, made without deflating them all: one million
// zeros deflated from a fresh state with a full flush end on a byte boundary and refer to
// nothing before them, so copies of that block can follow each other.
std::vector<uint8_t> zeroStream(size_t chunks)
{
    constexpr size_t kChunk = 1000000;
    std::vector<uint8_t> zeros(kChunk, 0);
    std::vector<uint8_t> block(compressBound(kChunk) + 16);
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = zeros.data();
    z.avail_in = kChunk;
    z.next_out = block.data();
    z.avail_out = static_cast<uInt>(block.size());
    EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    // Copied out rather than resized: with sanitizers GCC 12 cannot see that a resize here
    // only shrinks, and warns of a huge memset (-Wstringop-overflow).
    const auto produced = static_cast<std::ptrdiff_t>(block.size() - z.avail_out);
    deflateEnd(&z);
    std::vector<uint8_t> stream = {0x78, 0xDA};
    for (size_t i = 0; i < chunks; ++i)
        stream.insert(stream.end(), block.begin(), block.begin() + produced);
    stream.push_back(0x03); // an empty final block
    stream.push_back(0x00);
    // Adler-32 of zeros: the first sum stays 1, the second grows by 1 per byte.
    const uint32_t adler = static_cast<uint32_t>((uint64_t{chunks} * kChunk % 65521) << 16) | 1;
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.push_back(static_cast<uint8_t>(adler >> shift));
    return stream;
}

// `size` zero bytes that take no memory unless read; a refused save looks only at sizes.
TBytes unreadZeros(size_t size)
{
    void *p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        ADD_FAILURE() << "mmap of " << size << " bytes: " << std::strerror(errno);
        return {};
    }
    std::shared_ptr<const void> keep(
        p, [size](const void *q) { ::munmap(const_cast<void *>(q), size); });
    return TBytes::view(keep, static_cast<const uint8_t *>(p), size);
}

// Writes fail at once, so that a save that should have been refused cannot fill the disk.
CallScript noWrites()
{
    return {{-ENOSPC}, true};
}

TEST(Writer, UncompressedSaveTooLargeIsRefusedBeforeInflating)
{
    constexpr uint32_t kInflated = 1500000000;
    const std::vector<uint8_t> stream = zeroStream(kInflated / 1000000);
    TBytes small(zeroStream(3));
    ASSERT_TRUE(DecompressData(small, 3000000));
    EXPECT_EQ(small.toVector(), std::vector<uint8_t>(3000000, 0));

    TFOSFile f = test::tinySave();
    const uint64_t tinyGrowth = ComputeSaveSize(f, true) - ComputeSaveSize(f);
    for (int i = 0; i < 3; ++i)
        f.ChangeForms.push_back(test::changeForm(0x80, stream, kInflated));
    EXPECT_TRUE(FitsFormat(f));
    EXPECT_FALSE(FitsFormat(f, true));
    EXPECT_EQ(ComputeSaveSize(f, true) - ComputeSaveSize(f),
              tinyGrowth + 3 * (kInflated - stream.size()));

    TempDir dir;
    test::writeFile(dir.file("t.fos"), {1, 2, 3});
    int io = -1;
    int rc = 0;
    {
        ScriptedCalls calls(noWrites(), noWrites());
        rc = SaveFOSFileUncompressed(f, dir.file("t.fos"), {}, &io);
        EXPECT_EQ(g_writeScript.calls, 0u);
    }
    EXPECT_EQ(rc, kResultTooLarge);
    EXPECT_EQ(io, 0);
    EXPECT_EQ(test::readFile(dir.file("t.fos")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(leftovers(dir, {"t.fos"}).empty());
    for (size_t i = 3; i < 6; ++i) { // nothing was inflated into the model
        EXPECT_EQ(f.ChangeForms[i].Data.toVector(), stream);
        EXPECT_EQ(f.ChangeForms[i].Length2, kInflated);
    }

    // As stored, the same model is a few megabytes and saves.
    ASSERT_EQ(SaveFOSFile(f, dir.file("t.fos"), {}, &io), 0);
    EXPECT_EQ(std::filesystem::file_size(dir.file("t.fos")), ComputeSaveSize(f));
}

TEST(Writer, NormalSaveTooLargeIsRefusedBeforeWriting)
{
    // Three change forms stored plain with 1.5 GB each; their bytes are never read.
    const TBytes huge = unreadZeros(1500000000);
    ASSERT_EQ(huge.size(), 1500000000u);
    TFOSFile f = test::tinySave();
    for (int i = 0; i < 3; ++i) {
        f.ChangeForms.push_back(test::changeForm(0x80, {}));
        f.ChangeForms.back().Data = huge;
    }
    EXPECT_FALSE(FitsFormat(f));
    TempDir dir;
    test::writeFile(dir.file("t.fos"), {1, 2, 3});
    int io = -1;
    int rc = 0;
    {
        ScriptedCalls calls(noWrites(), noWrites());
        rc = SaveFOSFile(f, dir.file("t.fos"), {}, &io);
        EXPECT_EQ(g_writeScript.calls, 0u);
    }
    EXPECT_EQ(rc, kResultTooLarge);
    EXPECT_EQ(io, 0);
    EXPECT_EQ(test::readFile(dir.file("t.fos")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(leftovers(dir, {"t.fos"}).empty());
}

TEST(Writer, SaveSizeIsWhatEachModeWrites)
{
    TempDir dir;
    TFOSFile f = MakeSampleSave({.Forms = 120, .Seed = 4, .FormVersion = 68});
    const uint64_t normal = ComputeSaveSize(f);
    const uint64_t inflated = ComputeSaveSize(f, true);
    EXPECT_GT(inflated, normal); // the sample stores some change forms compressed
    UpdateDerivedFields(f);
    EXPECT_EQ(f.FileLocationTable.Unknown3TableOffset + 4 + uint64_t{f.Unknown3TableSize}, normal);
    ASSERT_EQ(SaveFOSFile(f, dir.file("n.fos")), 0);
    EXPECT_EQ(std::filesystem::file_size(dir.file("n.fos")), normal);
    ASSERT_EQ(SaveFOSFileUncompressed(f, dir.file("u.fos")), 0);
    EXPECT_EQ(std::filesystem::file_size(dir.file("u.fos")), inflated);
    EXPECT_EQ(ComputeSaveSize(f), inflated); // the model is what was written
    ASSERT_EQ(SaveFOSFileCompressed(f, dir.file("m.fos"), kMaxCompression), 0);
    EXPECT_EQ(std::filesystem::file_size(dir.file("m.fos")), ComputeSaveSize(f));
}

TEST(Writer, FitsFormatUpToFourGiBExactly)
{
    TFOSFile f = test::tinySave();
    // A compressed change form whose Length 2 brings the inflated save to the limit: 17 bytes
    // of form header (four-byte lengths) and Length 2 plain bytes instead of the stream.
    TChangeForm packed = test::changeForm(0x80, test::compressible(600));
    ASSERT_TRUE(CompressData(packed.Data, kMaxCompression));
    f.ChangeForms.push_back(packed);
    f.ChangeForms.back().Length2 = 70000; // a first guess with the same length width
    const uint64_t rest = ComputeSaveSize(f, true) - 70000;
    f.ChangeForms.back().Length2 = static_cast<uint32_t>(kMaxSaveSize - rest);
    EXPECT_EQ(ComputeSaveSize(f, true), kMaxSaveSize);
    EXPECT_TRUE(FitsFormat(f, true));
    f.ChangeForms.back().Length2 += 1;
    EXPECT_FALSE(FitsFormat(f, true));
    EXPECT_TRUE(FitsFormat(f)); // as stored it is small

    // The same for data stored plain.
    TFOSFile g = test::tinySave();
    g.ChangeForms.push_back(test::changeForm(0x80, {}));
    g.ChangeForms.back().Data = unreadZeros(70000);
    const uint64_t plainRest = ComputeSaveSize(g) - 70000;
    g.ChangeForms.back().Data = unreadZeros(kMaxSaveSize - plainRest);
    EXPECT_EQ(ComputeSaveSize(g), kMaxSaveSize);
    EXPECT_TRUE(FitsFormat(g));
    g.ChangeForms.back().Data = unreadZeros(kMaxSaveSize - plainRest + 1);
    EXPECT_FALSE(FitsFormat(g));
    EXPECT_EQ(ComputeSaveSize(g), kMaxSaveSize + 1);
}

} // namespace
} // namespace quillmark
