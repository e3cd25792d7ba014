/*
 * Checks the text that change forms, misc stats and global variables get as CSV rows, and the
 * bytes and file names used to export a change form. MakeFormView takes a change form and its
 * index and gives the row that the CSV and text functions read. The caller picks the separator for
 * each line and header.
 */
#include "model/save/compression.h"
#include "model/text/csvrows.h"
#include "model/text/vocabulary.h"
#include "testutil.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(FormRows, TextsAndCsvLines)
{
    TChangeForm plain = test::changeForm(65, test::pattern(30)); // type 1 with width bits 01
    plain.FormID = {0x00, 0x00, 0x14};
    // Shown twice, in hex and in decimal. With the top bit set, 2147483650 proves the decimal is
    // unsigned.
    plain.ChangeFlags = 0x80000002u;
    plain.Version = 68;
    const TFormView row = MakeFormView(plain, 3);
    // The type's number and name leave out the width bits. Stored uncompressed: the last field
    // is there, empty, so every row has nine.
    EXPECT_EQ(FormViewCsvLine(row, ","), "3,00 00 14,80000002,2147483650,1,ACHR,68,30,");
    TChangeForm packed = plain;
    // The low six bits give 48, which has no name, so the name column falls back to "type 48".
    packed.Type = 0x80 | 48;
    packed.Length2 = 4000;
    EXPECT_EQ(FormViewCsvLine(MakeFormView(packed, 1), ";"),
              "1;00 00 14;80000002;2147483650;48;type 48;68;30;4000");
    EXPECT_EQ(FormViewTexts(row)[8], "");
    EXPECT_EQ(FormViewCsvHeader(";"), "Index;Form ID;Change flags (hex);Change flags;Type;"
                                      "Type name;Version;Length;Uncompressed length");
}

TEST(FormRows, ExportBytesAreInflatedWhenTheyCanBe)
{
    const std::vector<uint8_t> text = test::compressible(500);
    TChangeForm cf = test::changeForm(0, text);
    ASSERT_TRUE(CompressData(cf.Data, kMaxCompression));
    // CompressData gets only the bytes, so the length before compression has to be set by hand.
    // Inflating needs it to be exact.
    cf.Length2 = 500;
    EXPECT_EQ(ChangeFormExportBytes(cf).toVector(), text);
    // The bytes cannot be inflated, so they are exported just as they are stored.
    TChangeForm odd = test::changeForm(0, test::pattern(40), 20); // length 2 set, not a stream
    EXPECT_EQ(ChangeFormExportBytes(odd).toVector(), test::pattern(40));
    EXPECT_EQ(ChangeFormExportName({0x00, 0x00, 0x14}), "000014.BIN");
    EXPECT_EQ(ChangeFormExportName({0xFF, 0x0A, 0xB0}), "FF0AB0.BIN");
}

TEST(PayloadRows, CsvLines)
{
    TMiscStat s;
    s.Name = StrToWString("Keys");
    s.Category = 6;
    // The largest 32-bit value, which would print as -1 if it were taken as signed.
    s.Value = 0xFFFFFFFFu;
    EXPECT_EQ(MiscStatCsvLine(s, ","), "Keys,Unknown 6,4294967295");
    EXPECT_EQ(MiscStatCsvHeader(","), "Name,Category,Value");
    TGlobalVariable v;
    v.FormID = {0x00, 0x0A, 0x01};
    // The float nearest to 0.1, printed with 15 significant digits. The decimal mark is an
    // argument of its own: a comma here, which does not clash with the ";" between fields.
    v.Value = 0.1f;
    EXPECT_EQ(GlobalVariableCsvLine(v, ";", ','), "0,100000001490116;00 0A 01");
    EXPECT_EQ(GlobalVariableCsvHeader(";"), "Value;Form ID");
}

} // namespace
} // namespace quillmark
