#include "browser/pagecommits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace quillmark {
namespace {

TEST(TextToWString, KeepsWindows1252AndMarksTheRest)
{
    const struct
    {
        const char *utf8;
        std::string bytes;
    } cases[] = {
        {"Nora", "Nora"},
        {"", ""},
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80"},  // é and the euro sign have 8-bit forms
        {"\xC4\x80x", "?x"},                            // Ā has none
        {"\xF0\x9F\x98\x80", "?"},                      // one character outside the BMP, one '?'
    };
    for (const auto &c : cases) {
        const wstring w = TextToWString(QString::fromUtf8(c.utf8));
        EXPECT_EQ(w.Data(), c.bytes) << c.utf8;
        EXPECT_EQ(w.Length(), c.bytes.size()) << c.utf8;
    }
}

TEST(TextToWString, CutsAtTheLengthFieldsLimit)
{
    const wstring w = TextToWString(QString(70000, QChar('a')));
    EXPECT_EQ(w.Length(), 65535);
    EXPECT_EQ(w.Data().size(), 65535u);
}

TEST(ParseFloatInput, RefusesWhatDoesNotConvertOrFit)
{
    const QLocale c(QLocale::C);
    const struct
    {
        const char *text;
        bool single;
        std::optional<double> value;
        const char *error;
    } cases[] = {
        {" -2.5E3 ", true, -2500.0, ""},
        {"0.1", false, 0.1, ""},
        {"-", true, std::nullopt, "Wrong float value: -"},
        {" 1.2.3 ", true, std::nullopt, "Wrong float value: 1.2.3"},
        {"abc", false, std::nullopt, "Wrong float value: abc"},
        {"", true, std::nullopt, "Wrong float value: "},
        {"1e300", true, std::nullopt, "Floating point overflow"},
        {"-1e39", true, std::nullopt, "Floating point overflow"},
        {"1e300", false, 1e300, ""}, // fits a double field
        {"3.4e38", true, 3.4e38, ""},
    };
    for (const auto &t : cases) {
        const TFloatInput in = ParseFloatInput(QString::fromLatin1(t.text), t.single, c);
        EXPECT_EQ(in.value, t.value) << t.text;
        EXPECT_EQ(in.error.toStdString(), t.error) << t.text;
    }
}

TEST(ParseFloatInput, ReadsTheLocalesDecimalSeparator)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(ParseFloatInput("1,5", true, german).value, 1.5);
    EXPECT_EQ(ParseFloatInput("1,5", true, QLocale(QLocale::C)).value, std::nullopt);
}

TEST(FlagsFromChecks, BitIFromItemI)
{
    std::vector<bool> checked(32, false);
    EXPECT_EQ(FlagsFromChecks(checked), 0u);
    checked[0] = checked[10] = checked[31] = true;
    EXPECT_EQ(FlagsFromChecks(checked), 0x80000401u);
    checked.resize(40, true); // items past the 32nd change nothing
    EXPECT_EQ(FlagsFromChecks(checked), 0x80000401u);
    EXPECT_EQ(FlagsFromChecks({false, true}), 2u); // missing items are clear
}

} // namespace
} // namespace quillmark
