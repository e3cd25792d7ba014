#include "model/vocabulary.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(Vocabulary, ChangeFormTypeNamesOfFallout4)
{
    const std::pair<uint8_t, const char *> cases[] = {
        {0, "REFR-63"},   {1, "ACHR-64"},   {0x43, "PGRE-67"},  {9, "NPC_-45"},
        {27, "IDLM-49"},  {28, "ECZN-105"}, {29, "CLAS-10"},    {30, "FACT-11"},
        {35, "SMQN-115"}, {36, "SCEN-124"}, {37, "LCTN-106"},   {47, "ENCH-22"},
        {48, "UNKN-???"}, {63, "UNKN-???"}, {0xC0 | 30, "FACT-11"},
    };
    for (const auto &[type, name] : cases)
        EXPECT_EQ(ChangeFormTypeName(type), name) << int{type};
}

TEST(Vocabulary, GlobalDataAndCategoryNames)
{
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
    EXPECT_EQ(StatCategoryName(6), "Unknown 6");
    EXPECT_EQ(StatCategoryName(7), "Other");
    EXPECT_EQ(StatCategoryName(255), "Unknown 255");
    EXPECT_STREQ(kChangeFlagLabels[1], " 1 - CHANGE_REFR_MOVE / CHANGE_QUEST_FLAGS");
    EXPECT_STREQ(kChangeFlagLabels[30], " 30");
}

TEST(Vocabulary, BinaryDigits)
{
    EXPECT_EQ(IntToBin(8, 5), "00000101");
    EXPECT_EQ(IntToBin(32, 0), std::string(32, '0'));
    EXPECT_EQ(IntToBin(4, 0x1F), "1111"); // bits at or above d do not lengthen it
    EXPECT_EQ(IntToBin(32, -1), std::string(32, '1'));
    EXPECT_EQ(BinToInt("101"), 5);
    EXPECT_EQ(BinToInt("1x1"), 5);
    EXPECT_EQ(BinToInt(""), 0);
    EXPECT_EQ(BinToInt(std::string(32, '1') + "11111111"), 0xFFFFFFFFll);
}

TEST(Vocabulary, MagicTextsAndFormIDs)
{
    const auto m = StrToMagic("ABC");
    EXPECT_EQ(m[2], 'C');
    EXPECT_EQ(m[3], 0);
    EXPECT_EQ(MagicToStr(m), std::string("ABC") + std::string(9, '\0'));
    EXPECT_EQ(MagicToStr(StrToMagic("FO4_SAVEGAME_AND_MORE")), "FO4_SAVEGAME");

    const wstring w = StrToWString("Sanctuary");
    EXPECT_EQ(w.Length, 9);
    EXPECT_EQ(WStringToStr(w), "Sanctuary");
    const wstring longest = StrToWString(std::string(70000, 'x'));
    EXPECT_EQ(longest.Length, 65535);
    EXPECT_EQ(longest.Data.size(), 65535u);

    EXPECT_EQ(FormIDToStr({0x0A, 0x1B, 0x2C}), "0A 1B 2C");
    EXPECT_EQ(FormIDToHex({0x00, 0x00, 0x14}), "000014");
    EXPECT_EQ(CompareFormIDs({1, 0, 0}, {0, 255, 255}), -1);
    EXPECT_EQ(CompareFormIDs({0, 1, 0}, {0, 1, 1}), 1);
    EXPECT_EQ(CompareFormIDs({0x80, 0, 0}, {0x7F, 0, 0}), -1); // bytes are unsigned
    EXPECT_EQ(CompareFormIDs({3, 2, 1}, {3, 2, 1}), 0);
}

std::array<uint8_t, 8> fileTime(uint64_t ticks)
{
    std::array<uint8_t, 8> b{};
    for (int i = 0; i < 8; ++i)
        b[static_cast<size_t>(i)] = static_cast<uint8_t>(ticks >> (8 * i));
    return b;
}

TEST(Vocabulary, FileTimeInLocalTime)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const uint64_t epoch = 116444736000000000ull; // 1970-01-01 in FILETIME ticks
    const uint64_t day = 864000000000ull;
    const std::string midnight = FileTimeToStr(fileTime(epoch + 20000 * day));
    const std::string later = FileTimeToStr(fileTime(epoch + 20000 * day + 36000000000ull));
    EXPECT_EQ(midnight, "10/04/24"); // the C locale's date, and no time at midnight
    EXPECT_EQ(later, "10/04/24 01:00:00");
    EXPECT_EQ(FileTimeToStr(fileTime(0xFFFFFFFFFFFFFFFFull)), "");
}

TEST(Vocabulary, WindowsCodePageToUtf8)
{
    EXPECT_EQ(AnsiToUtf8("Caf\xE9"), "Caf\xC3\xA9");
    EXPECT_EQ(AnsiToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(AnsiToUtf8("\x81"), "\xC2\x81");
    EXPECT_EQ(AnsiToUtf8("plain"), "plain");
}

TEST(Vocabulary, ScreenshotPixels)
{
    std::vector<uint8_t> rgb;
    const TBytes px(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(ScreenshotToRGB(2, 1, px, rgb));
    EXPECT_EQ(rgb, (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));
    EXPECT_FALSE(ScreenshotToRGB(2, 1, TBytes(std::vector<uint8_t>(7)), rgb));
    EXPECT_TRUE(ScreenshotToRGB(0, 5, TBytes(), rgb));
    EXPECT_TRUE(rgb.empty());
}

} // namespace
} // namespace quillmark
