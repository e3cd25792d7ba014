#pragma once

// Readers for the two payloads of global data table 1 that the program lists: the misc
// statistics (entry 0) and the global variables (entry 3). Every read is bounds-checked: a
// reader that finds too few bytes returns 0 (an empty wstring) and sets the position to 0,
// so a caller detects a failure by a position of 0 after the read.

#include "model/save/fosfile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The positions in global data table 1 of the two entries the program reads as lists.
constexpr size_t kMiscStatsEntry = 0;
constexpr size_t kGlobalVariablesEntry = 3;

using TBuffer = std::span<const uint8_t>;

int32_t BufReadInt32(TBuffer buf, size_t &pos);
uint8_t BufReadByte(TBuffer buf, size_t &pos);
uint32_t BufReadUInt32(TBuffer buf, size_t &pos);
float BufReadSingle(TBuffer buf, size_t &pos);
TFormID BufReadFormID(TBuffer buf, size_t &pos);
wstring BufReadWString(TBuffer buf, size_t &pos);
uint32_t BufReadVarInt(TBuffer buf, size_t &pos);

enum class TParseOutcome {
    Ok,           // every byte belongs to a record
    NotEnough,    // "Input buffer size in not enough!": the rows that fit were read
    NotAllParsed, // "Not all data are parsed": bytes left over after the last record
};
constexpr char kMsgNotEnough[] = "Input buffer size in not enough!";
constexpr char kMsgNotAllParsed[] = "Not all data are parsed";

struct TMiscStat
{
    wstring Name;
    uint8_t Category = 0;
    size_t ValueOffset = 0; // offset of the 4-byte value inside the payload
    uint32_t Value = 0;
};

struct TGlobalVariable
{
    TFormID FormID{};
    size_t ValueOffset = 0; // offset of the 4-byte float inside the payload
    float Value = 0;
};

// Empty payloads, counts of 0 or less and payloads shorter than the count field give no rows
// and Ok.
TParseOutcome ParseMiscStats(TBuffer payload, std::vector<TMiscStat> &rows);
TParseOutcome ParseGlobalVariables(TBuffer payload, std::vector<TGlobalVariable> &rows);

// A statistic's value as typed: surrounding blanks ignored, an optional sign and decimal
// digits within the signed 32-bit range ("3.5", "abc" and "2147483648" give none). Values
// above 2147483647 are typed as their negative equivalents.
std::optional<int32_t> ParseMiscStatValue(std::string_view text);

enum class TValueWrite {
    Written,
    Refused,    // not a value the field can hold; nothing written
    Stale,      // not the bytes the offsets were read from; nothing written
    OutOfRange, // the 4 bytes at the offset do not lie inside the payload; nothing written
};

// The payload a list's value offsets were read from. An offset means something only in those
// very bytes: an entry whose data was replaced since (an import, a structure edit that put
// another entry at its position, the hex editor's bytes written back) may be laid out
// differently, even at the same size. Neither the address nor the size can tell on their own:
// a freed array's address is soon handed to the next array of the same size. So the binding
// also keeps a copy of the bytes and accepts an array only when its address, its size and
// every byte are as the binding last saw them (when it was made, or after its own last write);
// equal bytes at the same address have the same layout, so no write lands in another field.
// A copy of a few kilobytes per list is cheap next to a write into the wrong record.
class TPayloadBinding
{
public:
    TPayloadBinding() = default; // bound to nothing: every write is Stale
    explicit TPayloadBinding(const TBytes &data);

    bool isBoundTo(const TBytes &data) const;

    // Writes `bits` as 4 little-endian bytes at `offset` of `data` when `data` is the bound
    // payload and the 4 bytes lie inside it. The first write may move the bytes into storage
    // of their own (copy on write); the binding follows them.
    TValueWrite write32(TBytes &data, size_t offset, uint32_t bits);

private:
    bool m_bound = false;
    const uint8_t *m_address = nullptr;
    std::vector<uint8_t> m_bytes;
};

// Stores the statistic value typed as `text` (ParseMiscStatValue) in two's complement at
// `valueOffset` of `data`; -1 stores 0xFFFFFFFF.
TValueWrite WriteMiscStatValue(TBytes &data, TPayloadBinding &binding, size_t valueOffset,
                               std::string_view text);
// Stores `value` rounded to single precision at `valueOffset` of `data`. A finite value beyond
// the range of a 4-byte float is Refused.
TValueWrite WriteGlobalVariableValue(TBytes &data, TPayloadBinding &binding, size_t valueOffset,
                                     double value);

} // namespace quillmark
