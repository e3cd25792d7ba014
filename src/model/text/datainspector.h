#pragma once

// The bytes at the hex editor's caret read as every common type and as the save's own (a
// RefID, a form ID with its plugin, a wstring, a FILETIME, a vsval), and a typed value turned
// back into the bytes to write there. Little-endian but for the RefID, which the game stores
// big-endian. Texts are UTF-8; a wstring's bytes are in the current code page.

#include "model/save/fosfile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

enum class TInspectKind : uint8_t {
    U8,
    I8,
    U16,
    I16,
    U32,
    I32,
    U64,
    I64,
    F32,
    F64,
    Bool,
    RefID,
    FormID,
    WString,
    FileTime,
    VsVal,
};
constexpr size_t kInspectKinds = 16;

// The kinds in the order the inspector lists them.
const std::array<TInspectKind, kInspectKinds> &InspectKinds();
// "u8", "i8", ..., "RefID", "Form ID", "wstring", "FILETIME", "vsval".
const char *InspectLabel(TInspectKind kind);

// How many bytes at the start of `bytes` the value of `kind` takes; none when they run past
// the end (a wstring's or a vsval's width depends on its first bytes).
std::optional<size_t> InspectWidth(TInspectKind kind, std::span<const uint8_t> bytes);

// A wstring is shown up to this many bytes, then "… (N bytes)".
constexpr size_t kInspectTextBytes = 200;

// The value at the start of `bytes` as the inspector shows it; none when its bytes run past
// the end. Integers start with their decimal value, then their hexadecimal digits ("200
// (0xC8)"); floats are the program's float text; a RefID and a form ID name their plugin
// when `f` is given ("00 01 23 = 00000123, Fallout4.esm").
std::optional<std::string> InspectText(TInspectKind kind, std::span<const uint8_t> bytes,
                                       const TFOSFile *f = nullptr);

// The value as an edit box starts with it: what ParseInspectText reads back to the same bytes
// (the decimal value of an integer, "true" or "false", a RefID's three bytes, a form ID's
// digits, the whole text of a wstring, a FILETIME's date); none as for InspectText.
std::optional<std::string> InspectEditText(TInspectKind kind, std::span<const uint8_t> bytes);

// What typed text stands for as the bytes of `kind`, or the message that refuses it.
struct TInspectInput
{
    std::optional<std::vector<uint8_t>> bytes;
    std::string error;
};
// Integers: decimal, optionally signed, or hexadecimal after 0x, within the kind's range;
// bool: true, false, 1 or 0; floats: the float text (NAN, INF, -INF too, either decimal
// separator); RefID: its three bytes in hex ("00 01 23" or "000123"); form ID: eight hex
// digits; wstring: the text, refused when a character is not in the current code page;
// FILETIME: "YYYY-MM-DD HH:MM:SS" (UTC); vsval: 0 to 1073741823, written in the fewest bytes.
TInspectInput ParseInspectText(TInspectKind kind, std::string_view text);

} // namespace quillmark
