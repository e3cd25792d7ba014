/*
 * Tests the memory limits for reading many saves and the order of the survey's rows. The budget is
 * first computed from file sizes alone, then a byte budget is shared by competing threads that
 * acquire, hold and release costs. A last test surveys real files in a temporary directory with
 * different worker counts and expects the same rows each time.
 */
#include "model/insights/survey.h"

#include "model/save/fossample.h"
#include "model/save/workpool.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace quillmark;
namespace fs = std::filesystem;

namespace {

TEST(SurveyBudget, RoomForSeveralCommonSavesAndForTheLargestAlone)
{
    // The expected budget is twice the largest size, but not below the floor: 700000000 gives
    // 1400000000 whatever the other sizes are. The last result does not fit in 32 bits.
    const struct
    {
        const char *name;
        std::vector<uint64_t> sizes;
        uint64_t budget;
    } cases[] = {
        {"no saves", {}, kSurveyMinBudget},
        {"small saves", {15000000, 20000000, 1000}, kSurveyMinBudget},
        {"the largest at half the floor", {500000000, 10}, kSurveyMinBudget},
        {"the largest past half the floor", {100000000, 700000000, 300000000}, 1400000000},
        {"a file of 3 GB", {3000000000}, 6000000000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SurveyMemoryBudget(c.sizes), c.budget);
    }
}

// Threads that take costs of every size never hold more than the limit together, and a cost
// larger than the limit is held only alone.
TEST(ByteBudget, NeverLetsMoreThanTheLimitBeInUse)
{
    constexpr uint64_t kLimit = 1000;
    const std::vector<uint64_t> costs = {600, 300, 1500, 100, 999, 450, 1000, 250, 2, 700};
    TByteBudget budget(kLimit);
    std::atomic<uint64_t> held{0};
    std::atomic<uint64_t> most{0};
    std::atomic<int> oversizeBesideOthers{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (size_t round = 0; round < 200; ++round) {
                // The factor 7 starts the six threads at indices 0, 7, 4, 1, 8 and 5, so different
                // costs compete from the outset.
                const uint64_t cost = costs[(t * 7 + round) % costs.size()];
                ASSERT_TRUE(budget.acquire(cost));
                // The sum is taken from the atomic addition itself, so it includes this cost and
                // no later change by another thread.
                const uint64_t now = held += cost;
                if (cost > kLimit && now != cost)
                    ++oversizeBesideOthers;
                // An oversize cost may exceed the limit alone, so it is left out of the maximum. A
                // 100 let in beside 1500 would still be recorded as 1600 and fail.
                if (cost <= kLimit) {
                    uint64_t seen = most;
                    // A failed exchange reloads `seen`, so the loop ends once this value is stored
                    // or a higher one is there.
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                }
                std::this_thread::yield();
                // Subtracted before the release; the other way round, a newly admitted thread
                // could be counted together with this cost and seem to break the limit.
                held -= cost;
                budget.release(cost);
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_LE(most.load(), kLimit);
    EXPECT_GT(most.load(), costs.front()); // costs were held side by side, not one at a time
    EXPECT_EQ(oversizeBesideOthers.load(), 0);
    EXPECT_EQ(budget.inUse(), 0u);
}

TEST(ByteBudget, AWaiterGoesOnWhenRoomIsFreedAndStopsOnStop)
{
    for (const bool stopping : {false, true}) {
        SCOPED_TRACE(stopping ? "stopped" : "freed");
        TByteBudget budget(100);
        ASSERT_TRUE(budget.acquire(80));
        std::atomic<int> outcome{-1};
        // With 80 of 100 taken, 50 does not fit. The outcome is the same whether this thread
        // starts waiting before or after the release or stop.
        std::thread waiter([&] { outcome = budget.acquire(50) ? 1 : 0; });
        if (stopping)
            budget.stop();
        else
            budget.release(80);
        waiter.join();
        EXPECT_EQ(outcome.load(), stopping ? 0 : 1);
        // Stopping releases nothing, so the first 80 stay in use and the refused 50 are not added.
        EXPECT_EQ(budget.inUse(), stopping ? 80u : 50u);
        // After a stop nothing more is taken, however small.
        EXPECT_EQ(budget.acquire(1), !stopping);
    }
}

// The largest saves are read first, yet each row stays with its file, in the files' order.
TEST(SurveyOrder, RowsKeepTheFilesOrderWhateverOrderTheyAreReadIn)
{
    test::TempDir dir;
    // Largest first means files 1, 3, 4, 0, 2, so rows kept in reading order would fail. The
    // counts all differ, which exposes a swapped row.
    const std::vector<uint32_t> forms = {40, 700, 5, 300, 120};
    std::vector<fs::path> saves;
    for (size_t i = 0; i < forms.size(); ++i) {
        TFOSFile f = MakeSampleSave({.Forms = forms[i]});
        const std::string name = dir.file("save" + std::to_string(i) + ".fos");
        test::writeFile(name, test::saveBytes(f));
        saves.push_back(name);
    }
    for (const unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        SetWorkerThreads(threads);
        // Filled without a lock, which relies on progress calls not overlapping.
        std::vector<int> progress;
        const std::vector<TSurveyRow> rows =
            SurveySaves(saves, nullptr, [&](int p, bool &) { progress.push_back(p); });
        ASSERT_EQ(rows.size(), saves.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].File, saves[i]);
            EXPECT_EQ(rows[i].Error, "");
            EXPECT_EQ(rows[i].ChangeForms, forms[i]);
            EXPECT_EQ(rows[i].FileSize, fs::file_size(saves[i]));
        }
        EXPECT_EQ(progress.back(), 100);
    }
    // The worker setting outlives the test, so it is not left at 4 for those that follow.
    SetWorkerThreads(0);
}

} // namespace
