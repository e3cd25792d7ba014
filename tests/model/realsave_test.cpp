// Checks against a save written by the game itself. Skipped where that file is absent.

#include "model/save/compression.h"
#include "model/text/csvrows.h"
#include "model/save/fosio.h"
#include "model/save/payloads.h"
#include "../realsaves.h"
#include "testutil.h"
#include "model/text/vocabulary.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

const std::string kRealSave = realsaves::LaunchEraSample();

class RealSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed ASSERT in SetUp keeps the test body from running, so the tests below
        // can rely on a loaded save.
        if (!std::filesystem::exists(kRealSave))
            GTEST_SKIP() << realsaves::NotFound(kRealSave);
        int io = -1;
        ASSERT_EQ(LoadFOSFile(m_f, kRealSave, {}, &io), 0) << IOResultText(io);
    }
    TFOSFile m_f;
};

// A plain save must keep the compressed forms' bytes as the game wrote them, or the two files
// could not be equal.
TEST_F(RealSave, LoadsAndIsReproducedByteForByte)
{
    EXPECT_TRUE(HoldsSave(m_f));
    EXPECT_EQ(m_f.FormVersion, 61);
    EXPECT_FALSE(m_f.hasLightPlugins());
    EXPECT_EQ(m_f.ChangeForms.size(), 3902u);
    EXPECT_EQ(WStringToStr(m_f.PluginInfo.Plugins.at(0)), "Fallout4.esm");
    test::TempDir dir;
    ASSERT_EQ(SaveFOSFile(m_f, dir.file("copy.fos")), 0);
    EXPECT_EQ(test::readFile(dir.file("copy.fos")), test::readFile(kRealSave));
}

TEST_F(RealSave, EveryCompressedFormInflatesAndRoundTripsThroughMaxCompress)
{
    size_t compressed = 0;
    for (const TChangeForm &cf : m_f.ChangeForms) {
        if (!cf.isCompressed())
            continue;
        ++compressed;
        // Inflates a copy, so m_f still holds the forms as loaded for the saves below.
        TBytes data = cf.Data;
        ASSERT_TRUE(DecompressData(data, cf.Length2));
    }
    EXPECT_EQ(compressed, 1984u);
    test::TempDir dir;
    // The chain is inflated, compressed at the highest level, and inflated again. The two inflated
    // files are compared because compressed bytes depend on the level, while the content must not.
    ASSERT_EQ(SaveFOSFileUncompressed(m_f, dir.file("u.fos")), 0);
    TFOSFile g;
    ASSERT_EQ(LoadFOSFile(g, dir.file("u.fos")), 0);
    ASSERT_EQ(SaveFOSFileCompressed(g, dir.file("m.fos"), kMaxCompression), 0);
    TFOSFile h;
    ASSERT_EQ(LoadFOSFile(h, dir.file("m.fos")), 0);
    ASSERT_EQ(SaveFOSFileUncompressed(h, dir.file("u2.fos")), 0);
    EXPECT_EQ(test::readFile(dir.file("u.fos")), test::readFile(dir.file("u2.fos")));
}

TEST_F(RealSave, StatisticsAndGlobalVariablesParseCompletely)
{
    std::vector<TMiscStat> stats;
    // Entry 0 of the table holds the statistics and entry 3 the global variables. An Ok outcome
    // and the exact count together show that no row was dropped.
    EXPECT_EQ(ParseMiscStats(m_f.GlobalDataTable1.at(0).Data.span(), stats), TParseOutcome::Ok);
    EXPECT_EQ(stats.size(), 87u);
    std::vector<TGlobalVariable> globals;
    EXPECT_EQ(ParseGlobalVariables(m_f.GlobalDataTable1.at(3).Data.span(), globals),
              TParseOutcome::Ok);
    EXPECT_EQ(globals.size(), 896u);
}

TEST_F(RealSave, TableTwoTypesHaveNames)
{
    // GlobalDataTypeName answers "unknown" for a type it has no name for.
    for (const TGlobalData &e : m_f.GlobalDataTable2)
        EXPECT_NE(GlobalDataTypeName(e.Type), "unknown") << e.Type;
}

} // namespace
} // namespace quillmark
