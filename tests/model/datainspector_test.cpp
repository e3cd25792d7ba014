/*
 * Checks the reading of bytes as typed values and the way back from typed text to bytes.
 * InspectText gives the text to show, InspectEditText the text an edit starts with, InspectWidth
 * the number of bytes a value takes, and ParseInspectText either the bytes to write or an error
 * message. Where the bytes cannot hold a kind, the reading functions return nothing. The last test
 * ties them together by parsing each edit text and comparing it with the bytes it came from.
 */
#include "model/text/datainspector.h"

#include "model/save/fossample.h"
#include "model/text/codepage.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillmark;

namespace {

using TKind = TInspectKind;
using TBytesList = std::vector<uint8_t>;

// Turns "no value" into "(none)" so that one table of strings covers both outcomes. An empty
// wstring gives "" and so stays distinct. Without a save, a RefID is shown by kind and value
// instead of by form and plugin.
std::string Show(TKind kind, const TBytesList &bytes, const TFOSFile *f = nullptr)
{
    const std::optional<std::string> text = InspectText(kind, bytes, f);
    return text ? *text : "(none)";
}

TEST(DataInspector, ListsEveryKindInItsOrderUnderItsLabel)
{
    // Joined into one string, so a missing, extra or misplaced kind fails the same comparison.
    std::string labels;
    for (const TKind kind : InspectKinds())
        labels += std::string(InspectLabel(kind)) + "|";
    EXPECT_EQ(labels, "u8|i8|u16|i16|u32|i32|u64|i64|f32|f64|bool|RefID|Form ID|wstring|FILETIME|"
                      "vsval|");
}

TEST(DataInspector, ReadsTheBytesAtTheCaretAsEachKind)
{
    // Numbers are little-endian, and bytes after the value are ignored: U8 reads C8 and leaves the
    // 01. A RefID keeps its kind in the top two bits, so 40 01 23 is kind 1 with 0x123, or 291, in
    // the rest. A vsval keeps its width in the low two bits of the first byte and its value above
    // them: 01 01 is 0x0101, its low bits 01 mean two bytes, and 257 shifted right by two is 64.
    struct TCase
    {
        TKind kind;
        TBytesList bytes;
        const char *text;
    } cases[] = {
        {TKind::U8, {0xC8, 0x01}, "200 (0xC8)"},
        {TKind::I8, {0xC8}, "-56 (0xC8)"},
        {TKind::U16, {0x34, 0x12}, "4660 (0x1234)"},
        {TKind::I16, {0xFF, 0xFF}, "-1 (0xFFFF)"},
        {TKind::U32, {0x78, 0x56, 0x34, 0x12}, "305419896 (0x12345678)"},
        {TKind::I32, {0x00, 0x00, 0x00, 0x80}, "-2147483648 (0x80000000)"},
        {TKind::U64,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "18446744073709551615 (0xFFFFFFFFFFFFFFFF)"},
        {TKind::I64, {0, 0, 0, 0, 0, 0, 0, 0x80}, "-9223372036854775808 (0x8000000000000000)"},
        {TKind::F32, {0x00, 0x00, 0x80, 0x3F}, "1"},
        {TKind::F32, {0xCD, 0xCC, 0xCC, 0x3D}, "0.100000001490116"},
        {TKind::F32, {0x00, 0x00, 0xC0, 0x7F}, "NAN"},
        {TKind::F32, {0x00, 0x00, 0x80, 0xFF}, "-INF"},
        {TKind::F32, {0x01, 0x00, 0x00, 0x00}, "1.40129846432482E-45"}, // the least denormal
        {TKind::F64, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, "1"},
        {TKind::F64, {1, 0, 0, 0, 0, 0, 0, 0}, "4.94065645841247E-324"},
        {TKind::Bool, {0}, "false"},
        {TKind::Bool, {1}, "true"},
        {TKind::Bool, {7}, "true (7)"},
        {TKind::RefID, {0x40, 0x01, 0x23}, "40 01 23: kind 1, value 291"},
        {TKind::FormID, {0xA3, 0xF2, 0x01, 0x00}, "0001F2A3"},
        {TKind::WString, {3, 0, 'A', 'b', 'c', 'x'}, "Abc"},
        {TKind::WString, {0, 0}, ""},
        {TKind::WString, {0xE9, 0x00}, "(none)"}, // 233 bytes said, none there
        {TKind::FileTime,
         {0x00, 0x80, 0x3E, 0xD5, 0xDE, 0xB1, 0x9D, 0x01},
         "1970-01-01 00:00:00 UTC"},
        {TKind::VsVal, {0x04}, "1 (1 byte)"},
        {TKind::VsVal, {0x01, 0x01}, "64 (2 bytes)"},
        {TKind::VsVal, {0x02, 0x00, 0x01, 0x00}, "16384 (4 bytes)"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Show(c.kind, c.bytes), c.text) << InspectLabel(c.kind);
}

TEST(DataInspector, ShowsNothingWhereTheBytesRunPastTheEnd)
{
    // Too short for the four-byte and eight-byte kinds, but exactly enough for a RefID.
    const TBytesList three = {1, 2, 3};
    for (const TKind kind : {TKind::U32, TKind::I32, TKind::F32, TKind::FormID, TKind::U64,
                             TKind::F64, TKind::FileTime})
        EXPECT_FALSE(InspectText(kind, three).has_value()) << InspectLabel(kind);
    EXPECT_TRUE(InspectText(TKind::RefID, three).has_value());
    EXPECT_FALSE(InspectText(TKind::U8, {}).has_value());
    // A length that the block cannot hold, a vsval wider than what is left, and the vsval
    // width that does not exist.
    EXPECT_FALSE(InspectText(TKind::WString, TBytesList{5, 0, 'a', 'b'}).has_value());
    // One byte does not even hold the two-byte length in front of the text.
    EXPECT_FALSE(InspectText(TKind::WString, TBytesList{5}).has_value());
    // The low bits 10 ask for four bytes and only three are there.
    EXPECT_FALSE(InspectText(TKind::VsVal, TBytesList{0x02, 0, 0}).has_value());
    // The low bits are 11, so four bytes being present does not help.
    EXPECT_FALSE(InspectText(TKind::VsVal, TBytesList{0x03, 0, 0, 0}).has_value());
}

TEST(DataInspector, ALongTextIsCutForItsLineButEditedWhole)
{
    // The length is little-endian: 0x012C is 300.
    TBytesList bytes = {0x2C, 0x01}; // 300 bytes
    bytes.resize(2 + 300, 'a');
    // The shown text stops after 200 characters and tells the full length. The edit text must be
    // complete, or writing an edit back would drop the last 100.
    EXPECT_EQ(Show(TKind::WString, bytes), std::string(200, 'a') + "… (300 bytes)");
    EXPECT_EQ(InspectEditText(TKind::WString, bytes), std::string(300, 'a'));
}

TEST(DataInspector, NamesTheFormAndPluginOfARefIDAndAFormID)
{
    // With a save at hand the same bytes resolve to a form and its plugin. A RefID is read with
    // its high byte first and a form ID with its low byte first, so 10 00 00 01 is 01000010 and
    // its top byte picks plugin 1.
    const TFOSFile f = MakeSampleSave({.Forms = 50});
    // An ASSERT, because plugin 1 is indexed further down and the test must stop if it is not
    // there.
    ASSERT_GE(f.PluginInfo.Plugins.size(), 2u);
    // Kind 1: a form of the base game.
    EXPECT_EQ(Show(TKind::RefID, {0x40, 0x01, 0x23}, &f), "40 01 23 = 00000123, Fallout4.esm");
    // Kind 2: made in the save.
    EXPECT_EQ(Show(TKind::RefID, {0x80, 0x00, 0x05}, &f),
              "80 00 05 = FF000005, Created in the save");
    // Kind 3 stands for nothing known.
    EXPECT_EQ(Show(TKind::RefID, {0xC0, 0x00, 0x05}, &f), "C0 00 05 = ?, Unknown");
    // A form ID's top byte picks the plugin.
    EXPECT_EQ(Show(TKind::FormID, {0x10, 0x00, 0x00, 0x01}, &f),
              "01000010, " + std::string(f.PluginInfo.Plugins[1].Data()));
}

TEST(DataInspector, TurnsTypedTextIntoTheBytesToWrite)
{
    // Spaces around a number are dropped, but the leading space of a wstring belongs to the text
    // and counts in its length of 10. A float may use a comma as its decimal mark. FILETIME counts
    // steps of 100 nanoseconds from 1601, so half a second is 5000000, or 0x4C4B40. A vsval takes
    // the smallest width that fits: 63 shifted left by two is 0xFC in one byte, while 64 needs
    // two, 0x0101.
    struct TCase
    {
        TKind kind;
        const char *text;
        TBytesList bytes;
    } cases[] = {
        {TKind::U8, "255", {0xFF}},
        {TKind::U8, " 0x7f ", {0x7F}},
        {TKind::I8, "-128", {0x80}},
        {TKind::U16, "4660", {0x34, 0x12}},
        {TKind::I16, "-2", {0xFE, 0xFF}},
        {TKind::U32, "0xDEADBEEF", {0xEF, 0xBE, 0xAD, 0xDE}},
        {TKind::I32, "-2147483648", {0, 0, 0, 0x80}},
        {TKind::U64, "18446744073709551615", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {TKind::I64, "-9223372036854775808", {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {TKind::F32, "1", {0x00, 0x00, 0x80, 0x3F}},
        {TKind::F32, "0,5", {0x00, 0x00, 0x00, 0x3F}},
        {TKind::F32, "-inf", {0x00, 0x00, 0x80, 0xFF}},
        {TKind::F32, "1.40129846432482E-45", {0x01, 0x00, 0x00, 0x00}},
        {TKind::F64, "NAN", {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}},
        {TKind::F64, "4.94065645841247E-324", {1, 0, 0, 0, 0, 0, 0, 0}},
        {TKind::Bool, "true", {1}},
        {TKind::Bool, "0", {0}},
        {TKind::RefID, "40 01 23", {0x40, 0x01, 0x23}},
        {TKind::RefID, "c00005", {0xC0, 0x00, 0x05}},
        {TKind::FormID, "0001F2A3", {0xA3, 0xF2, 0x01, 0x00}},
        {TKind::WString, " Vault 111", {10, 0, ' ', 'V', 'a', 'u', 'l', 't', ' ', '1', '1', '1'}},
        {TKind::WString, "", {0, 0}},
        {TKind::FileTime, "1970-01-01 00:00:00", {0x00, 0x80, 0x3E, 0xD5, 0xDE, 0xB1, 0x9D, 0x01}},
        {TKind::FileTime, "1601-01-01 00:00:00 UTC", {0, 0, 0, 0, 0, 0, 0, 0}},
        {TKind::FileTime, "1601-01-01 00:00:00.5", {0x40, 0x4B, 0x4C, 0, 0, 0, 0, 0}},
        {TKind::VsVal, "63", {0xFC}},
        {TKind::VsVal, "64", {0x01, 0x01}},
        {TKind::VsVal, "16383", {0xFD, 0xFF}},
        {TKind::VsVal, "16384", {0x02, 0x00, 0x01, 0x00}},
        {TKind::VsVal, "1073741823", {0xFE, 0xFF, 0xFF, 0xFF}},
    };
    for (const TCase &c : cases) {
        const TInspectInput input = ParseInspectText(c.kind, c.text);
        // Must stop the test on failure, since the next check dereferences the bytes.
        ASSERT_TRUE(input.bytes.has_value())
            << InspectLabel(c.kind) << " " << c.text << ": " << input.error;
        EXPECT_EQ(*input.bytes, c.bytes) << InspectLabel(c.kind) << " " << c.text;
    }
}

TEST(DataInspector, RefusesWhatDoesNotFitWithTheValuePagesMessages)
{
    // The wstring case depends on the page: Windows-1251 has a byte for U+0416 and would accept
    // it. The expected message also names the page.
    SetCodePage(TCodePage::Windows1252);
    struct TCase
    {
        TKind kind;
        const char *text;
        // A number outside its kind "does not fit", but 2 to the power 64 is "not a valid integer
        // value", as it is too large for any 64-bit integer. The vsval limit comes from the 30
        // bits left beside the width: 1073741824 is the first value too large.
        const char *error;
    } cases[] = {
        {TKind::U8, "256", "'256' does not fit in u8"},
        {TKind::U8, "-1", "'-1' does not fit in u8"},
        {TKind::I8, "128", "'128' does not fit in i8"},
        {TKind::I64, "9223372036854775808", "'9223372036854775808' does not fit in i64"},
        {TKind::U64, "18446744073709551616", "'18446744073709551616' is not a valid integer value"},
        {TKind::U32, "12abc", "'12abc' is not a valid integer value"},
        {TKind::U16, "", "'' is not a valid integer value"},
        {TKind::F32, "1e39", "Floating point overflow"},
        {TKind::F64, "one", "Wrong float value: one"},
        {TKind::Bool, "yes", "'yes' is not true or false"},
        {TKind::RefID, "40 01", "'40 01' is not a RefID: three bytes in hex"},
        {TKind::FormID, "1F2A3", "'1F2A3' is not a form ID: eight hex digits"},
        {TKind::WString, "Ж",
         "Character \"Ж\" (U+0416) cannot be stored in the save's 8-bit text "
         "(Windows-1252)."},
        {TKind::FileTime, "2015-02-30 10:00:00",
         "'2015-02-30 10:00:00' is not a date: YYYY-MM-DD HH:MM:SS (UTC)"},
        {TKind::FileTime, "1600-12-31 23:59:59",
         "'1600-12-31 23:59:59' is not a date: YYYY-MM-DD HH:MM:SS (UTC)"},
        {TKind::VsVal, "1073741824", "'1073741824' does not fit in vsval"},
    };
    for (const TCase &c : cases) {
        const TInspectInput input = ParseInspectText(c.kind, c.text);
        // No bytes may come with an error, so a refused text leaves nothing to write.
        EXPECT_FALSE(input.bytes.has_value()) << InspectLabel(c.kind) << " " << c.text;
        EXPECT_EQ(input.error, c.error) << InspectLabel(c.kind);
    }
}

TEST(DataInspector, WhatAnEditStartsWithReadsBackToTheSameBytes)
{
    const TBytesList bytes = {0xC8, 0x9F, 0x13, 0x80, 0x00, 0x00, 0xC0, 0x7F, 0x01, 0x00};
    for (const TKind kind : InspectKinds()) {
        for (size_t at : {0u, 1u, 2u, 3u}) {
            // Runs from the offset to the end of the block, as at a caret. Of the ten bytes 10, 9,
            // 8 and 7 are left, so the eight-byte kinds fit at the first three offsets and not at
            // the last.
            const std::span<const uint8_t> from(bytes.data() + at, bytes.size() - at);
            const std::optional<std::string> edit = InspectEditText(kind, from);
            const std::optional<size_t> width = InspectWidth(kind, from);
            // Some kinds have no value at some offsets. At 0 the wstring length would be 0x9FC8,
            // far more than the block holds.
            if (!edit || !width)
                continue;
            // Parsing must succeed even for the kinds skipped below, which are let off only the
            // comparison of bytes.
            const TInspectInput input = ParseInspectText(kind, *edit);
            ASSERT_TRUE(input.bytes.has_value()) << InspectLabel(kind) << " " << *edit;
            // A bool other than 0 or 1 is written back as 1. The program's float text has 15
            // digits, which hold every float but not every double, and one NAN.
            if ((kind == TKind::Bool && from[0] > 1) || kind == TKind::F64 || *edit == "NAN")
                continue;
            // Compares just the bytes the kind takes. The vsval at offset 0 is C8: it shows 50,
            // takes one byte, and 50 shifted left by two is C8 again.
            EXPECT_EQ(*input.bytes, TBytesList(from.begin(), from.begin() + std::ptrdiff_t(*width)))
                << InspectLabel(kind) << " at " << at << ": " << *edit;
        }
    }
}

} // namespace
