/*
 * Tests two exports: change forms written as one .BIN file each, and the change-forms list written
 * as CSV. The form export runs on one and on three worker threads and must give the same files,
 * counts and first failure with both. Its result is then turned into the report text, which is
 * checked against the same numbers. Both exports call back with a percentage and can be told to
 * stop there, but they differ in what a stop leaves behind: the form export keeps the files it has
 * written, the CSV export does not touch its target.
 */
#include "model/edits/formexport.h"
#include "model/save/platformfile.h"
#include "model/save/workpool.h"
#include "model/text/csvfile.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace quillmark {
namespace {

namespace fs = std::filesystem;

// The tiny save's forms: 000014.BIN (20 bytes), 01C21C.BIN (600 inflated), FF0001.BIN (empty).
const std::vector<size_t> kAll = {0, 1, 2};

// The parameter is the number of worker threads. GoogleTest builds a new fixture for each test and
// parameter, so a test may change m_file and fill m_dir without affecting another.
class FormExport : public ::testing::TestWithParam<unsigned>
{
protected:
    void SetUp() override { SetWorkerThreads(GetParam()); }
    // Keeps the thread count of one run from carrying over into the tests that follow.
    void TearDown() override { SetWorkerThreads(0); }

    TFOSFile m_file = test::tinySave();
    test::TempDir m_dir;
    // The folder ends in a slash, as do the other folders given to the export here, and the report
    // prints it just as it was passed.
    std::string folder() const { return m_dir.path() + "/"; }
};

TEST_P(FormExport, WritesEveryFormInflated)
{
    const TFormExportResult r = ExportFormData(m_file, kAll, folder());
    EXPECT_EQ(r.Total, 3u);
    EXPECT_EQ(r.Written, 3u);
    EXPECT_EQ(r.Failed, 0u);
    EXPECT_FALSE(r.Broken);
    EXPECT_EQ(m_dir.entries(),
              (std::vector<std::string>{"000014.BIN", "01C21C.BIN", "FF0001.BIN"}));
    EXPECT_EQ(test::readFile(m_dir.file("000014.BIN")), test::pattern(20, 7));
    EXPECT_EQ(test::readFile(m_dir.file("01C21C.BIN")), test::compressible(600));
    // A form without data still counts as written and gets an empty file.
    EXPECT_TRUE(test::readFile(m_dir.file("FF0001.BIN")).empty());
    EXPECT_EQ(FormExportReport(r, folder()), "3 files written to " + folder() + ".");
}

TEST_P(FormExport, OrderAndPositionsDecide)
{
    // A form ID that comes twice keeps the bytes of the later one; a position past the list
    // is no file at all.
    m_file.ChangeForms[2].FormID = m_file.ChangeForms[0].FormID;
    // Later means later in this list, not in the save: form 2 is written first, then form 0 puts
    // its 20 bytes into the same 000014.BIN. Position 7 is past the three forms and is left out of
    // Total. Written counts both writes, though one file remains; with three threads the order
    // must still hold.
    const TFormExportResult r = ExportFormData(m_file, {2, 0, 7}, folder());
    EXPECT_EQ(r.Total, 2u);
    EXPECT_EQ(r.Written, 2u);
    EXPECT_EQ(m_dir.entries(), std::vector<std::string>{"000014.BIN"});
    EXPECT_EQ(test::readFile(m_dir.file("000014.BIN")), test::pattern(20, 7));
}

TEST_P(FormExport, FailuresAreCountedAndTheFirstIsKept)
{
    // Tests may run as root, who may write anywhere: the folders are made unwritable by what
    // stands in the way, not by their modes.
    test::writeFile(m_dir.file("plain"), {1, 2, 3});
    // A folder that bears a form's file name makes creating that file fail. This call also creates
    // the clash folder itself, where only the name 000014.BIN stays free.
    fs::create_directories(m_dir.file("clash/01C21C.BIN"));
    fs::create_directories(m_dir.file("clash/FF0001.BIN"));
    struct Case
    {
        const char *name;
        std::string folder;
        size_t written;
        std::string firstFile;
        int error;
    };
    // In the last row two files fail, and the one kept must be 01C21C.BIN, the first in list
    // order, even if another thread meets its failure sooner. In the other two rows all three
    // fail, so the first form's file is named.
    const Case cases[] = {
        {"a file, not a folder", m_dir.file("plain/"), 0, m_dir.file("plain/000014.BIN"),
         test::kNotAFolderError},
        {"a missing folder", m_dir.file("none/"), 0, m_dir.file("none/000014.BIN"),
         test::kNoFolderError},
        {"folders in the names' way", m_dir.file("clash/"), 1, m_dir.file("clash/01C21C.BIN"),
         test::kIsAFolderError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TFormExportResult r = ExportFormData(m_file, kAll, c.folder);
        EXPECT_EQ(r.Written, c.written);
        EXPECT_EQ(r.Failed, 3u - c.written);
        // Failures do not break off the export; the remaining forms are still tried.
        EXPECT_FALSE(r.Broken);
        EXPECT_EQ(r.FirstFailedFile, c.firstFile);
        EXPECT_EQ(r.FirstFailure, TFileError::Create);
        EXPECT_EQ(r.FirstError, c.error);
        EXPECT_EQ(FormExportReport(r, c.folder),
                  std::to_string(c.written) + " of 3 files written to " + c.folder + ", " +
                      std::to_string(3 - c.written) +
                      " failed.\nThe first failure:\nCan't create selected file:\n" + c.firstFile +
                      "\n" + SystemErrorText(c.error));
    }
    // The one file that could be created is complete despite the failures after it.
    EXPECT_EQ(test::readFile(m_dir.file("clash/000014.BIN")), test::pattern(20, 7));
}

TEST_P(FormExport, AFileThatTakesNoBytesIsAWriteFailure)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Opening /dev/full works, but writing to it fails for lack of space. Through the link the
    // export gets past creating the file, so the failure must be reported as Write, not Create.
    fs::create_symlink("/dev/full", m_dir.file("000014.BIN"));
    const TFormExportResult r = ExportFormData(m_file, kAll, folder());
    EXPECT_EQ(r.Written, 2u);
    EXPECT_EQ(r.Failed, 1u);
    EXPECT_EQ(r.FirstFailure, TFileError::Write);
    EXPECT_EQ(r.FirstError, ENOSPC);
    EXPECT_NE(FormExportReport(r, folder())
                  .find("Can't write to selected file:\n" + m_dir.file("000014.BIN") + "\n"),
              std::string::npos);
}

TEST_P(FormExport, BreakStopsAfterTheReportThatAskedIt)
{
    // Ten forms: a report after each file (10, 20, ... percent).
    for (int i = 0; i < 7; ++i) {
        m_file.ChangeForms.push_back(test::changeForm(0, test::pattern(5, uint32_t(i))));
        m_file.ChangeForms.back().FormID = {0x10, 0x00, uint8_t(i)};
    }
    std::vector<size_t> all(m_file.ChangeForms.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    struct Case
    {
        int breakAt; // the position whose report answers with a break
        size_t written;
        bool broken;
    };
    // With ten forms, a break at 50 comes with the sixth report (0, 10, 20, 30, 40, 50), after
    // five files. A break at 100 comes when nothing is left to do, so the export counts as
    // complete and Broken stays false.
    for (const Case c : {Case{0, 0, true}, Case{50, 5, true}, Case{100, 10, false}}) {
        SCOPED_TRACE(c.breakAt);
        // A folder for each case, or the files of the case before would be counted too.
        test::TempDir out;
        std::vector<int> reports;
        const TFormExportResult r =
            ExportFormData(m_file, all, out.path() + "/", [&](int position, bool &stop) {
                reports.push_back(position);
                stop = position == c.breakAt;
            });
        EXPECT_EQ(reports.back(), c.breakAt);
        EXPECT_EQ(reports.size(), size_t(c.breakAt / 10 + 1));
        EXPECT_EQ(r.Written, c.written);
        EXPECT_EQ(r.Broken, c.broken);
        EXPECT_EQ(out.entries().size(), c.written);
        if (c.broken) {
            // Without failures the broken-off report is one line and does not name the folder.
            EXPECT_EQ(FormExportReport(r, "D/"),
                      "Export broken off after " + std::to_string(c.written) + " of 10 files.");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, FormExport, ::testing::Values(1u, 3u));

TEST(FormExportReport, SaysCountsBreakAndFirstFailure)
{
    TFormExportResult one;
    // A single file takes the singular; zero, as in the next result, takes the plural.
    one.Total = one.Written = 1;
    EXPECT_EQ(FormExportReport(one, "out/"), "1 file written to out/.");
    TFormExportResult none;
    EXPECT_EQ(FormExportReport(none, "out/"), "0 files written to out/.");

    TFormExportResult both;
    // Tried files are written plus failed, 46499 + 2 = 46501. The first line sets them against the
    // Total of 100000, while the second counts the written ones out of those tried.
    both.Total = 100000;
    both.Written = 46499;
    both.Failed = 2;
    both.Broken = true;
    both.FirstFailedFile = "out/000014.BIN";
    both.FirstFailure = TFileError::Write;
    both.FirstError = kErrorDiskFull;
    EXPECT_EQ(FormExportReport(both, "out/"),
              "Export broken off after 46501 of 100000 files.\n"
              "46499 of 46501 files written to out/, 2 failed.\nThe first failure:\n"
              "Can't write to selected file:\nout/000014.BIN\n" +
                  SystemErrorText(kErrorDiskFull));
}

// n rows of the change-forms list, each with a form ID of its own.
std::vector<TFormView> FormRows(size_t n)
{
    std::vector<TFormView> rows(n);
    for (size_t i = 0; i < n; ++i) {
        rows[i].Index = int32_t(i + 1);
        // The two low bytes carry the row number, which keeps the IDs distinct for up to 65,536
        // rows.
        rows[i].FormID = {0x00, uint8_t(i >> 8), uint8_t(i)};
    }
    return rows;
}

TEST(FormsCsv, LinesFollowTheRowsUnderAnOptionalHeader)
{
    const std::vector<TFormView> rows = MakeFormViews(test::tinySave());
    ASSERT_EQ(rows.size(), 3u);
    // Neither file order nor its reverse, so lines that did not follow the given rows would show.
    const std::vector<TFormView> reordered = {rows[2], rows[0], rows[1]};
    for (const bool header : {false, true}) {
        SCOPED_TRACE(header);
        const TFormsCsv csv = FormsCsvLines(reordered, ";", header);
        EXPECT_FALSE(csv.Stopped);
        std::vector<std::string> expected;
        if (header)
            expected.push_back(FormViewCsvHeader(";"));
        for (const TFormView &row : reordered)
            expected.push_back(FormViewCsvLine(row, ";"));
        EXPECT_EQ(csv.Lines, expected);
    }
}

TEST(FormsCsv, PluginColumnEndsEveryLineWhenAsked)
{
    // Owned by the base game's plugin, by the second plugin through the Form ID array
    // (0x01011000), and made in the save.
    TFOSFile f = test::tinySave({.formVersion = 68, .plugins = 2, .lightPlugins = 1});
    f.ChangeForms[0].FormID = {0x40, 0x00, 0x14};
    f.ChangeForms[1].FormID = {0x00, 0x00, 0x01};
    f.ChangeForms[2].FormID = {0x80, 0x00, 0x01};
    const std::vector<TFormView> rows = MakeFormViews(f);
    const std::vector<TFormView> reordered = {rows[2], rows[0], rows[1]};
    // In the order of the reordered rows, that is for forms 2, 0 and 1. The separator is part of
    // each text, since the column is appended to the finished line.
    const std::vector<std::string> owners = {";Created in the save", ";Plugin0.esm",
                                             ";Plugin1.esm"};
    for (const bool header : {false, true}) {
        SCOPED_TRACE(header);
        const std::vector<std::string> nine = FormsCsvLines(reordered, ";", header).Lines;
        // Passing the save is what asks for the plugin column; the empty braces before it mean no
        // progress callback.
        const std::vector<std::string> ten = FormsCsvLines(reordered, ";", header, {}, &f).Lines;
        ASSERT_EQ(nine.size(), 3u + header);
        ASSERT_EQ(ten.size(), nine.size());
        if (header) {
            EXPECT_EQ(nine[0], FormViewCsvHeader(";"));
            EXPECT_EQ(ten[0], FormViewCsvHeader(";") + ";Plugin");
        }
        // header adds 0 or 1 here, which steps over the header line when there is one.
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(nine[k + header], FormViewCsvLine(reordered[k], ";"));
            EXPECT_EQ(ten[k + header], nine[k + header] + owners[k]);
        }
    }
    // The file holds the same lines.
    test::TempDir dir;
    const TFormsCsvResult r = ExportFormsCsv(rows, dir.file("ten.csv"), ",", true, {}, &f);
    EXPECT_EQ(r.Rows, 3u);
    EXPECT_EQ(r.Error, 0);
    EXPECT_EQ(test::readText(dir.file("ten.csv")),
              CsvText(FormsCsvLines(rows, ",", true, {}, &f).Lines));
}

TEST(FormsCsv, ProgressEveryTenthOfTheRowsRoundedDown)
{
    struct Case
    {
        size_t rows;
        std::vector<int> reports;
    };
    // A report comes at 0 and then after every tenth of the rows, but at least after each row. For
    // 25 rows the tenth is 2, so the reports go up by 2 * 100 / 25 = 8 percent and end at 96 with
    // row 24; 100 is not reported. With 4 rows each row is 25 percent.
    const Case cases[] = {
        {0, {0}},
        {4, {0, 25, 50, 75, 100}},
        // Every second row; the last row falls between two reports.
        {25, {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96}},
        {30, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        std::vector<int> reports;
        const TFormsCsv csv =
            FormsCsvLines(FormRows(c.rows), ",", false,
                          [&](int position, bool &) { reports.push_back(position); });
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(csv.Lines.size(), c.rows);
        EXPECT_FALSE(csv.Stopped);
    }
}

TEST(FormsCsv, ExportWritesAllReportsFailureAndWritesNothingAfterABreak)
{
    test::TempDir dir;
    // Four rows are reported at 0, 25, 50, 75 and 100, so the breaks at 0, 50 and 100 below all
    // meet a real report.
    const std::vector<TFormView> rows = FormRows(4);
    const std::string stale = "stale text that a stopped export must leave alone";
    struct Case
    {
        const char *name;
        std::string file;
        int breakAt; // -1: no break
        bool header;
        TFormsCsvResult expected;
    };
    // Rows does not count the header line: both complete exports give 4. A break at 100 still
    // stops this export, unlike the form export, and leaves the target unwritten with Rows at 0.
    const Case cases[] = {
        {"written without a header", dir.file("plain.csv"), -1, false, {4, false, 0}},
        {"written under a header", dir.file("header.csv"), -1, true, {4, false, 0}},
        {"a missing folder",
         dir.file("none/list.csv"),
         -1,
         false,
         {0, false, test::kNoFolderError}},
        {"a break at the start", dir.file("start.csv"), 0, true, {0, true, 0}},
        {"a break half-way", dir.file("half.csv"), 50, false, {0, true, 0}},
        {"a break at the last report", dir.file("last.csv"), 100, false, {0, true, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The target is filled beforehand only for the rows that break, so that a write, or even a
        // mere truncation, would show.
        if (c.breakAt >= 0)
            test::writeFile(c.file, std::vector<uint8_t>(stale.begin(), stale.end()));
        const TFormsCsvResult r =
            ExportFormsCsv(rows, c.file, ",", c.header,
                           [&](int position, bool &stop) { stop = position == c.breakAt; });
        EXPECT_EQ(r.Rows, c.expected.Rows);
        EXPECT_EQ(r.Stopped, c.expected.Stopped);
        EXPECT_EQ(r.Error, c.expected.Error);
        if (c.breakAt >= 0) {
            EXPECT_EQ(test::readText(c.file), stale);
        } else if (c.expected.Error == 0) {
            EXPECT_EQ(test::readText(c.file), CsvText(FormsCsvLines(rows, ",", c.header).Lines));
        }
    }
    // The export must not create the missing folder on its way to the error.
    EXPECT_FALSE(fs::exists(dir.file("none")));
}

} // namespace
} // namespace quillmark
