/*
 * Decodes two payloads, a list of named statistics and a list of global variables, into rows, and
 * writes single 4-byte values back into the payload's bytes. The readers share a position that
 * moves past each field and drops to 0 when the bytes run out, and the parsers test it to know
 * when to stop. Each row keeps the offset of its value. That offset later goes to a write
 * function, which turns the new value into 32 bits and hands them to a TPayloadBinding. The
 * binding has to be made from the same bytes that were parsed, or its check means nothing.
 */
#include "model/save/payloads.h"

#include "model/save/bytereader.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace quillmark {

namespace {

// Reads a T at pos; on too few bytes returns a zero T and sets pos to 0.
template <class T> T bufRead(TBuffer buf, size_t &pos)
{
    TByteReader r(buf);
    T value{};
    if (!r.seek(pos) || !r.readLE(value)) {
        pos = 0;
        return T{};
    }
    pos = r.pos();
    return value;
}

} // namespace

int32_t BufReadInt32(TBuffer buf, size_t &pos)
{
    return bufRead<int32_t>(buf, pos);
}

uint8_t BufReadByte(TBuffer buf, size_t &pos)
{
    return bufRead<uint8_t>(buf, pos);
}

uint32_t BufReadUInt32(TBuffer buf, size_t &pos)
{
    return bufRead<uint32_t>(buf, pos);
}

float BufReadSingle(TBuffer buf, size_t &pos)
{
    return bufRead<float>(buf, pos);
}

TFormID BufReadFormID(TBuffer buf, size_t &pos)
{
    return bufRead<TFormID>(buf, pos);
}

// A 16-bit length comes before that many bytes of text. The position moves on only when both fit,
// so a length that runs past the end fails the whole read.
wstring BufReadWString(TBuffer buf, size_t &pos)
{
    TByteReader r(buf);
    uint16_t len = 0;
    size_t offset = 0;
    if (!r.seek(pos) || !r.readLE(len) || !r.take(len, offset)) {
        pos = 0;
        return {};
    }
    pos = r.pos();
    return wstring(std::string_view(reinterpret_cast<const char *>(r.at(offset)), len));
}

// The low two bits of the first byte choose the width: 0 for one byte, 1 for two, 2 for four. The
// other bits are the value. The byte 0x14 gives 0x14 >> 2 = 5; the bytes 05 01 read as 0x0105, and
// 0x0105 >> 2 = 65.
uint32_t BufReadVarInt(TBuffer buf, size_t &pos)
{
    TByteReader r(buf);
    uint8_t first = 0;
    if (!r.seek(pos) || !r.readLE(first)) {
        pos = 0;
        return 0;
    }
    // The first byte also holds bits of the value, so the integer is read again from its start at
    // full width.
    r.seek(pos);
    uint32_t raw = 0;
    bool ok = false;
    switch (first & 3u) {
    case 0: {
        uint8_t v = 0;
        ok = r.readLE(v);
        raw = v;
        break;
    }
    case 1: {
        uint16_t v = 0;
        ok = r.readLE(v);
        raw = v;
        break;
    }
    case 2:
        ok = r.readLE(raw);
        break;
    default:
        break; // pattern 3 is invalid
    }
    if (!ok) {
        pos = 0;
        return 0;
    }
    pos = r.pos();
    return raw >> 2;
}

TParseOutcome ParseMiscStats(TBuffer payload, std::vector<TMiscStat> &rows)
{
    rows.clear();
    if (payload.empty())
        return TParseOutcome::Ok;
    size_t pos = 0;
    const int32_t count = BufReadInt32(payload, pos);
    if (pos > 0 && count >= 1) {
        // name length, category and value: at least 7 bytes a statistic
        rows.reserve(std::min<size_t>(static_cast<size_t>(count), payload.size() / 7));
        for (int32_t i = 0; i < count; ++i) {
            TMiscStat s;
            s.Name = BufReadWString(payload, pos);
            // After a failed read the position is 0, and another read from there could succeed on
            // the payload's first bytes and hide the failure. So the later reads are skipped.
            if (pos > 0)
                s.Category = BufReadByte(payload, pos);
            s.ValueOffset = pos;
            if (pos > 0)
                s.Value = BufReadUInt32(payload, pos);
            if (pos == 0)
                return TParseOutcome::NotEnough;
            rows.push_back(std::move(s));
        }
    }
    // A position of 0 here means the count itself did not fit, since failures inside the loop have
    // already returned.
    if (pos > 0 && pos != payload.size())
        return TParseOutcome::NotAllParsed;
    return TParseOutcome::Ok;
}

TParseOutcome ParseGlobalVariables(TBuffer payload, std::vector<TGlobalVariable> &rows)
{
    rows.clear();
    if (payload.empty())
        return TParseOutcome::Ok;
    size_t pos = 0;
    const uint32_t count = BufReadVarInt(payload, pos);
    if (pos > 0 && count >= 1) {
        // The payload's size caps the reservation, so a damaged count cannot ask for a huge block:
        // a count of 1000000 in 700 bytes reserves 100 rows.
        rows.reserve(std::min<size_t>(count, payload.size() / 7));
        for (uint32_t i = 0; i < count; ++i) {
            TGlobalVariable v;
            v.FormID = BufReadFormID(payload, pos);
            // A failed form ID read leaves pos at 0; reading the value from there would
            // take the payload's first bytes for a variable.
            if (pos == 0)
                return TParseOutcome::NotEnough;
            v.ValueOffset = pos;
            v.Value = BufReadSingle(payload, pos);
            if (pos == 0)
                return TParseOutcome::NotEnough;
            rows.push_back(v);
        }
    }
    if (pos > 0 && pos != payload.size())
        return TParseOutcome::NotAllParsed;
    return TParseOutcome::Ok;
}

std::optional<int32_t> ParseMiscStatValue(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // from_chars takes a minus but no plus; a plus must not let a second sign through.
    if (text.size() > 1 && text.front() == '+' && text[1] >= '0' && text[1] <= '9')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    int32_t value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    // from_chars stops at the first character it cannot use: "3.5" reads as 3 and stops at the
    // point. Only a stop at the very end accepts the text.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

TPayloadBinding::TPayloadBinding(const TBytes &data)
    : m_bound(true), m_address(data.data()), m_bytes(data.begin(), data.end())
{}

bool TPayloadBinding::isBoundTo(const TBytes &data) const
{
    // The sizes must match before std::equal runs, because it reads as many bytes from data as
    // m_bytes holds.
    return m_bound && data.data() == m_address && data.size() == m_bytes.size() &&
           std::equal(m_bytes.begin(), m_bytes.end(), data.begin());
}

TValueWrite TPayloadBinding::write32(TBytes &data, size_t offset, uint32_t bits)
{
    if (!isBoundTo(data))
        return TValueWrite::Stale;
    // Testing the offset first keeps the subtraction from wrapping, and offset + 4 is never
    // formed, which could overflow. With 10 bytes, offset 6 passes and offset 7 leaves 3 and
    // fails.
    if (offset > data.size() || data.size() - offset < 4)
        return TValueWrite::OutOfRange;
    // Copying is little-endian: bytereader.h refuses to build on any other machine.
    std::memcpy(data.edit().data() + offset, &bits, 4);
    // The copy and the address must follow the write, or the next write through this binding would
    // be Stale.
    std::memcpy(m_bytes.data() + offset, &bits, 4);
    m_address = data.data();
    return TValueWrite::Written;
}

TValueWrite WriteMiscStatValue(TBytes &data, TPayloadBinding &binding, size_t valueOffset,
                               std::string_view text)
{
    const std::optional<int32_t> value = ParseMiscStatValue(text);
    if (!value)
        return TValueWrite::Refused;
    return binding.write32(data, valueOffset, static_cast<uint32_t>(*value));
}

// NaN and the infinities skip the range test, as a float can hold them. 1e39 is refused.
TValueWrite WriteGlobalVariableValue(TBytes &data, TPayloadBinding &binding, size_t valueOffset,
                                     double value)
{
    // Converting a finite double beyond the float range is undefined, not infinity.
    if (std::isfinite(value) && std::fabs(value) > double(FLT_MAX))
        return TValueWrite::Refused;
    const float single = static_cast<float>(value);
    uint32_t bits = 0;
    std::memcpy(&bits, &single, 4);
    return binding.write32(data, valueOffset, bits);
}

} // namespace quillmark
