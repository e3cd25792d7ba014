// Counts in messages: plain for the command line, grouped for the window, in the same words.

#include "model/edits/formexport.h"
#include "model/papyrus/papyrusclean.h"
#include "model/text/numbertext.h"

#include <gtest/gtest.h>

using namespace quillmark;

// Pins the two number writers over a table of values, then passes the grouping one as a callable
// to the message builders, which fall back to plain digits when it is left out.
TEST(NumberText, GroupsThousands)
{
    const struct
    {
        // 64 bits wide, so that the last row can hold 2^64 - 1, the largest count.
        uint64_t n;
        const char *separator;
        const char *text;
    } cases[] = {
        {0, ",", "0"},
        {7, ",", "7"},
        {999, ",", "999"},
        {1000, ",", "1,000"},
        {12345, ",", "12,345"},
        {123456, ",", "123,456"},
        {1234567, ".", "1.234.567"},
        // A separator of more than one byte, as U+202F is in UTF-8.
        {1000000, "\xE2\x80\xAF",
         "1\xE2\x80\xAF"
         "000\xE2\x80\xAF"
         "000"},
        {18446744073709551615ull, ",", "18,446,744,073,709,551,615"},
    };
    for (const auto &c : cases) {
        // Groups are counted from the right: 12345 splits into 12 and 345, while 999 gets no
        // separator.
        EXPECT_EQ(GroupedNumber(c.n, c.separator), c.text) << c.n;
        EXPECT_EQ(PlainNumber(c.n), std::to_string(c.n));
    }
}

TEST(NumberText, MessagesWriteEveryCountTheSameWay)
{
    const TNumberText grouped = [](uint64_t n) { return GroupedNumber(n, ","); };
    TPapyrusCleanResult clean;
    // The counts cover both word forms, 1 giving "reference" and 2 giving "scripts", and both
    // sides of the first separator.
    clean.UndefinedScripts = 2;
    clean.Instances = 40000;
    clean.References = 1;
    clean.DanglingNames = 1500;
    EXPECT_EQ(PapyrusCleanLines(clean, false, grouped),
              (std::vector<std::string>{"Removed 2 undefined scripts",
                                        "Removed 40,000 script instances", "Removed 1 reference",
                                        "Left 1,500 names of removed elements in other data"}));
    // The command line's lines stay as scripts read them.
    EXPECT_EQ(PapyrusCleanLines(clean, true)[1], "Would remove 40000 script instances");

    TFormExportResult exported;
    exported.Total = 100000;
    exported.Written = 46501;
    // With this set the report gives written and total counts, 46501 of 100000, and leaves out the
    // folder passed in.
    exported.Broken = true;
    EXPECT_EQ(FormExportReport(exported, "out/", grouped),
              "Export broken off after 46,501 of 100,000 files.");
    EXPECT_EQ(FormExportReport(exported, "out/"), "Export broken off after 46501 of 100000 files.");
}
