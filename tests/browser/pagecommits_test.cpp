/*
 * Checks the conversions between typed text and stored values: 8-bit strings in a Windows code
 * page, floats, flag words and integers of a given byte width, plus the filter on typed
 * characters. Tables of cases drive much of it, and a refused input comes back as an empty
 * optional with a message beside it. The string conversions depend on a process-wide code page.
 * Tests that switch it use the OnCodePage fixture, which puts the old page back, while the plain
 * TextToWString tests set none and expect Windows-1252 to be current.
 */
#include "browser/pagecommits.h"

#include "browser/nodetext.h"
#include "model/text/codepage.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace quillmark {
namespace {

TEST(TextToWString, KeepsWindows1252AndRefusesTheRest)
{
    // The five bytes 81, 8D, 8F, 90 and 9D pass through as the control characters of the same
    // number, so they are not refused. The Wroc literal is split because the a after \x82 is a hex
    // digit and would be read as part of the escape.
    const struct
    {
        const char *utf8;
        std::optional<std::string> bytes; // none: refused
        const char *error;
    } cases[] = {
        {"Nora", "Nora", ""},
        {"", "", ""},
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80", ""}, // é and the euro sign have 8-bit forms
        {"\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", "\x81\x8D\x8F\x90\x9D", ""},
        {"a?b", "a?b", ""},
        {"Wroc\xC5\x82"
         "aw",
         std::nullopt,
         "Character \"\xC5\x82\" (U+0142) cannot be stored in the save's 8-bit text "
         "(Windows-1252)."},
        {"\xC4\x80x", std::nullopt,
         "Character \"\xC4\x80\" (U+0100) cannot be stored in the save's 8-bit text "
         "(Windows-1252)."},
        {"a\xF0\x9F\x98\x80", std::nullopt,
         "Character \"\xF0\x9F\x98\x80\" (U+1F600) cannot be stored in the save's 8-bit text "
         "(Windows-1252)."},
    };
    for (const auto &c : cases) {
        const TStringInput in = TextToWString(QString::fromUtf8(c.utf8));
        // Fatal, because in.value is dereferenced below whenever bytes are expected; a mismatch
        // ends the whole test, not just this case.
        ASSERT_EQ(in.value.has_value(), c.bytes.has_value()) << c.utf8;
        EXPECT_EQ(in.error.toStdString(), c.error) << c.utf8;
        if (c.bytes) {
            EXPECT_EQ(in.value->Data(), *c.bytes) << c.utf8;
            // Length counts stored bytes, not UTF-8 ones: the text with é and the euro sign is 9
            // bytes in UTF-8 and 6 here.
            EXPECT_EQ(in.value->Length(), c.bytes->size()) << c.utf8;
        }
    }
}

TEST(TextToWString, NamesTheFirstRefusedCharacter)
{
    // Both U+0141 and U+0100 lack a Windows-1252 form. The message must name the one that comes
    // first in the text and leave out the other.
    const TStringInput in = TextToWString(QString::fromUtf8("ok \xC5\x81 then \xC4\x80"));
    EXPECT_FALSE(in.value);
    EXPECT_NE(in.error.indexOf("U+0141"), -1) << in.error.toStdString();
    EXPECT_EQ(in.error.indexOf("U+0100"), -1) << in.error.toStdString();
}

TEST(TextToWString, RefusesALoneSurrogate)
{
    // Qt's UTF-8 conversion would turn it into a stand-in that the code page can hold.
    QString text = "ab";
    // Gives a, U+D83D, b: a high surrogate with no low one after it, so it forms no character.
    text.insert(1, QChar(0xD83D));
    const TStringInput in = TextToWString(text);
    EXPECT_FALSE(in.value);
    EXPECT_NE(in.error.indexOf("U+D83D"), -1) << in.error.toStdString();
}

TEST(TextToWString, CutsAtTheLengthFieldsLimit)
{
    // Text that is too long is shortened, not refused: of 70000 characters the first 65535 stay,
    // the most a 16-bit count can hold, and Length agrees with the size of the data.
    const TStringInput in = TextToWString(QString(70000, QChar('a')));
    ASSERT_TRUE(in.value);
    EXPECT_EQ(in.value->Length(), 65535);
    EXPECT_EQ(in.value->Data().size(), 65535u);
}

// The code page is process-wide: each test leaves the one it found.
class OnCodePage : public ::testing::Test
{
protected:
    // Runs even when a fatal assertion ends the test body early, so a failed case cannot leave its
    // page set for the tests after it.
    void TearDown() override { SetCodePage(m_saved); }

private:
    // Read while the fixture is constructed, before the test body can call SetCodePage. GoogleTest
    // builds a new fixture object for each test.
    TCodePage m_saved = CurrentCodePage();
};

// The string page and the input boxes of the add commands store typed text alike: in the
// current page, or refused with a message naming the character and that page.
TEST_F(OnCodePage, TypedTextIsStoredInTheCurrentPageOrRefusedNamingIt)
{
    // Whether a character is accepted depends on the page alone: é, which Windows-1252 stores as
    // E9, is refused under Windows-1251, and U+0416 is refused under both 1250 and 1252. A
    // question mark typed by the user is ordinary text and must not be mistaken for a failed
    // conversion.
    const struct
    {
        TCodePage page;
        const char *utf8;
        std::optional<std::string> bytes; // none: refused
        const char *error;
    } cases[] = {
        {TCodePage::Windows1251, "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
         "\xCC\xEE\xF1\xEA\xE2\xE0", ""},
        {TCodePage::Windows1251, "Caf\xC3\xA9", std::nullopt,
         "Character \"\xC3\xA9\" (U+00E9) cannot be stored in the save's 8-bit text "
         "(Windows-1251)."},
        {TCodePage::Windows1250, "\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xA3\xF3\x64\x9F", ""},
        {TCodePage::Windows1250, "\xD0\x96", std::nullopt,
         "Character \"\xD0\x96\" (U+0416) cannot be stored in the save's 8-bit text "
         "(Windows-1250)."},
        {TCodePage::Windows1252, "\xD0\x96", std::nullopt,
         "Character \"\xD0\x96\" (U+0416) cannot be stored in the save's 8-bit text "
         "(Windows-1252)."},
        {TCodePage::Windows1250, "a?b", "a?b", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(CodePageName(c.page));
        SCOPED_TRACE(c.utf8);
        // Must come before the conversions, since TextToAnsi, TextToWString and AnsiToQString are
        // given no page and work with the current one.
        SetCodePage(c.page);
        const QString text = QString::fromUtf8(c.utf8);
        const TAnsiInput ansi = TextToAnsi(text);
        // Compares optional with optional, so one check covers both the refusal and the exact
        // bytes.
        EXPECT_EQ(ansi.bytes, c.bytes);
        EXPECT_EQ(ansi.error.toStdString(), c.error);
        const TStringInput in = TextToWString(text);
        ASSERT_EQ(in.value.has_value(), c.bytes.has_value());
        EXPECT_EQ(in.error.toStdString(), c.error);
        if (c.bytes) {
            EXPECT_EQ(in.value->Data(), *c.bytes);
            // What the window shows of the stored bytes is the text typed.
            EXPECT_EQ(AnsiToQString(*c.bytes), text);
        }
    }
}

TEST_F(OnCodePage, TypedTextRefusesALoneSurrogateNamingThePage)
{
    SetCodePage(TCodePage::Windows1251);
    QString text = "ab";
    // A low surrogate with no high one before it, the opposite half from the TextToWString test
    // above.
    text.insert(1, QChar(0xDC00));
    const TAnsiInput ansi = TextToAnsi(text);
    EXPECT_FALSE(ansi.bytes);
    EXPECT_NE(ansi.error.indexOf("U+DC00"), -1) << ansi.error.toStdString();
    EXPECT_TRUE(ansi.error.endsWith("(Windows-1251).")) << ansi.error.toStdString();
}

TEST(ParseFloatInput, RefusesWhatDoesNotConvertOrFit)
{
    const QLocale c(QLocale::C);
    const struct
    {
        const char *text;
        // True for a 4-byte float field, which narrows the accepted range: 1e300 overflows there
        // but fits a double.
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
        // An exact comparison. 3.4e38 has no exact float form, so the single case passes only if
        // the value comes back as the parsed double, checked against the float range but not
        // rounded to it. Blanks around the text are dropped before parsing and from the message,
        // as " 1.2.3 " shows.
        EXPECT_EQ(in.value, t.value) << t.text;
        EXPECT_EQ(in.error.toStdString(), t.error) << t.text;
    }
}

TEST(ParseFloatInput, ReadsTheLocalesDecimalSeparator)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    // The same text is 1.5 or refused depending only on the locale passed in; the comma is not
    // accepted as a fallback under the C locale.
    EXPECT_EQ(ParseFloatInput("1,5", true, german).value, 1.5);
    EXPECT_EQ(ParseFloatInput("1,5", true, QLocale(QLocale::C)).value, std::nullopt);
}

TEST(FlagsFromChecks, BitIFromItemI)
{
    std::vector<bool> checked(32, false);
    EXPECT_EQ(FlagsFromChecks(checked), 0u);
    checked[0] = checked[10] = checked[31] = true;
    // Item 0 gives 0x1, item 10 gives 0x400 and item 31 gives 0x80000000, which add up to
    // 0x80000401.
    EXPECT_EQ(FlagsFromChecks(checked), 0x80000401u);
    checked.resize(40, true); // items past the 32nd change nothing
    EXPECT_EQ(FlagsFromChecks(checked), 0x80000401u);
    EXPECT_EQ(FlagsFromChecks({false, true}), 2u); // missing items are clear
}

// One typed text, the base it is read in and the field's width in bytes. The red member is the
// expected outOfRange mark, which goes with a value that is still stored, unlike a refusal.
struct IntegerCase
{
    const char *what;
    const char *text;
    TIntBase base;
    int size;
    std::optional<uint64_t> stored; // none: refused with the message
    bool red;
};

TEST(IntegerBox, ReadForTheFieldWidth)
{
    using B = TIntBase;
    // The bases lose bits differently. Decimal takes a signed 64-bit number but keeps its low 32
    // bits before the width is checked, so 4294967296 becomes 0 unmarked, while 300 in one byte
    // becomes 300 - 256 = 44 and is marked. Hex takes up to 16 significant digits and marks
    // whatever is cut off. Binary stops after 32 characters and reads anything but a 1 as 0, so
    // 1x1 gives 5. Empty text is 0 in every base.
    const IntegerCase cases[] = {
        {"2-byte top", "65535", B::Dec, 2, 65535, false},
        {"2-byte one past", "65536", B::Dec, 2, 0, true},
        {"1-byte 300", "300", B::Dec, 1, 44, true},
        {"1-byte top", "255", B::Dec, 1, 255, false},
        {"4-byte nine hex digits", "FFFFFFFFF", B::Hex, 4, 4294967295u, true},
        {"4-byte decimal past 32 bits loses them unmarked", "4294967296", B::Dec, 4, 0, false},
        {"4-byte decimal 2^32 + 5", "4294967301", B::Dec, 4, 5, false},
        {"1-byte decimal past 32 bits", "4294967296", B::Dec, 1, 0, false},
        {"2-byte hex", "1FFFF", B::Hex, 2, 0xFFFF, true},
        {"hex lower case", "ff", B::Hex, 1, 255, false},
        {"hex of 16 digits", "FFFFFFFFFFFFFFFF", B::Hex, 4, 0xFFFFFFFFu, true},
        {"hex leading zeros do not count", "00000000000000001", B::Hex, 4, 1, false},
        {"empty decimal", "", B::Dec, 4, 0, false},
        {"empty hex", "", B::Hex, 2, 0, false},
        {"empty binary", "", B::Bin, 1, 0, false},
        {"leading zeros", "007", B::Dec, 1, 7, false},
        {"binary", "101100", B::Bin, 1, 44, false},
        {"binary reads only 32 characters", "1000000000000000000000000000000111111111", B::Bin, 4,
         0x80000001u, false},
        {"binary too wide for 1 byte", "100000000", B::Bin, 1, 0, true},
        {"binary takes any character", "1x1", B::Bin, 1, 5, false},
        {"negative decimal keeps its low 32 bits", "-1", B::Dec, 4, 0xFFFFFFFFu, false},
        {"largest signed 64-bit", "9223372036854775807", B::Dec, 4, 0xFFFFFFFFu, false},
        {"smallest signed 64-bit", "-9223372036854775808", B::Dec, 4, 0, false},
        {"blanks around", " 12 ", B::Dec, 1, 12, false},
        {"letters in decimal", "12ab", B::Dec, 4, std::nullopt, false},
        {"letters in hex", "XYZ", B::Hex, 4, std::nullopt, false},
        {"beyond signed 64-bit", "9223372036854775808", B::Dec, 4, std::nullopt, false},
        {"below signed 64-bit", "-9223372036854775809", B::Dec, 4, std::nullopt, false},
        {"hex beyond 64 bits", "10000000000000000", B::Hex, 4, std::nullopt, false},
        {"hex prefix", "0x10", B::Hex, 4, std::nullopt, false},
        {"sign alone", "-", B::Dec, 4, std::nullopt, false},
        {"blank inside", "1 2", B::Dec, 4, std::nullopt, false},
    };
    for (const IntegerCase &c : cases) {
        SCOPED_TRACE(c.what);
        const TIntegerInput in = ReadIntegerBox(QString::fromLatin1(c.text), c.base, c.size);
        ASSERT_EQ(in.fitted.has_value(), c.stored.has_value());
        if (c.stored) {
            EXPECT_EQ(in.fitted->value, *c.stored);
            EXPECT_EQ(in.fitted->outOfRange, c.red);
            EXPECT_TRUE(in.error.isEmpty());
        } else {
            // The message quotes the text as typed and does not say which base or limit it broke.
            EXPECT_EQ(in.error.toStdString(),
                      std::string("'") + c.text + "' is not a valid integer value");
        }
    }
}

TEST(IntegerBox, FitToFieldMarksDroppedBitsOnly)
{
    EXPECT_EQ(FitToField(255, 1).value, 255u);
    EXPECT_FALSE(FitToField(255, 1).outOfRange);
    EXPECT_EQ(FitToField(256, 1).value, 0u);
    EXPECT_TRUE(FitToField(256, 1).outOfRange);
    // Four bytes keep the low 32 bits: 0x12 is dropped from 0x1234567890, leaving 0x34567890, and
    // the loss sets the mark.
    EXPECT_EQ(FitToField(0x1234567890ull, 4).value, 0x34567890u);
    EXPECT_TRUE(FitToField(0x1234567890ull, 4).outOfRange);
    EXPECT_FALSE(FitToField(0xFFFFFFFFu, 4).outOfRange);
    EXPECT_EQ(FitToField(0x12345, 2).value, 0x2345u);
}

TEST(IntegerBox, TextsWithoutLeadingZeros)
{
    const struct
    {
        // Zero is the special case: its decimal text is 0 but its hex and binary texts are empty,
        // which ReadIntegerBox reads back as 0. The width adds no padding, so 1 in two bytes is
        // just 1.
        uint64_t value;
        int size;
        const char *dec, *hex, *bin;
    } cases[] = {
        {44, 1, "44", "2C", "101100"},
        {0, 4, "0", "", ""},
        {128, 1, "128", "80", "10000000"},
        {1, 2, "1", "1", "1"},
        {0xFFFFFFFFu, 4, "4294967295", "FFFFFFFF", "11111111111111111111111111111111"},
        {0x00ABCDEFu, 4, "11259375", "ABCDEF", "101010111100110111101111"},
        {0x8000, 2, "32768", "8000", "1000000000000000"},
    };
    for (const auto &c : cases) {
        const TIntegerTexts t = IntegerTexts(c.value, c.size);
        EXPECT_EQ(t.dec.toStdString(), c.dec) << c.value;
        EXPECT_EQ(t.hex.toStdString(), c.hex) << c.value;
        EXPECT_EQ(t.bin.toStdString(), c.bin) << c.value;
    }
}

TEST(TypedCharacters, EachBoxLetsItsOwnCharactersThrough)
{
    const QLocale c(QLocale::C);
    using F = TCharFilter;
    // The result is the text to insert, which may differ from the key: hex digits and the exponent
    // letter turn into capitals. Backspace arrives as a character too and must pass every filter,
    // or it could not delete. Dec cancels the minus sign although ReadIntegerBox accepts one, so
    // the reader has to handle text that the filter would not let through.
    const struct
    {
        F filter;
        const char *typed;
        const char *result; // nullptr: cancelled
    } cases[] = {
        {F::Dec, "7", "7"},       {F::Dec, "a", nullptr},   {F::Dec, "-", nullptr},
        {F::Dec, " ", nullptr},   {F::Dec, "\b", "\b"},     {F::Hex, "c", "C"},
        {F::Hex, "F", "F"},       {F::Hex, "0", "0"},       {F::Hex, "g", nullptr},
        {F::Hex, "G", nullptr},   {F::Hex, "\b", "\b"},     {F::Bin, "1", "1"},
        {F::Bin, "0", "0"},       {F::Bin, "2", nullptr},   {F::Bin, "\b", "\b"},
        {F::Float, "e", "E"},     {F::Float, "E", "E"},     {F::Float, "$", "$"},
        {F::Float, "-", "-"},     {F::Float, ".", "."},     {F::Float, "+", nullptr},
        {F::Float, ",", nullptr}, {F::Float, "x", nullptr}, {F::Float, "9", "9"},
        {F::Float, "\b", "\b"},
    };
    for (const auto &t : cases) {
        const auto out = FilterTypedText(t.filter, QString::fromLatin1(t.typed), c);
        // Fatal, because out is dereferenced below when a result is expected.
        ASSERT_EQ(out.has_value(), t.result != nullptr) << int(t.filter) << t.typed;
        if (t.result) {
            EXPECT_EQ(out->toStdString(), t.result) << int(t.filter) << t.typed;
        }
    }
}

TEST(TypedCharacters, FloatTakesTheLocalesSeparator)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FilterTypedText(TCharFilter::Float, ",", german), QString(","));
    // The locale's separator replaces the dot instead of joining it, matching what ParseFloatInput
    // reads in that locale. Dec takes no separator at all.
    EXPECT_EQ(FilterTypedText(TCharFilter::Float, ".", german), std::nullopt);
    EXPECT_EQ(FilterTypedText(TCharFilter::Dec, ",", german), std::nullopt);
}

} // namespace
} // namespace quillmark
