/*
 * Checks how payload bytes are parsed into rows and how single values are written back over them.
 * The buffer readers move a position along and signal failure by setting it to 0. The two parsers
 * give each row the offset of its value from the start of the payload, and the write functions
 * take that offset together with a TPayloadBinding made from the same bytes. The order is parse,
 * bind, write: once something other than the binding's own writes has changed the bytes, a write
 * comes back as Stale and changes nothing.
 */
#include "model/save/payloads.h"
#include "testutil.h"

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace quillmark {
namespace {

using Bytes = std::vector<uint8_t>;

using test::cat;
using test::statRecord;
using test::u32;

TEST(BufReaders, FailureSetsPositionToZero)
{
    // A two-byte length, low byte first, precedes the text: 5 and "abcde" take 7 bytes, the single
    // byte read takes the eighth, and the last one is too short for a 32-bit read.
    const Bytes buf = {0x05, 0x00, 'a', 'b', 'c', 'd', 'e', 0x11, 0x22};
    size_t pos = 0;
    EXPECT_EQ(BufReadWString(buf, pos).Data(), "abcde");
    EXPECT_EQ(pos, 7u);
    EXPECT_EQ(BufReadByte(buf, pos), 0x11);
    EXPECT_EQ(pos, 8u);
    EXPECT_EQ(BufReadUInt32(buf, pos), 0u); // one byte left
    EXPECT_EQ(pos, 0u);

    struct Case
    {
        const char *what;
        Bytes buf;
        size_t start;
    };
    // Each buffer goes through all three readers, not just the one it is named after. With {4, 0,
    // 'a', 'b'} the integer and the form ID fit, while the string announces 4 characters and has
    // 2.
    const Case cases[] = {
        {"int32 with 3 bytes", {1, 2, 3}, 0},
        {"form ID at the end", {1, 2, 3}, 1},
        {"wstring with 1 byte", {1}, 0},
        {"wstring shorter than its length", {4, 0, 'a', 'b'}, 0},
        {"position past the end", {1, 2, 3, 4}, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        size_t p = c.start;
        BufReadInt32(c.buf, p);
        const size_t afterInt = p;
        p = c.start;
        BufReadFormID(c.buf, p);
        const size_t afterID = p;
        p = c.start;
        const wstring w = BufReadWString(c.buf, p);
        EXPECT_TRUE(afterInt == 0 || c.buf.size() - c.start >= 4);
        EXPECT_TRUE(afterID == 0 || c.buf.size() - c.start >= 3);
        if (p == 0) {
            EXPECT_EQ(w, wstring{});
        }
    }
    // The loop looks at the string only when the position came back as 0, so this case pins down
    // both results unconditionally.
    size_t p = 0;
    EXPECT_EQ(BufReadWString(Bytes{4, 0, 'a', 'b'}, p), wstring{});
    EXPECT_EQ(p, 0u);
}

TEST(BufReaders, VariableSizeIntegers)
{
    struct Case
    {
        Bytes buf;
        uint32_t value;
        size_t pos;
    };
    // The low two bits of the first byte give the width and the rest is the value, low byte first:
    // {0x01, 0x10} is 0x1001, and shifted right by 2 that is 0x400. Failures also yield 0, so only
    // the position tells them from a stored zero.
    const Case cases[] = {
        {{0x28}, 10, 1},                          // one byte: 40 >> 2
        {{0x01, 0x10}, 0x1000 >> 2, 2},           // two bytes, low bits 01
        {{0x02, 0, 0, 0x01}, 0x01000000 >> 2, 4}, // four bytes
        {{0x03, 0, 0, 0}, 0, 0},                  // pattern 3 is invalid
        {{0x01}, 0, 0},                           // announces two, has one
        {{0x02, 0, 0}, 0, 0},
        {{}, 0, 0},
    };
    for (const Case &c : cases) {
        size_t pos = 0;
        EXPECT_EQ(BufReadVarInt(c.buf, pos), c.value);
        EXPECT_EQ(pos, c.pos);
    }
}

TEST(MiscStats, RowsOutcomesAndValueOffsets)
{
    const Bytes two =
        cat({u32(2), statRecord("Days Passed", 0, 12), statRecord("Odd", 6, 0xFFFFFFFFu)});
    std::vector<TMiscStat> rows;
    ASSERT_EQ(ParseMiscStats(two, rows), TParseOutcome::Ok);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Name.Data(), "Days Passed");
    // Count, name length, name and category come before the value, which puts it at offset 18.
    EXPECT_EQ(rows[0].ValueOffset, 4u + 2 + 11 + 1);
    EXPECT_EQ(rows[1].Category, 6);
    EXPECT_EQ(rows[1].Value, 0xFFFFFFFFu);

    struct Case
    {
        const char *what;
        Bytes payload;
        TParseOutcome outcome;
        size_t rows;
    };
    // Records complete before a cut are kept as rows. A count of -1 is treated like 0, so the
    // record after it is left over, and a payload too short for its count is Ok with no rows.
    const Case cases[] = {
        {"count larger than the records",
         cat({u32(3), statRecord("A", 1, 1), statRecord("B", 2, 2)}), TParseOutcome::NotEnough, 2},
        {"cut inside a value", Bytes(two.begin(), two.end() - 1), TParseOutcome::NotEnough, 1},
        {"bytes left over", cat({two, Bytes{0}}), TParseOutcome::NotAllParsed, 2},
        {"count 0 alone", u32(0), TParseOutcome::Ok, 0},
        {"count 0 with more bytes", cat({u32(0), Bytes{1, 2}}), TParseOutcome::NotAllParsed, 0},
        {"negative count", cat({u32(0xFFFFFFFFu), statRecord("A", 1, 1)}),
         TParseOutcome::NotAllParsed, 0},
        {"shorter than the count", Bytes{1, 0}, TParseOutcome::Ok, 0},
        {"empty", Bytes{}, TParseOutcome::Ok, 0},
        {"two billion claimed", cat({u32(0x7FFFFFFF), statRecord("A", 1, 1)}),
         TParseOutcome::NotEnough, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new vector for each case, because capacity kept from an earlier parse would spoil the
        // check below. That check keeps the parser from reserving what the count claims: two
        // billion rows are announced in a payload of 12 bytes.
        std::vector<TMiscStat> fresh;
        EXPECT_EQ(ParseMiscStats(c.payload, fresh), c.outcome);
        EXPECT_EQ(fresh.size(), c.rows);
        EXPECT_LE(fresh.capacity(), c.payload.size());
    }
}

// One 7-byte record: a 3-byte form ID and the float's bit pattern. The memcpy matters, since
// converting 0.5f to an integer would store 0.
Bytes variable(uint8_t a, uint8_t b, uint8_t c, float value)
{
    Bytes v = {a, b, c};
    uint32_t u;
    std::memcpy(&u, &value, 4);
    return cat({v, u32(u)});
}

TEST(GlobalVariables, RowsAndOutcomes)
{
    const Bytes two = cat({Bytes{2 << 2}, variable(0, 0x0A, 1, 0.5f), variable(0, 0x0A, 2, 3)});
    std::vector<TGlobalVariable> rows;
    ASSERT_EQ(ParseGlobalVariables(two, rows), TParseOutcome::Ok);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].FormID, (TFormID{0, 0x0A, 2}));
    EXPECT_EQ(rows[1].ValueOffset, 1u + 7 + 3);
    EXPECT_EQ(rows[0].Value, 0.5f);

    struct Case
    {
        const char *what;
        Bytes payload;
        TParseOutcome outcome;
        size_t rows;
    };
    // 0x05, 0x00 is a two-byte count of 5 >> 2 = 1. The count 0x07 has the invalid low bits 3 and
    // gives Ok with no rows, although bytes follow it.
    const Case cases[] = {
        {"two-byte count", cat({Bytes{0x05, 0x00}, variable(1, 2, 3, 1)}), TParseOutcome::Ok, 1},
        {"cut inside a value", Bytes(two.begin(), two.end() - 2), TParseOutcome::NotEnough, 1},
        // The form ID read fails with two bytes left; the first bytes of the payload must not
        // then be taken for a value.
        {"cut inside a form ID", cat({Bytes{3 << 2}, variable(0, 1, 2, 1), Bytes{9, 9}}),
         TParseOutcome::NotEnough, 1},
        {"left over", cat({two, Bytes{7}}), TParseOutcome::NotAllParsed, 2},
        {"invalid count pattern", cat({Bytes{0x07}, variable(1, 2, 3, 1)}), TParseOutcome::Ok, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The vector still holds the rows of the previous parse, so the size check also shows that
        // a parse replaces them.
        EXPECT_EQ(ParseGlobalVariables(c.payload, rows), c.outcome);
        EXPECT_EQ(rows.size(), c.rows);
    }
}

TEST(MiscStatValueText, OnlySigned32BitDecimalsAreValues)
{
    struct Case
    {
        const char *text;
        std::optional<int32_t> value;
    };
    const Case cases[] = {
        {" 12 ", 12},
        {"\t-3\r\n", -3},
        {"-1", -1},
        {"+7", 7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt}, // entered as -2147483648
        {"4294967295", std::nullopt},
        {"3.5", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"+-5", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseMiscStatValue(c.text), c.value);
    }
}

// Copies the bytes because a value's offset need not be a multiple of 4. The caller must make sure
// that 4 bytes exist at the offset.
uint32_t u32At(const TBytes &b, size_t offset)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

TEST(PayloadValueWrites, StatisticTextStoresTwosComplementOrNothing)
{
    const Bytes payload =
        cat({u32(2), statRecord("Days Passed", 0, 5), statRecord("Locks Picked", 2, 9)});
    std::vector<TMiscStat> rows;
    ASSERT_EQ(ParseMiscStats(payload, rows), TParseOutcome::Ok);
    // The first record ends at 22; a 2-byte length, 12 characters and the category put this value
    // at 37.
    const size_t at = rows[1].ValueOffset;

    struct Case
    {
        const char *text;
        TValueWrite outcome;
        uint32_t stored;
    };
    const Case cases[] = {
        {"-1", TValueWrite::Written, 0xFFFFFFFFu},
        {" 12 ", TValueWrite::Written, 12},
        {"-2147483648", TValueWrite::Written, 0x80000000u},
        {"3.5", TValueWrite::Refused, 9},
        {"abc", TValueWrite::Refused, 9},
        {"", TValueWrite::Refused, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TBytes data(payload);
        TPayloadBinding binding(data);
        EXPECT_EQ(WriteMiscStatValue(data, binding, at, c.text), c.outcome);
        EXPECT_EQ(u32At(data, at), c.stored);
        // Only the value's 4 bytes may change.
        Bytes expected = payload;
        std::memcpy(expected.data() + at, &c.stored, 4);
        EXPECT_EQ(data.toVector(), expected);
    }
}

TEST(PayloadValueWrites, GlobalVariableIsRoundedToSinglePrecision)
{
    const Bytes payload = cat({Bytes{1 << 2}, variable(0, 0x0A, 1, 2.5f)});
    struct Case
    {
        const char *what;
        double value;
        TValueWrite outcome;
        float stored;
    };
    // A double is stored as the nearest float, but one past FLT_MAX, about 3.4e38, is refused and
    // the old 2.5 stays.
    const Case cases[] = {
        {"0.1", 0.1, TValueWrite::Written, 0.1f},
        {"-1e-3", -1e-3, TValueWrite::Written, -1e-3f},
        {"largest float", double(FLT_MAX), TValueWrite::Written, FLT_MAX},
        {"beyond the float range", 1e39, TValueWrite::Refused, 2.5f},
        {"beyond, negative", -1e39, TValueWrite::Refused, 2.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TBytes data(payload);
        TPayloadBinding binding(data);
        // Offset 4 is the value of the only row: one count byte and three of form ID come before
        // it.
        EXPECT_EQ(WriteGlobalVariableValue(data, binding, 4, c.value), c.outcome);
        float stored = 0;
        std::memcpy(&stored, data.data() + 4, 4);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(data.size(), payload.size());
    }
}

TEST(PayloadValueWrites, NeverOutsideThePayload)
{
    const Bytes payload = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case
    {
        size_t offset;
        TValueWrite outcome;
    };
    // With 9 bytes the last usable offset is 5. SIZE_MAX - 1 plus 4 wraps to 2, which would pass a
    // plain comparison of the sum with the size.
    const Case cases[] = {
        {5, TValueWrite::Written}, // the last 4 bytes
        {6, TValueWrite::OutOfRange},
        {9, TValueWrite::OutOfRange},
        {10, TValueWrite::OutOfRange},
        {SIZE_MAX - 1, TValueWrite::OutOfRange}, // offset + 4 wraps round
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        TBytes data(payload);
        TPayloadBinding binding(data);
        EXPECT_EQ(binding.write32(data, c.offset, 0xA0B0C0D0u), c.outcome);
        Bytes expected = payload;
        if (c.outcome == TValueWrite::Written) {
            const uint32_t written = 0xA0B0C0D0u;
            std::memcpy(expected.data() + c.offset, &written, 4);
        }
        EXPECT_EQ(data.toVector(), expected);
    }
    TBytes empty;
    TPayloadBinding emptyBinding(empty);
    // A binding made from empty bytes still matches them, so the answer is OutOfRange and not
    // Stale.
    EXPECT_EQ(emptyBinding.write32(empty, 0, 1), TValueWrite::OutOfRange);
    EXPECT_TRUE(empty.empty());
}

TEST(PayloadValueWrites, OnlyTheBytesTheOffsetsWereReadFrom)
{
    const Bytes payload = cat({u32(1), statRecord("A", 0, 5)});
    const size_t at = payload.size() - 4;

    struct Case
    {
        const char *what;
        void (*change)(TBytes &data);
    };
    // Address, size and content each matter: the first case keeps the content but moves it, and
    // the flipped byte keeps address and size but turns the record count from 1 to 0.
    const Case cases[] = {
        {"replaced by equal bytes elsewhere", [](TBytes &data) { data = TBytes(data.toVector()); }},
        {"grown in place", [](TBytes &data) { data.edit().push_back(0); }},
        {"shrunk", [](TBytes &data) { data.edit().pop_back(); }},
        {"a byte changed in place", [](TBytes &data) { data.edit()[0] ^= 1; }},
        {"emptied", [](TBytes &data) { data.clear(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TBytes data(payload);
        data.edit(); // storage of its own, so that in-place changes keep the address
        TPayloadBinding binding(data);
        c.change(data);
        const Bytes before = data.toVector();
        EXPECT_FALSE(binding.isBoundTo(data));
        // Staleness is decided before the range: after the shrink the offset no longer has 4
        // bytes, yet the result is Stale.
        EXPECT_EQ(WriteMiscStatValue(data, binding, at, "7"), TValueWrite::Stale);
        EXPECT_EQ(data.toVector(), before);
    }

    TBytes data(payload);
    // A default-made binding matches no payload, even where the offset itself would fit.
    TPayloadBinding unbound;
    EXPECT_EQ(unbound.write32(data, at, 1), TValueWrite::Stale);
}

TEST(PayloadValueWrites, BindingFollowsItsOwnCopyOnWrite)
{
    // A freshly loaded entry views the file's buffer; its first write moves it.
    auto file = std::make_shared<Bytes>(cat({Bytes{9, 9}, u32(1), statRecord("A", 0, 5)}));
    TBytes data = TBytes::view(file, file->data() + 2, file->size() - 2);
    TBytes snapshot = data; // someone else's copy must keep the old bytes
    TPayloadBinding binding(data);
    const size_t at = data.size() - 4;

    ASSERT_EQ(WriteMiscStatValue(data, binding, at, "6"), TValueWrite::Written);
    EXPECT_NE(data.data(), snapshot.data());
    // Succeeds only if the binding took over the new address and the new bytes from the first
    // write; otherwise its own change would make it Stale.
    ASSERT_EQ(WriteMiscStatValue(data, binding, at, "7"), TValueWrite::Written);
    EXPECT_EQ(u32At(data, at), 7u);
    EXPECT_EQ(u32At(snapshot, at), 5u);
    // The shared buffer has two bytes before the view, but both end together, so the value is
    // again the last 4 bytes.
    EXPECT_EQ(u32At(TBytes(*file), file->size() - 4), 5u);
    // The copy still holds the bytes the binding was made from, but at another address.
    EXPECT_FALSE(binding.isBoundTo(snapshot));
}

} // namespace
} // namespace quillmark
