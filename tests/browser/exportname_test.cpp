#include "browser/datapage.h"

#include <gtest/gtest.h>

using namespace quillmark;

TEST(PortableFileName, ReplacesWhatSomeSystemRefuses)
{
    const struct
    {
        const char *name;
        const char *portable;
    } cases[] = {
        {"1_Type: 100.BIN", "1_Type_ 100.BIN"},
        {"a\\b/c:d*e?f\"g<h>i|j.BIN", "a_b_c_d_e_f_g_h_i_j.BIN"},
        {"tab\there, bell\a, delete\x7f.BIN", "tab_here, bell_, delete_.BIN"},
        // What every system takes stays as it is: blanks, dots, dashes, brackets.
        {"1_Misc Stats.BIN", "1_Misc Stats.BIN"},
        {"15_UNKN-(x) [y].BIN", "15_UNKN-(x) [y].BIN"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PortableFileName(QString::fromLatin1(c.name)), QString::fromLatin1(c.portable))
            << c.name;
    // Letters beyond ASCII are file name characters everywhere.
    EXPECT_EQ(PortableFileName(QString::fromUtf8("2_Caf\u00e9: \u00fc.BIN")),
              QString::fromUtf8("2_Caf\u00e9_ \u00fc.BIN"));
}
