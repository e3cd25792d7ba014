#pragma once

// The names the format's numbers carry and the converters between model values and text.
// Texts are 8-bit (bytes of the current code page, see codepage.h, as the game writes them)
// unless a function says UTF-8.

#include "model/save/fosfile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The one way a change form's type is shown to people: its record code ("FACT", "NPC_"), or
// "type 52" for a number that has none. The type is the stored byte's low six bits; the top
// two (the widths of the form's lengths) never change the name.
std::string ChangeFormTypeName(uint8_t type);
// The type as a number, where one is shown beside or instead of the name: Type & 63.
unsigned ChangeFormTypeNumber(uint8_t type);
std::string GlobalDataTypeName(uint32_t type);
std::string StatCategoryName(uint8_t category);
extern const std::array<const char *, 32> kChangeFlagLabels;

// d characters "0"/"1", most significant first; bits at or above d are ignored.
std::string IntToBin(int d, int64_t value);
// Only the first 32 characters count; "1" adds one after doubling, anything else is 0.
int64_t BinToInt(const std::string &text);

std::string MagicToStr(const std::array<uint8_t, 12> &magic);
std::array<uint8_t, 12> StrToMagic(const std::string &text);
std::string WStringToStr(const wstring &w);
// Texts longer than 65535 bytes are cut to that length so the wstring invariant holds.
wstring StrToWString(const std::string &text);

std::string FormIDToStr(const TFormID &id); // "0A 1B 2C"
std::string FormIDToHex(const TFormID &id); // "0A1B2C"
std::string UInt32ToHex(uint32_t value);    // "0001A2B3": eight upper-case digits
// The three bytes of a form ID typed as "12 34 56" (blanks around it ignored; characters 3
// and 6 are not looked at); 00 00 00 when the text is shorter than 8 characters or not hex.
TFormID TextToFormID(std::string_view text);

// FILETIME's 8 bytes (low word first) as its count of 100 ns ticks since 1601-01-01 UTC.
uint64_t FileTimeTicks(const std::array<uint8_t, 8> &fileTime);

// FILETIME (100 ns since 1601-01-01 UTC, low word first) in local time as the C library's
// locale date and time ("%x %X"; the date alone at midnight). Empty when out of range.
std::string FileTimeToStr(const std::array<uint8_t, 8> &fileTime);

// Bytes of the current code page to UTF-8, for terminals and the window. A byte the page
// leaves unassigned (0x81 on Windows-1252, say) becomes U+0081 etc., so no byte is lost.
std::string AnsiToUtf8(const std::string &ansi);
// The inverse of AnsiToUtf8: every code point it produces gives its byte back (U+0000 gives
// NUL). Any other code point is one '?', and so is every malformed sequence: a stray
// continuation byte, a byte that cannot start a sequence, an overlong form, a surrogate, a
// value past U+10FFFF, or a lead byte whose continuation bytes stop early (the byte that
// stopped it is then read as the start of the next sequence).
std::string Utf8ToAnsi(const std::string &utf8);

// The same conversion for texts that are stored: a character without a byte of its own is
// refused instead of turned into '?'. `bytes` is the whole text only when `refused` is empty;
// otherwise it holds the bytes before the first refused character, which `refused` names
// (U+FFFD for a malformed sequence, which has no character to name).
struct TAnsiText
{
    std::string bytes;
    std::optional<char32_t> refused;
};
TAnsiText Utf8ToAnsiStrict(const std::string &utf8);
// The message for a character the code page cannot hold, as every part of the program words
// it: "Character "Ж" (U+0416) cannot be stored in the save's 8-bit text (Windows-1252)."
std::string RefusedCharacterText(char32_t refused);
// `cp` appended to `out` as UTF-8.
void AppendUtf8(std::string &out, char32_t cp);

// "General format, 15 significant digits": plain notation for decimal exponents -5 to 14,
// otherwise a mantissa and "E" with the exponent unpadded ("1.5E-7", "1E20"); "NAN", "INF",
// "-INF"; zero of either sign is "0". A float widens exactly, so 0.1f gives
// 0.100000001490116. `decimalSeparator` replaces the point.
std::string FloatToText(double value, char decimalSeparator = '.');

// RGB triples, width x height, row 0 at the top; false (and empty) when the byte count is
// not width x height x 4.
bool ScreenshotToRGB(uint32_t width, uint32_t height, const TBytes &bytes,
                     std::vector<uint8_t> &rgb);

// "Save No: " ... "Date: ": the six summary lines.
std::array<std::string, 6> SummaryLines(const THeaderF &header);

} // namespace quillmark
