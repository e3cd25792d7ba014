/*
 * Pins down the conversions between raw save values and the text shown for them, mostly through
 * tables of input and expected text that a loop feeds to one function. Where a conversion has an
 * inverse, the tests also send values through both directions, so a change to one side must be
 * matched on the other. The number tests add sweeps over powers of ten and seeded random bit
 * patterns, judged by small helpers that work out the expected form on their own. The tests share
 * no variables, though the file time test changes the time zone of the whole process.
 */
#include "model/text/vocabulary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <tuple>

namespace quillmark {
namespace {

TEST(Vocabulary, ChangeFormTypeNamesOfFallout4)
{
    // The name and the number come from the low six bits alone; a type without a record
    // code is named by that number.
    const std::tuple<uint8_t, const char *, unsigned> cases[] = {
        {0, "REFR", 0},        {1, "ACHR", 1},      {0x43, "PGRE", 3},    {9, "NPC_", 9},
        {27, "IDLM", 27},      {28, "ECZN", 28},    {29, "CLAS", 29},     {30, "FACT", 30},
        {35, "SMQN", 35},      {36, "SCEN", 36},    {37, "LCTN", 37},     {47, "ENCH", 47},
        {48, "type 48", 48},   {52, "type 52", 52}, {63, "type 63", 63},  {0xC0 | 30, "FACT", 30},
        {0x80 | 52, "type 52", 52},
    };
    // For example 0x43 is 64 + 3: with the top two bits dropped it is type 3, PGRE.
    for (const auto &[type, name, number] : cases) {
        // The braces turn the byte into an int, since a uint8_t would be streamed as a character
        // and make the failure message unreadable.
        EXPECT_EQ(ChangeFormTypeName(type), name) << int{type};
        EXPECT_EQ(ChangeFormTypeNumber(type), number) << int{type};
    }
}

TEST(Vocabulary, GlobalDataAndCategoryNames)
{
    // The rows stand on both sides of the range ends: 12 and 13, 99 and 100, 117 and 118, 1007 and
    // 1008. A number inside a range but without a name of its own still gets its number, while one
    // outside gives plain "unknown".
    const std::pair<uint32_t, const char *> types[] = {
        {0, "Misc Stats"},     {1, "Player Location"}, {3, "Global Variables"},
        {1001, "Papyrus"},     {2, "Type: 2"},         {12, "Type: 12"},
        {13, "unknown"},       {99, "unknown"},        {100, "Type: 100"},
        {117, "Type: 117"},    {118, "unknown"},       {1000, "Type: 1000"},
        {1007, "Type: 1007"},  {1008, "unknown"},
    };
    for (const auto &[type, name] : types)
        EXPECT_EQ(GlobalDataTypeName(type), name) << type;
    EXPECT_EQ(StatCategoryName(0), "General");
    EXPECT_EQ(StatCategoryName(5), "Towns");
    // 6 is a gap between two named categories, so a lookup that merely checks for an upper bound
    // would go wrong here.
    EXPECT_EQ(StatCategoryName(6), "Unknown 6");
    EXPECT_EQ(StatCategoryName(7), "Other");
    EXPECT_EQ(StatCategoryName(255), "Unknown 255");
    // The labels are C strings, so EXPECT_STREQ compares their characters; EXPECT_EQ would compare
    // addresses.
    EXPECT_STREQ(kChangeFlagLabels[1], " 1 - CHANGE_REFR_MOVE / CHANGE_QUEST_FLAGS");
    EXPECT_STREQ(kChangeFlagLabels[30], " 30");
}

TEST(Vocabulary, BinaryDigits)
{
    // The first argument is the number of digits and the second the value; 5 is 101, filled up
    // with zeros on the left to eight digits.
    EXPECT_EQ(IntToBin(8, 5), "00000101");
    EXPECT_EQ(IntToBin(32, 0), std::string(32, '0'));
    EXPECT_EQ(IntToBin(4, 0x1F), "1111"); // bits at or above d do not lengthen it
    EXPECT_EQ(IntToBin(32, -1), std::string(32, '1'));
    EXPECT_EQ(BinToInt("101"), 5);
    // A character that is no binary digit counts as 0 but keeps its place: 4 + 0 + 1 = 5. Skipping
    // it would give 11, which is 3.
    EXPECT_EQ(BinToInt("1x1"), 5);
    EXPECT_EQ(BinToInt(""), 0);
    // Forty ones go in and only 32 count. The 64-bit literal also demands a positive result, so a
    // conversion that ended in a signed 32-bit -1 would fail.
    EXPECT_EQ(BinToInt(std::string(32, '1') + "11111111"), 0xFFFFFFFFll);
}

TEST(Vocabulary, MagicTextsAndFormIDs)
{
    const auto m = StrToMagic("ABC");
    EXPECT_EQ(m[2], 'C');
    EXPECT_EQ(m[3], 0);
    // The magic is twelve bytes, filled up with NULs that stay in the text, so the three letters
    // come back with nine NULs behind them.
    EXPECT_EQ(MagicToStr(m), std::string("ABC") + std::string(9, '\0'));
    // Longer text is cut after twelve characters.
    EXPECT_EQ(MagicToStr(StrToMagic("FO4_SAVEGAME_AND_MORE")), "FO4_SAVEGAME");

    const wstring w = StrToWString("Sanctuary");
    EXPECT_EQ(w.Length(), 9);
    EXPECT_EQ(WStringToStr(w), "Sanctuary");
    // The length is held in 16 bits, so text is cut at 65535. Without the cut, 70000 would wrap to
    // 70000 - 65536 = 4464 and no longer agree with the data, which is why both sizes are checked.
    const wstring longest = StrToWString(std::string(70000, 'x'));
    EXPECT_EQ(longest.Length(), 65535);
    EXPECT_EQ(longest.Data().size(), 65535u);

    EXPECT_EQ(FormIDToStr({0x0A, 0x1B, 0x2C}), "0A 1B 2C");
    EXPECT_EQ(FormIDToHex({0x00, 0x00, 0x14}), "000014");
    // The sign is the reverse of strcmp's: the larger ID gives -1 and so sorts first. The first
    // byte weighs most, so 1 beats 0 whatever follows.
    EXPECT_EQ(CompareFormIDs({1, 0, 0}, {0, 255, 255}), -1);
    EXPECT_EQ(CompareFormIDs({0, 1, 0}, {0, 1, 1}), 1);
    EXPECT_EQ(CompareFormIDs({0x80, 0, 0}, {0x7F, 0, 0}), -1); // bytes are unsigned
    EXPECT_EQ(CompareFormIDs({3, 2, 1}, {3, 2, 1}), 0);
}

TEST(Vocabulary, TextToFormIDReadsWhatFormIDToStrWrites)
{
    // Once the blanks around the text are gone, digits are read at fixed places: characters 0 and
    // 1, 3 and 4, 6 and 7. What stands between them is not checked, hence the accepted hyphens,
    // and text after the third pair is ignored. A refused text gives the empty ID, with no
    // separate sign of failure.
    const struct
    {
        const char *text;
        TFormID id;
    } cases[] = {
        {"0A 1B 2C", {0x0A, 0x1B, 0x2C}},
        {"0a 1b 2c", {0x0A, 0x1B, 0x2C}},
        {"Ff fF 00", {0xFF, 0xFF, 0x00}},
        {"\t 0A 1B 2C \r\n", {0x0A, 0x1B, 0x2C}}, // control characters count as blanks
        {"0A-1B-2C", {0x0A, 0x1B, 0x2C}},
        {"0A 1B 2C 3D", {0x0A, 0x1B, 0x2C}},
        {"0A 1B", {}},          // a byte missing
        {"0A 1B 2", {}},        // half a byte missing
        {"0A  1B 2C", {}},      // a blank inside moves the digits
        {"0A 1B 2X", {}},       // not hex
        {"0x 1B 2C", {}},       // a prefix is not hex either
        {"\xC4\xC4 1B 2C", {}}, // 8-bit bytes are no digits
        {"", {}},
        {"        ", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextToFormID(c.text), c.id);
    }
    for (const TFormID id : {TFormID{0, 0, 0x14}, TFormID{0xFF, 0x00, 0x01}, TFormID{1, 2, 3}})
        EXPECT_EQ(TextToFormID(FormIDToStr(id)), id);
}

std::array<uint8_t, 8> fileTime(uint64_t ticks)
{
    // The lowest byte comes first, whatever the byte order of the machine: 0x0102 becomes 2, 1 and
    // six zeros.
    std::array<uint8_t, 8> b{};
    for (int i = 0; i < 8; ++i)
        b[static_cast<size_t>(i)] = static_cast<uint8_t>(ticks >> (8 * i));
    return b;
}

TEST(Vocabulary, FileTimeInLocalTime)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // A FILETIME tick is 100 ns, counted from 1601, so a day is 86400 s times 10,000,000 ticks.
    // The expected texts below hold only because the zone was set to UTC first.
    const uint64_t epoch = 116444736000000000ull; // 1970-01-01 in FILETIME ticks
    const uint64_t day = 864000000000ull;
    // Day 20000 after 1970-01-01 is 4 October 2024; the second value adds 3600 s, which is one
    // hour.
    const std::string midnight = FileTimeToStr(fileTime(epoch + 20000 * day));
    const std::string later = FileTimeToStr(fileTime(epoch + 20000 * day + 36000000000ull));
    EXPECT_EQ(midnight, "10/04/24"); // the C locale's date, and no time at midnight
    EXPECT_EQ(later, "10/04/24 01:00:00");
    // The largest tick count lies beyond what can be shown as a date and gives empty text.
    EXPECT_EQ(FileTimeToStr(fileTime(0xFFFFFFFFFFFFFFFFull)), "");
}

TEST(Vocabulary, WindowsCodePageToUtf8)
{
    EXPECT_EQ(AnsiToUtf8("Caf\xE9"), "Caf\xC3\xA9");
    // 0x80 is the euro sign, U+20AC, three bytes in UTF-8. 0x81 has no character in the code page
    // and becomes U+0081, so that it can be turned back.
    EXPECT_EQ(AnsiToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(AnsiToUtf8("\x81"), "\xC2\x81");
    EXPECT_EQ(AnsiToUtf8("plain"), "plain");
}

TEST(Vocabulary, Utf8ToAnsiGivesEveryByteBack)
{
    std::string all;
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(one)), one) << b;
        all += one;
    }
    // All 256 bytes again in one string, so that a NUL in the middle must not end the conversion
    // and neighbouring bytes must not be read as one sequence.
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
}

// The texts are std::string because some hold a NUL, at which a plain C string would end.
struct Utf8Case
{
    const char *what;
    std::string utf8;
    std::string ansi;
};

TEST(Vocabulary, Utf8ToAnsiMarksWhatTheCodePageCannotHold)
{
    using namespace std::string_literals;
    // A character the code page lacks gives one question mark, however many bytes it takes. A
    // malformed sequence also gives one, together with the continuation bytes that belong to it,
    // while stray continuation bytes give one each. A byte that cuts a sequence short is not
    // swallowed: after E2 the letter z survives, and C3 A9 is still read as a whole.
    const Utf8Case cases[] = {
        {"euro sign", "\xE2\x82\xAC", "\x80"},
        {"first and last of the 0x80 block", "\xE2\x80\x9A\xC5\xB8", "\x82\x9F"},
        {"Latin-1 letters", "Caf\xC3\xA9 \xC3\xBF\xC2\xA0", "Caf\xE9 \xFF\xA0"},
        {"unassigned code kept as U+0081", "\xC2\x81\xC2\x9D", "\x81\x9D"},
        {"U+0080 is not the euro's byte", "\xC2\x80", "?"},
        {"U+0092 is not the quote's byte", "\xC2\x92", "?"},
        {"NUL stays NUL", "a\0b"s, "a\0b"s},
        {"outside the code page", "\xC4\x80\xD0\x96", "??"},
        {"four-byte emoji", "a\xF0\x9F\x98\x80z", "a?z"},
        {"cut at the end", "a\xE2\x82", "a?"},
        {"cut by a letter", "\xE2\x82z", "?z"},
        {"cut by a new sequence", "\xE2\xC3\xA9", "?\xE9"},
        {"stray continuation bytes", "\x80\xBF", "??"},
        {"two-byte overlong", "\xC0\x80", "?"},
        {"three-byte overlong", "\xE0\x80\xAF", "?"},
        {"four-byte overlong", "\xF0\x82\x82\xAC", "?"},
        {"surrogate", "\xED\xA0\x80", "?"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "?"},
        {"bytes that start nothing", "\xFF\xFE", "??"},
    };
    for (const Utf8Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi);
    }
}

struct StrictCase
{
    const char *what;
    std::string utf8;
    std::string bytes; // the whole text, or the part before the refused one
    // Empty when the whole text was accepted. U+FFFD stands for malformed input, which has no
    // character to report.
    std::optional<char32_t> refused;
};

TEST(Vocabulary, Utf8ToAnsiStrictRefusesWhatTheCodePageCannotHold)
{
    using namespace std::string_literals;
    // Conversion stops at the first refusal: in "a", U+0100, U+0416 the result is "a" with U+0100,
    // and the rest is not looked at. A real question mark is accepted, so here it cannot be
    // mistaken for a replacement.
    const StrictCase cases[] = {
        {"plain", "Nora", "Nora", std::nullopt},
        {"empty", "", "", std::nullopt},
        {"euro and Latin-1", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80", std::nullopt},
        {"unassigned codes kept", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D",
         "\x81\x8D\x8F\x90\x9D", std::nullopt},
        {"a question mark is a character", "?", "?", std::nullopt},
        {"NUL stays NUL", "a\0b"s, "a\0b"s, std::nullopt},
        {"L with stroke",
         "Wroc\xC5\x82"
         "aw",
         "Wroc", U'\u0142'},
        {"first of two refused", "a\xC4\x80\xD0\x96", "a", U'\u0100'},
        {"U+0080 is not the euro's byte", "x\xC2\x80", "x", U'\u0080'},
        {"four-byte emoji", "a\xF0\x9F\x98\x80z", "a", U'\U0001F600'},
        {"malformed", "ab\xC0\x80", "ab", U'\uFFFD'},
        {"cut short", "a\xE2\x82", "a", U'\uFFFD'},
        {"surrogate", "\xED\xA0\x80", "", U'\uFFFD'},
    };
    for (const StrictCase &c : cases) {
        SCOPED_TRACE(c.what);
        const TAnsiText t = Utf8ToAnsiStrict(c.utf8);
        EXPECT_EQ(t.bytes, c.bytes);
        EXPECT_EQ(t.refused, c.refused);
        if (!c.refused) { // the strict form agrees with the lenient one wherever it accepts
            EXPECT_EQ(t.bytes, Utf8ToAnsi(c.utf8));
        }
    }
}

TEST(Vocabulary, Utf8ToAnsiStrictGivesEveryByteBack)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const TAnsiText t = Utf8ToAnsiStrict(AnsiToUtf8(all));
    EXPECT_EQ(t.refused, std::nullopt);
    EXPECT_EQ(t.bytes, all);
}

TEST(FloatText, FifteenSignificantDigits)
{
    // A float widens to double exactly, so fifteen digits show the error that single precision
    // hides: 0.1f is really 0.100000001490116... For the same reason 1e15f lies just below 1E15
    // and is written plain.
    const std::pair<float, const char *> cases[] = {
        {0.1f, "0.100000001490116"},
        {1.0f, "1"},
        {-2.5f, "-2.5"},
        {0.0f, "0"},
        {100.0f, "100"},
        {0.00001f, "9.99999974737875E-6"}, // just below 0.00001: scientific
        {0.00002f, "0.0000199999994947575"},
        {1e15f, "999999986991104"},
        {1e16f, "1.00000002725642E16"},
        {3.0e-20f, "2.99999990479657E-20"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(FloatToText(value), text) << value;
    EXPECT_EQ(FloatToText(2.5f, ','), "2,5");
}

TEST(FloatText, Doubles)
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    // Trailing zeros are dropped, so the smallest normal double shows fourteen digits. Zero and
    // NaN lose their sign, infinity keeps it. Plain or scientific is chosen after rounding:
    // 999999999999999.9 becomes 1E15, and 9.9999999999999995e-6 becomes 0.00001.
    const std::pair<double, const char *> cases[] = {
        {1e20, "1E20"},
        {1e300, "1E300"},
        {-1e-300, "-1E-300"},
        {-0.0, "0"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {std::numeric_limits<double>::min(), "2.2250738585072E-308"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {kNaN, "NAN"},
        {-kNaN, "NAN"},
        {kInf, "INF"},
        {-kInf, "-INF"},
        {123456789012345678.0, "1.23456789012346E17"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {-2.0 / 3, "-0.666666666666667"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},
        {1e-5, "0.00001"},
        {1.5e-7, "1.5E-7"},
        // Rounding to fifteen digits carries into the next power of ten.
        {999999999999999.9, "1E15"},
        {999999999999999.4, "999999999999999"},
        {99999.9999999999951, "100000"},
        {9.9999999999999995e-6, "0.00001"},
        {9.99999999999994e-6, "9.99999999999994E-6"},
        {-9.9999999999999999e99, "-1E100"},
    };
    // Hexfloat prints the exact value, since neighbouring doubles can look alike in decimal.
    for (const auto &[value, text] : cases)
        EXPECT_EQ(FloatToText(value), text) << std::hexfloat << value;
    EXPECT_EQ(FloatToText(0.5, ','), "0,5");
    EXPECT_EQ(FloatToText(-1.5e-7, ','), "-1,5E-7");
}

// The text of every power of ten, from the smallest normal one up.
std::string powerOfTenText(int k)
{
    // Appended, not "literal" + std::string: GCC 12 misreads that insert as an overlapping
    // copy (-Wrestrict) in optimised builds.
    std::string text;
    if (k >= 15 || k < -5)
        return text.append("1E").append(std::to_string(k));
    if (k >= 0)
        return text.append("1").append(static_cast<size_t>(k), '0');
    // For k = -5 this gives "0.", four zeros and "1", the smallest power still written plain.
    return text.append("0.").append(static_cast<size_t>(-k - 1), '0').append("1");
}

TEST(FloatText, PowersOfTenAndTheirNeighboursShareOneText)
{
    const double up = std::numeric_limits<double>::infinity();
    // 1e-307 is the smallest power of ten that is a normal double and 1e308 the largest that is
    // finite. A neighbour lies at most about 3.3e-16 of the value from the true power, while the
    // fifteenth digit rounds at 5e-16 or more, so all three must share one text.
    for (int k = -307; k <= 308; ++k) {
        const double p = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
        const std::string want = powerOfTenText(k);
        EXPECT_EQ(FloatToText(p), want) << k;
        EXPECT_EQ(FloatToText(std::nextafter(p, 0.0)), want) << k;
        EXPECT_EQ(FloatToText(std::nextafter(p, up)), want) << k;
        EXPECT_EQ(FloatToText(-p), "-" + want) << k;
    }
}

// Digits from the first to the last non-zero one of the mantissa.
size_t significantDigits(const std::string &text)
{
    std::string digits;
    // The digits of the exponent must not be counted. Without an E, find gives npos and the whole
    // text is taken.
    for (char c : text.substr(0, text.find('E'))) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    // For "0.0102" the digits are 00102, the first non-zero at 2 and the last at 4, which makes 3.
    return digits.find_last_not_of('0') - first + 1;
}

// Any bit pattern: the text has at most fifteen significant digits, reads back to within half
// a unit of the fifteenth, is plain exactly for decimal exponents -5 to 14, and the separator
// changes nothing else.
TEST(FloatText, AnyValueReadsBackWithinFifteenDigits)
{
    // The fixed seed gives the same values in every run, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 100000; ++i) {
        const uint64_t bits = random();
        double value;
        // Odd rounds take all 64 bits as a double, which spreads over the whole exponent range.
        // Even rounds take the low 32 bits as a float, whose narrower range brings more values
        // into the plain form.
        if (i % 2) {
            std::memcpy(&value, &bits, sizeof value);
        } else {
            float single;
            const auto low = static_cast<uint32_t>(bits);
            std::memcpy(&single, &low, sizeof single);
            value = single;
        }
        // NaN and infinity have no digits to compare, and zero has no relative error.
        if (!std::isfinite(value) || value == 0)
            continue;
        const std::string text = FloatToText(value);
        SCOPED_TRACE(text);
        EXPECT_LE(significantDigits(text), 15u);
        const long double back = std::strtold(text.c_str(), nullptr);
        const long double v = value;
        // Half a unit of the fifteenth digit weighs most when the digits start with 1: 0.5e-14 of
        // the value, or 5e-15. The small excess allows for rounding in the check itself.
        EXPECT_LE(std::fabs(back - v), 5.0000001e-15L * std::fabs(back));
        const long double magnitude = std::fabs(back);
        // The limits are tested on the value read back, not on the original, because rounding may
        // have carried it across one of them.
        EXPECT_EQ(text.find('E') == std::string::npos, magnitude >= 1e-5L && magnitude < 1e15L);
        std::string comma = text;
        std::replace(comma.begin(), comma.end(), '.', ',');
        EXPECT_EQ(FloatToText(value, ','), comma);
    }
}

TEST(Vocabulary, ScreenshotPixels)
{
    std::vector<uint8_t> rgb;
    // Two pixels of four bytes each; the fourth byte of a pixel is dropped and the order of the
    // other three kept.
    const TBytes px(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(ScreenshotToRGB(2, 1, px, rgb));
    EXPECT_EQ(rgb, (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));
    // 2 x 1 pixels need eight bytes, so seven are refused.
    EXPECT_FALSE(ScreenshotToRGB(2, 1, TBytes(std::vector<uint8_t>(7)), rgb));
    // No width means no pixels, so an empty buffer is enough and the output must end up empty
    // whatever earlier calls left in it.
    EXPECT_TRUE(ScreenshotToRGB(0, 5, TBytes(), rgb));
    EXPECT_TRUE(rgb.empty());
}

} // namespace
} // namespace quillmark
