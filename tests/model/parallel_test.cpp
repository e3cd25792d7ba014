#include "model/save/compression.h"
#include "model/text/csvrows.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/save/workpool.h"
#include "../realsaves.h"
#include "testutil.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <zlib.h>

namespace quillmark {
namespace {

using test::TempDir;

const std::string kRealSave = realsaves::LaunchEraSample();

// Sets the model's thread count for one test and puts the default back.
class Threads
{
public:
    explicit Threads(unsigned n) { SetWorkerThreads(n); }
    ~Threads() { SetWorkerThreads(0); }
};

size_t threadsOfThisProcess()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// As the game writes them: header version 15 with form version 68, 11 before.
TEST(SampleSave, HeaderVersionGoesWithTheFormVersion)
{
    const std::pair<uint8_t, uint32_t> cases[] = {{68, 15}, {61, 11}};
    for (const auto &[formVersion, headerVersion] : cases) {
        TFOSFile f = MakeSampleSave({.Forms = 3, .FormVersion = formVersion});
        const std::vector<uint8_t> bytes = test::saveBytes(f);
        ASSERT_GE(bytes.size(), 20u);
        uint32_t stored = 0;
        std::memcpy(&stored, bytes.data() + 16, 4); // after the magic and the header size
        EXPECT_EQ(stored, headerVersion)
            << int{formVersion};
    }
}

TEST(SampleSave, ChangeFormsDeflateAboutAsWellAsTheGames)
{
    // The game's own change forms deflate to about 51 % at zlib's default level; timings
    // taken on samples mean something only if theirs do too.
    const struct
    {
        uint32_t forms, seed;
        uint8_t formVersion;
    } cases[] = {{3000, 1, 68}, {3000, 77, 61}, {20000, 5, 68}};
    for (const auto &c : cases) {
        const TFOSFile f =
            MakeSampleSave({.Forms = c.forms, .Seed = c.seed, .FormVersion = c.formVersion});
        uint64_t plain = 0, deflated = 0;
        size_t compressed = 0;
        for (const TChangeForm &cf : f.ChangeForms) {
            const TBytes bytes = ChangeFormExportBytes(cf);
            compressed += cf.isCompressed();
            uLongf n = compressBound(bytes.size());
            std::vector<uint8_t> out(n);
            ASSERT_EQ(compress2(out.data(), &n, bytes.data(), bytes.size(), 6), Z_OK);
            plain += bytes.size();
            deflated += n;
        }
        const double ratio = static_cast<double>(deflated) / static_cast<double>(plain);
        EXPECT_GE(ratio, 0.45) << c.forms << " forms, seed " << c.seed;
        EXPECT_LE(ratio, 0.55) << c.forms << " forms, seed " << c.seed;
        // The larger records are stored compressed, as the game stores them.
        EXPECT_GT(compressed, f.ChangeForms.size() / 4);
        EXPECT_LT(compressed, f.ChangeForms.size() / 2);
    }
}

TEST(OrderedWork, GivesEveryResultInOrderWithinItsWindow)
{
    const struct
    {
        size_t count;
        unsigned threads;
        uint64_t cost;       // of every item
        size_t hugeAt;       // an item that costs more than the whole window, or none
    } cases[] = {
        {0, 4, 10, SIZE_MAX},      {1, 4, 10, SIZE_MAX},
        {5000, 2, 100, SIZE_MAX},  {400, 8, 1u << 20, SIZE_MAX},
        {300, 3, 1u << 20, 150},   {2000, 1, 100, SIZE_MAX},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items, " << c.threads << " threads");
        std::atomic<size_t> asked{0};
        std::atomic<size_t> tooFarAhead{0};
        // How far ahead a worker may be: a number of runs, each as many items as fill
        // kWorkRunBytes (items of 1 MiB are runs of their own), and no more bytes than
        // kWorkWindowBytes.
        const size_t itemsPerRun =
            std::min<uint64_t>(kWorkRunItems, (kWorkRunBytes + c.cost - 1) / c.cost);
        const size_t windowItems =
            std::min<uint64_t>(c.threads * kWorkRunsPerThread * itemsPerRun,
                               kWorkWindowBytes / c.cost);
        TOrderedWork<size_t> work(
            c.count, c.threads,
            [&](size_t i) {
                if (i >= asked.load() + windowItems)
                    ++tooFarAhead;
                return i * 7 + 1;
            },
            [&](size_t i) { return i == c.hugeAt ? (kWorkWindowBytes * 2) : c.cost; });
        for (size_t i = 0; i < c.count; ++i) {
            asked = i;
            ASSERT_EQ(work.take(i), i * 7 + 1);
        }
        EXPECT_EQ(tooFarAhead.load(), 0u);
    }
}

TEST(OrderedWork, AFailureSurfacesAtItsOwnItemAfterTheOnesBefore)
{
    for (const unsigned threads : {1u, 4u}) {
        const size_t before = threadsOfThisProcess();
        {
            TOrderedWork<int> work(
                10000, threads,
                [](size_t i) {
                    // A later item fails too, and a worker may well meet it first.
                    if (i == 700 || i == 5000)
                        throw std::runtime_error("item " + std::to_string(i));
                    return static_cast<int>(i);
                },
                [](size_t) { return uint64_t{100}; });
            for (size_t i = 0; i < 700; ++i)
                ASSERT_EQ(work.take(i), static_cast<int>(i));
            try {
                work.take(700);
                ADD_FAILURE() << "item 700 did not fail";
            } catch (const std::runtime_error &e) {
                EXPECT_STREQ(e.what(), "item 700");
            }
        }
        EXPECT_EQ(threadsOfThisProcess(), before) << threads << " threads";
    }
}

// The bytes each mode writes with `threads` threads, from a fresh load of `source`.
std::vector<uint8_t> savedWith(const std::string &source, TSaveMode mode, unsigned threads,
                               const TempDir &dir)
{
    Threads use(threads);
    TFOSFile f;
    EXPECT_EQ(LoadFOSFile(f, source), 0);
    const std::string out = dir.file("out.fos");
    EXPECT_EQ(SaveFOSFileInMode(f, out, mode), 0);
    return test::readFile(out);
}

TEST(ParallelSaves, EveryThreadCountWritesTheSameBytes)
{
    TempDir dir;
    // A Normal sample has about four in ten forms compressed; its Uncompressed copy has none,
    // so Max compress from it deflates every form.
    TFOSFile sample = MakeSampleSave({.Forms = 20000, .Seed = 9});
    ASSERT_EQ(SaveFOSFile(sample, dir.file("sample.fos")), 0);
    ASSERT_EQ(SaveFOSFileUncompressed(sample, dir.file("plain.fos")), 0);
    std::vector<std::string> sources = {dir.file("sample.fos"), dir.file("plain.fos")};
    if (std::filesystem::exists(kRealSave))
        sources.push_back(kRealSave);
    else
        std::cout << realsaves::NotFound(kRealSave) << "; samples only\n";

    for (const std::string &source : sources) {
        for (const TSaveMode mode :
             {TSaveMode::Normal, TSaveMode::Uncompressed, TSaveMode::MaxCompress}) {
            SCOPED_TRACE(source + ", mode " + std::to_string(static_cast<int>(mode)));
            const std::vector<uint8_t> one = savedWith(source, mode, 1, dir);
            ASSERT_FALSE(one.empty());
            EXPECT_TRUE(savedWith(source, mode, 2, dir) == one);
            EXPECT_TRUE(savedWith(source, mode, 8, dir) == one);
        }
    }
}

TEST(ParallelSaves, BreakStopsTheWorkersAndLeavesTheTargetAsItWas)
{
    TempDir dir;
    test::writeFile(dir.file("t.fos"), {4, 2});
    const size_t before = threadsOfThisProcess();
    std::vector<std::vector<int>> reports;
    for (const unsigned threads : {1u, 4u}) {
        Threads use(threads);
        TFOSFile f = MakeSampleSave({.Forms = 20000});
        std::vector<int> seen;
        const int rc = SaveFOSFileCompressed(f, dir.file("t.fos"), kMaxCompression,
                                             [&](int p, bool &brk) {
                                                 seen.push_back(p);
                                                 brk = p >= 30;
                                             });
        EXPECT_EQ(rc, kResultBreak);
        EXPECT_EQ(threadsOfThisProcess(), before) << "workers left running";
        EXPECT_EQ(test::readFile(dir.file("t.fos")), (std::vector<uint8_t>{4, 2}));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"t.fos"});
        reports.push_back(seen);
    }
    // The same reports, from the calling thread, in the same order.
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(reports[0].back(), 30);
}

TEST(ParallelSaves, AnInflateFailureReportsTheStepOfTheFirstDamagedForm)
{
    TempDir dir;
    test::writeFile(dir.file("t.fos"), {7});
    struct Outcome
    {
        int rc, io;
        std::vector<uint32_t> length2;
    };
    std::vector<Outcome> outcomes;
    for (const unsigned threads : {1u, 4u}) {
        Threads use(threads);
        TFOSFile f = MakeSampleSave({.Forms = 20000, .Seed = 3});
        // Damage a compressed form early on and several after it, which workers reach while
        // the writer is still before the first.
        std::vector<size_t> damaged;
        for (size_t i = 2000; i < f.ChangeForms.size() && damaged.size() < 6; i += 97) {
            TChangeForm &cf = f.ChangeForms[i];
            if (cf.isCompressed()) {
                cf.Data.edit()[cf.Data.size() / 2] ^= 0x5A;
                damaged.push_back(i);
            }
        }
        ASSERT_EQ(damaged.size(), 6u);
        Outcome o{};
        o.io = -1;
        o.rc = SaveFOSFileCompressed(f, dir.file("t.fos"), kMaxCompression, {}, &o.io);
        for (const TChangeForm &cf : f.ChangeForms)
            o.length2.push_back(cf.Length2);
        EXPECT_EQ(test::readFile(dir.file("t.fos")), (std::vector<uint8_t>{7}));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"t.fos"});
        outcomes.push_back(std::move(o));
    }
    EXPECT_GT(outcomes[0].rc, 0);
    EXPECT_EQ(outcomes[1].rc, outcomes[0].rc);
    EXPECT_EQ(outcomes[1].io, 0);
    // The model holds the same forms deflated and the rest untouched either way.
    EXPECT_TRUE(outcomes[1].length2 == outcomes[0].length2);
}

} // namespace
} // namespace quillmark
