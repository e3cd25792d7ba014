/*
 * Checks that the size report accounts for every byte of a save. Sample saves are written to a
 * temporary folder and loaded again, then their section sizes are compared with the length on disk
 * and with sizes computed from the header's own fields. Change forms are counted twice, by type
 * and by plugin, and both groupings must reach the change form section's total. The remaining
 * tests cover row names, the order of sections in the tree, CSV layout and percentage rounding,
 * using saves held only in memory.
 */
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/structure/nodetable.h"
#include "model/save/refid.h"
#include "model/insights/sizereport.h"
#include "../realsaves.h"
#include "testutil.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>

#include <map>

namespace quillmark {
namespace {

// May name a file this machine lacks, so its one user looks for it first and otherwise makes do
// with the samples.
const std::string kRealSave = realsaves::LaunchEraSample();

uint64_t storedSum(const std::vector<TSizeRow> &rows)
{
    uint64_t sum = 0;
    for (const TSizeRow &r : rows)
        sum += r.Stored;
    return sum;
}

// Every way of counting a loaded save agrees with the file it came from.
void expectSizesAddUp(const std::string &path)
{
    // Several files pass through this helper, so a failure has to say which one it was.
    SCOPED_TRACE(path);
    TFOSFile f;
    // A failed ASSERT leaves only this helper; the calling test carries on with its next step.
    ASSERT_EQ(LoadFOSFile(f, path), 0);
    const std::vector<TSizeRow> sections = SectionSizes(f);
    EXPECT_EQ(storedSum(sections), std::filesystem::file_size(path));
    std::map<std::string, uint64_t> bytes;
    for (const TSizeRow &r : sections)
        bytes[r.Name] = r.Stored;
    // A repeated section name would overwrite its twin in the map and lower this count. It also
    // has to hold before the lookups below, since operator[] quietly adds a zero for a name that
    // is not there.
    ASSERT_EQ(bytes.size(), 13u);
    // The parts whose size the file states outright.
    EXPECT_EQ(bytes["Header"], 16u + f.HeaderSize);
    // Widening the first factor makes the whole product 64-bit.
    EXPECT_EQ(bytes["Screenshot"], uint64_t{f.Header.ShotWidth} * f.Header.ShotHeight * 4);
    EXPECT_EQ(bytes["Plugin info"], 4u + f.PluginInfoSize);
    EXPECT_EQ(bytes["File location table"], 100u);
    // Table 2 begins where table 1 ends, so the difference of their offsets is table 1's size.
    EXPECT_EQ(bytes["Global data table 1"], f.FileLocationTable.GlobalDataTable2Offset -
                                                f.FileLocationTable.GlobalDataTable1Offset);
    // A fixed 4 bytes and then 4 for each entry: 10 entries take 44.
    EXPECT_EQ(bytes["Form ID array"], 4u + 4u * f.FormIDArrayCount);
    EXPECT_EQ(bytes["Visited worldspaces"], 4u + 4u * f.VisitedWorldspaceCount);
    EXPECT_EQ(bytes["Unknown 3 table"], 4u + f.Unknown3TableSize);
    const uint64_t changeForms = bytes["Change forms"];
    // A form left out of a grouping, or counted in two groups, would break the byte sum or the
    // form count.
    for (const TSizeGroup group : {TSizeGroup::Type, TSizeGroup::Plugin}) {
        const std::vector<TSizeRow> rows = ChangeFormSizes(f, group);
        EXPECT_EQ(storedSum(rows), changeForms);
        uint64_t forms = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            forms += rows[i].Forms;
            // Rows come largest first and ties may stand in either order. The first row has no
            // predecessor to compare with.
            if (i > 0) {
                EXPECT_GE(rows[i - 1].Stored, rows[i].Stored);
            }
        }
        EXPECT_EQ(forms, f.ChangeForms.size());
    }
    // A plugin's row counts what removing that plugin's forms would take.
    for (const TSizeRow &r : ChangeFormSizes(f, TSizeGroup::Plugin)) {
        // The flag has to be set exactly when the row's name can be looked up as a plugin; other
        // rows have no plugin list to compare with.
        EXPECT_EQ(r.Plugin, FindPlugin(f, r.Name).has_value()) << r.Name;
        if (r.Plugin) {
            EXPECT_EQ(r.Forms, FormsOfPlugin(f, r.Name).size()) << r.Name;
        }
    }
}

TEST(SizeReport, SectionsAddUpToTheFile)
{
    test::TempDir dir;
    for (const uint8_t version : {uint8_t{61}, uint8_t{68}}) {
        TFOSFile f = MakeSampleSave({.Forms = 3000, .Seed = 8, .FormVersion = version});
        // Appended rather than added up: GCC 12 at -O3 misreads "v" + std::string as an overlap.
        std::string name = "v";
        name += std::to_string(version);
        name += ".fos";
        const std::string path = dir.file(name);
        ASSERT_EQ(SaveFOSFile(f, path), 0);
        // Has to run before the next save, which overwrites the same path.
        expectSizesAddUp(path);
        // Uncompressed, the stored and inflated bytes of every group are the same.
        ASSERT_EQ(SaveFOSFileUncompressed(f, path), 0);
        expectSizesAddUp(path);
        // Read back from disk, because the comparison is about the forms as the uncompressed file
        // stores them.
        TFOSFile plain;
        ASSERT_EQ(LoadFOSFile(plain, path), 0);
        for (const TSizeRow &r : ChangeFormSizes(plain, TSizeGroup::Plugin))
            EXPECT_EQ(r.Stored, r.Inflated) << r.Name;
    }
    if (std::filesystem::exists(kRealSave))
        expectSizesAddUp(kRealSave);
    else
        std::cout << realsaves::NotFound(kRealSave) << "; samples only\n";
}

TEST(SizeReport, TypeGroupsAreNamedAsTheListNamesTypes)
{
    // The width bits in a type's top two bits never split a group; a type without a record
    // code is named by its number.
    TFOSFile f = test::tinySave();
    // The tiny save brings change forms of its own, which would upset the counts below.
    f.ChangeForms.clear();
    // 0x41 and 1 share the low six bits 1 and make two ACHR; 52, 0xB4 and 0xF4 share 52 and make
    // three; 30 stands alone as FACT.
    for (const uint8_t type : {uint8_t{0x40 | 1}, uint8_t{1}, uint8_t{52}, uint8_t{0x80 | 52},
                               uint8_t{0xC0 | 52}, uint8_t{30}})
        f.ChangeForms.push_back(test::changeForm(type, test::pattern(10)));
    std::map<std::string, uint64_t> forms;
    for (const TSizeRow &r : ChangeFormSizes(f, TSizeGroup::Type))
        forms[r.Name] = r.Forms;
    EXPECT_EQ(forms, (std::map<std::string, uint64_t>{{"ACHR", 2}, {"FACT", 1}, {"type 52", 3}}));
}

TEST(SizeReport, EachSectionNamesItsNodeInTheTree)
{
    TFOSFile f = MakeSampleSave({.Forms = 10, .FormVersion = 68});
    // Starting at -1 lets position 0 pass, while an unknown name, which also gives -1, fails even
    // in the first row.
    int last = -1;
    for (const TSizeRow &r : SectionSizes(f)) {
        const int position = SectionPosition(r.Name);
        // In file order, as the tree has them.
        EXPECT_GT(position, last) << r.Name;
        last = position;
        // The cast to unsigned char matters because tolower is undefined for negative values other
        // than EOF.
        const auto lower = [](std::string t) {
            for (char &c : t)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return t;
        };
        // For a name without a space, find gives npos and substr returns the whole name.
        const std::string firstWord = lower(r.Name.substr(0, r.Name.find(' ')));
        // rfind from position 0 is a prefix test: "Form ID array" needs a caption that begins with
        // "form", in any case.
        EXPECT_EQ(lower(NodeInfo(f, TNodePath::of({position})).Caption).rfind(firstWord, 0), 0u)
            << r.Name;
    }
    EXPECT_EQ(SectionPosition("Magic"), -1);
}

TEST(SizeReport, CsvHeaderNamesEveryFieldOfItsRows)
{
    const TFOSFile f = MakeSampleSave({.Forms = 40, .Seed = 3, .FormVersion = 68});
    // This save is never written, so the sum of its sections serves as the file size.
    uint64_t fileSize = 0;
    for (const TSizeRow &r : SectionSizes(f))
        fileSize += r.Stored;
    // Fields are separators plus one: "Section;Bytes" has one semicolon and so two fields.
    const auto fields = [](const std::string &line) {
        return std::count(line.begin(), line.end(), ';') + 1;
    };
    const struct
    {
        const char *name;
        TSizeCsv csv;
        std::string header;
        // Left empty where only the header and the number of fields are checked.
        std::vector<std::string> rows;
    } cases[] = {
        {"sections", SectionSizesCsv(f, ";"), "Section;Bytes",
         [&] {
             std::vector<std::string> rows;
             for (const TSizeRow &r : SectionSizes(f))
                 rows.push_back(r.Name + ";" + std::to_string(r.Stored));
             return rows;
         }()},
        {"types",
         ChangeFormSizesCsv(f, TSizeGroup::Type, ";"),
         "Type;Change forms;Stored bytes;Inflated bytes;Share of file (%)",
         {}},
        {"plugins",
         ChangeFormSizesCsv(f, TSizeGroup::Plugin, ";"),
         "Plugin;Change forms;Stored bytes;Inflated bytes;Share of file (%)",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.csv.Header, c.header);
        // Without any rows the loop below would pass without checking a thing.
        ASSERT_FALSE(c.csv.Rows.empty());
        for (const std::string &row : c.csv.Rows)
            EXPECT_EQ(fields(row), fields(c.header)) << row;
        if (!c.rows.empty()) {
            EXPECT_EQ(c.csv.Rows, c.rows);
        }
    }
    // A group's row: its counts, then its stored bytes' share of the whole file.
    const std::vector<TSizeRow> types = ChangeFormSizes(f, TSizeGroup::Type);
    // The types case above has already asserted that this report has rows.
    const TSizeRow &largest = types.front();
    // A comma here and semicolons above show that the separator passed in is the one used.
    EXPECT_EQ(ChangeFormSizesCsv(f, TSizeGroup::Type, ",").Rows.front(),
              largest.Name + "," + std::to_string(largest.Forms) + "," +
                  std::to_string(largest.Stored) + "," + std::to_string(largest.Inflated) + "," +
                  SharePercent(largest.Stored, fileSize));
}

TEST(SizeReport, SharesHaveOneRoundedDecimal)
{
    // 1 of 2000 is exactly 0.05% and rounds up to 0.1, while 1 of 2001 falls just short and gives
    // 0.0. A whole of zero gives 0.0 instead of dividing. The last pair would overflow 32 bits
    // once multiplied by 100.
    const struct
    {
        uint64_t part, whole;
        const char *text;
    } cases[] = {{0, 0, "0.0"},          {0, 10, "0.0"},
                 {10, 10, "100.0"},      {1, 3, "33.3"},
                 {2, 3, "66.7"},         {1, 2000, "0.1"},
                 {1, 2001, "0.0"},       {999, 1000, "99.9"},
                 {9999, 10000, "100.0"}, {3'000'000'000, 4'294'967'295, "69.8"}};
    for (const auto &c : cases)
        EXPECT_EQ(SharePercent(c.part, c.whole), c.text) << c.part << " of " << c.whole;
}

} // namespace
} // namespace quillmark
