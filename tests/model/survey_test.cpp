#include "model/insights/survey.h"

#include "model/save/fossample.h"
#include "model/save/workpool.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace quillmark;
namespace fs = std::filesystem;

namespace {

TEST(SurveyBudget, RoomForSeveralCommonSavesAndForTheLargestAlone)
{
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

// The largest saves are read first, yet each row stays with its file, in the files' order.
TEST(SurveyOrder, RowsKeepTheFilesOrderWhateverOrderTheyAreReadIn)
{
    test::TempDir dir;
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
    SetWorkerThreads(0);
}

} // namespace
