/*
 * Checks how lines become CSV text, how that text reaches the disk and when a field needs quotes.
 * WriteCsvFile returns whether it worked and hands the system's error code out through an optional
 * pointer. The file tests write into a temporary folder and compare what they read back.
 */
#include "model/text/csvfile.h"

#include "testutil.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using test::TempDir;

TEST(CsvFile, EveryLineEndsWithCarriageReturnLineFeed)
{
    EXPECT_EQ(CsvText({"1,a", "2,b"}), "1,a\r\n2,b\r\n");
    // One empty line still gets its line ending, while a list without lines gives no text at all.
    EXPECT_EQ(CsvText({""}), "\r\n");
    EXPECT_EQ(CsvText({"", ""}), "\r\n\r\n");
    EXPECT_EQ(CsvText({}), "");
}

TEST(CsvFile, WritesTheTextAndReplacesWhatWasThere)
{
    TempDir dir;
    const std::string path = dir.file("list.csv");
    // The old content is 100 bytes and the new is 5, so leftovers would show if the file were not
    // cut first.
    test::writeFile(path, std::vector<uint8_t>(100, 'x'));
    // Starts at -1 so that the 0 checked below must come from the call.
    int error = -1;
    ASSERT_TRUE(WriteCsvFile(path, {"1;b"}, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(test::readText(path), "1;b\r\n");

    // An empty list still succeeds and leaves a file of no bytes, whether one was there before or
    // not.
    ASSERT_TRUE(WriteCsvFile(path, {}, &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);

    ASSERT_TRUE(WriteCsvFile(dir.file("new.csv"), {}));
    EXPECT_TRUE(std::filesystem::exists(dir.file("new.csv")));
}

TEST(CsvFile, EightBitBytesPassUntouched)
{
    TempDir dir;
    std::string line;
    // Zero is left out here and added after the loop with "end" behind it, so a writer that
    // stopped at a terminator would lose those letters.
    for (int b = 1; b < 256; ++b)
        line += static_cast<char>(b);
    line += '\0';
    line += "end";
    ASSERT_TRUE(WriteCsvFile(dir.file("bytes.csv"), {line, "Caf\xE9"}));
    EXPECT_EQ(test::readText(dir.file("bytes.csv")), line + "\r\nCaf\xE9\r\n");
}

TEST(CsvFile, FailureReportsTheSystemsCode)
{
    TempDir dir;
    int error = 0;
    // The missing parent folder makes the write fail, and it must not be created on the way.
    EXPECT_FALSE(WriteCsvFile(dir.file("missing/list.csv"), {"a"}, &error));
    EXPECT_EQ(error, test::kNoFolderError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));

    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_FALSE(WriteCsvFile(dir.file("folder"), {"a"}, &error));
    EXPECT_EQ(error, test::kIsAFolderError);

    EXPECT_FALSE(WriteCsvFile(dir.file("missing/list.csv"), {"a"})); // no code wanted
}

TEST(CsvFile, FullDeviceIsAWriteFailure)
{
    // On Linux this device opens normally but fails writes with ENOSPC. A line this short may sit
    // in a buffer until the flush or close, so an error at that point has to be reported too.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    int error = 0;
    EXPECT_FALSE(WriteCsvFile("/dev/full", {"a"}, &error));
    EXPECT_EQ(error, ENOSPC);
}

TEST(CsvFile, AFieldIsQuotedOnlyWhenItWouldBreakTheRow)
{
    // Quoting depends on the separator in use: the same text with a comma is quoted under "," and
    // left bare under ";". Quotes inside a field are doubled.
    struct TCase
    {
        const char *text;
        const char *separator;
        const char *field;
    } cases[] = {
        {"Plain Mod.esp", ",", "Plain Mod.esp"},
        {"Sanctuary, Home", ",", "\"Sanctuary, Home\""},
        {"Sanctuary, Home", ";", "Sanctuary, Home"},
        {"Nate; the 2nd", ";", "\"Nate; the 2nd\""},
        {"The \"Big\" One", ",", "\"The \"\"Big\"\" One\""},
        {"two\r\nlines", ",", "\"two\r\nlines\""},
        {"", ",", ""},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(CsvField(c.text, c.separator), c.field) << c.text;
}

} // namespace
} // namespace quillmark
