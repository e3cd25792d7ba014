#pragma once

// Readers for the two payloads of global data table 1 that the program lists: the misc
// statistics (entry 0) and the global variables (entry 3). Every read is bounds-checked: a
// reader that finds too few bytes returns 0 (an empty wstring) and sets the position to 0,
// so a caller detects a failure by a position of 0 after the read.

#include "model/fosfile.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmark {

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

} // namespace quillmark
