/*
 * Reads the bytes at a position as one of several kinds of value, shows them as text, and turns
 * typed text back into bytes. InspectText and InspectEditText both start with InspectWidth, which
 * decides whether enough bytes are there, so the code after it can index them freely. InspectText
 * adds explanations such as hex or the owner, while InspectEditText gives the plain form that
 * ParseInspectText accepts. ParseInspectText returns either the bytes to store or a message saying
 * why the text was refused. Numbers are little-endian except RefIDs, which are stored most
 * significant byte first.
 */
#include "model/text/datainspector.h"

#include "model/save/refid.h"
#include "model/text/codepage.h"
#include "model/text/vocabulary.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace quillmark {

namespace {

struct TKindInfo
{
    const char *label;
    size_t width; // 0: depends on the bytes
};

// Info indexes this table by the enumerator's number, so the entries must follow the order of
// TInspectKind. A misplaced entry would give a kind another one's label and width.
constexpr TKindInfo kKinds[kInspectKinds] = {
    {"u8", 1},      {"i8", 1},      {"u16", 2},      {"i16", 2},   {"u32", 4},  {"i32", 4},
    {"u64", 8},     {"i64", 8},     {"f32", 4},      {"f64", 8},   {"bool", 1}, {"RefID", 3},
    {"Form ID", 4}, {"wstring", 0}, {"FILETIME", 8}, {"vsval", 0},
};

const TKindInfo &Info(TInspectKind kind)
{
    return kKinds[size_t(kind)];
}

uint64_t LittleEndian(std::span<const uint8_t> bytes, size_t width)
{
    // Starts at the last byte so that it ends up on top: 34 12 with width 2 gives 0x1234. The
    // caller must supply at least width bytes and a width of at most 8, beyond which the upper
    // bytes would be shifted out.
    uint64_t value = 0;
    for (size_t i = width; i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

std::vector<uint8_t> ToLittleEndian(uint64_t value, size_t width)
{
    std::vector<uint8_t> bytes(width);
    // Bytes above width are dropped without notice, so range checks belong before the call.
    for (size_t i = 0; i < width; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
    return bytes;
}

std::string Hex(uint64_t value, size_t digits)
{
    // Callers ask for at most 16 digits, all that a 64-bit value can need, so the buffer has room
    // to spare.
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", int(digits), static_cast<unsigned long long>(value));
    return text;
}

int64_t Signed(uint64_t value, size_t width)
{
    if (width == 8)
        return int64_t(value);
    // Flipping the sign bit and subtracting it again extends the sign. For one byte, 0xFF becomes
    // 0x7F and then -1, while 0x7F becomes 0xFF and then 127 again.
    const uint64_t sign = uint64_t(1) << (8 * width - 1);
    return int64_t((value ^ sign) - sign);
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the very end of a year.
    y -= m <= 2;
    // Division truncates toward zero; the adjustment makes it round down for negative years, which
    // keeps the year within the era in 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 the era is 4, the year in it 369 and the day of the year 306, so doe is
    // 135080 and the result is 584388 + 135080 - 719468 = 0.
    return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = unsigned(z - era * 146097);
    // The leap days are taken out before dividing by 365. On the last day of an era, 146096 - 100
    // + 4 - 1 = 145999, which gives year 399; the bare division would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year; the last line adds that year back.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// FILETIME counts 100 ns ticks from 1601-01-01, 134774 days before 1970-01-01.
constexpr int64_t kFileTimeEpochDays = -134774;
constexpr uint64_t kTicksPerSecond = 10'000'000;

std::string FileTimeText(uint64_t ticks)
{
    const uint64_t seconds = ticks / kTicksPerSecond;
    const int64_t days = int64_t(seconds / 86400) + kFileTimeEpochDays;
    const uint64_t inDay = seconds % 86400;
    int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u:%02u", static_cast<long long>(y),
                  m, d, unsigned(inDay / 3600), unsigned(inDay / 60 % 60), unsigned(inDay % 60));
    // The game's times carry fractions of a second; shown, they are kept through an edit.
    std::string result = text;
    // One tick is the seventh decimal place, so the fraction is padded with zeros on the left: a
    // single tick shows as .0000001. A whole second gets no fraction at all.
    if (const uint64_t fraction = ticks % kTicksPerSecond; fraction != 0) {
        std::snprintf(text, sizeof text, ".%07llu", static_cast<unsigned long long>(fraction));
        result += text;
    }
    return result;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string RefIDBytesText(std::span<const uint8_t> b)
{
    return Hex(b[0], 2) + " " + Hex(b[1], 2) + " " + Hex(b[2], 2);
}

// "'TEXT' WHY". Built by appending: GCC 12 at -O3 warns wrongly of overlapping copies in a
// chain of string additions.
std::string Refusal(std::string_view text, std::string_view why)
{
    std::string message = "'";
    message.append(text);
    message.append("' ");
    message.append(why);
    return message;
}

std::string IntegerRefusal(std::string_view text)
{
    return Refusal(text, "is not a valid integer value");
}

// A decimal number, optionally signed, or hexadecimal after 0x; none for anything else or
// beyond 64 bits.
std::optional<std::pair<bool, uint64_t>> ParseInteger(std::string_view s)
{
    // Sign and magnitude are returned apart, because the range depends on the kind and is checked
    // by the caller. This way both the lowest i64 and the highest u64 get through, and "-0x10"
    // gives true and 16.
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is too short for this branch; it is read as decimal, stops at the x and is
    // refused below.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    // Requiring the end to be reached refuses trailing characters, as in "12a". A second sign
    // fails too, since from_chars takes none for an unsigned type.
    if (s.empty() || error != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return std::pair{negative, value};
}

std::optional<std::vector<uint8_t>> HexBytes(std::string_view s, size_t count)
{
    // Blanks are dropped wherever they stand, so "00 01 4C" and "00014C" are the same input.
    std::string digits;
    for (const char c : s)
        if (c != ' ')
            digits += c;
    if (digits.size() != count * 2)
        return std::nullopt;
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        const auto [end, error] =
            std::from_chars(digits.data() + 2 * i, digits.data() + 2 * i + 2, bytes[i], 16);
        // Without the check on the end, a pair such as "1G" would pass as 1.
        if (error != std::errc() || end != digits.data() + 2 * i + 2)
            return std::nullopt;
    }
    return bytes;
}

std::optional<double> ParseFloat(std::string_view s)
{
    std::string text(s);
    // Either decimal sign may be typed, and upper case lets the comparisons below ignore letter
    // case.
    for (char &c : text)
        if (c == ',')
            c = '.';
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (text == "NAN")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == "INF" || text == "+INF")
        return std::numeric_limits<double>::infinity();
    if (text == "-INF")
        return -std::numeric_limits<double>::infinity();
    // This keeps out notations that strtod itself would accept, such as hexadecimal floats or
    // "infinity"; not-a-number and the infinities are covered by the spellings above.
    if (text.empty() || text.find_first_not_of("+-.0123456789E") != std::string::npos)
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

const std::array<TInspectKind, kInspectKinds> &InspectKinds()
{
    // Built once, on the first call. The cast relies on the enumerators running from 0 to
    // kInspectKinds - 1 without gaps.
    static const std::array<TInspectKind, kInspectKinds> kinds = [] {
        std::array<TInspectKind, kInspectKinds> all{};
        for (size_t i = 0; i < kInspectKinds; ++i)
            all[i] = TInspectKind(i);
        return all;
    }();
    return kinds;
}

const char *InspectLabel(TInspectKind kind)
{
    return Info(kind).label;
}

std::optional<size_t> InspectWidth(TInspectKind kind, std::span<const uint8_t> bytes)
{
    size_t width = Info(kind).width;
    if (kind == TInspectKind::WString) {
        if (bytes.size() < 2)
            return std::nullopt;
        // The two-byte length in front of the text counts toward the width, so an empty text is 2
        // bytes wide.
        width = 2 + size_t(LittleEndian(bytes, 2));
    } else if (kind == TInspectKind::VsVal) {
        // The low two bits of the first byte give the size: 0, 1 and 2 stand for 1, 2 and 4 bytes,
        // and 3 is refused. A first byte of 0x41 therefore means two bytes.
        if (bytes.empty() || (bytes[0] & 3) == 3)
            return std::nullopt;
        width = size_t(1) << (bytes[0] & 3);
    }
    // A value that would run past the end of the bytes is not shown at all, rather than shown in
    // part.
    if (width > bytes.size())
        return std::nullopt;
    return width;
}

std::optional<std::string> InspectText(TInspectKind kind, std::span<const uint8_t> bytes,
                                       const TFOSFile *f)
{
    const std::optional<size_t> width = InspectWidth(kind, bytes);
    if (!width)
        return std::nullopt;
    // A wstring can be longer than 8 bytes, which LittleEndian could not hold; its case reads the
    // bytes directly and ignores raw.
    const uint64_t raw = *width <= 8 ? LittleEndian(bytes, *width) : 0;
    switch (kind) {
    case TInspectKind::U8:
    case TInspectKind::U16:
    case TInspectKind::U32:
    case TInspectKind::U64:
        return std::to_string(raw) + " (0x" + Hex(raw, *width * 2) + ")";
    case TInspectKind::I8:
    case TInspectKind::I16:
    case TInspectKind::I32:
    case TInspectKind::I64:
        return std::to_string(Signed(raw, *width)) + " (0x" + Hex(raw, *width * 2) + ")";
    case TInspectKind::F32: {
        float value = 0;
        // Copying the bits reinterprets them as a float without breaking the aliasing rules.
        const auto bits = uint32_t(raw);
        std::memcpy(&value, &bits, sizeof value);
        return FloatToText(double(value));
    }
    case TInspectKind::F64: {
        double value = 0;
        std::memcpy(&value, &raw, sizeof value);
        return FloatToText(value);
    }
    case TInspectKind::Bool:
        // Any nonzero byte counts as true, but a value other than 1 is spelled out so that it
        // stays visible.
        return raw == 0   ? std::string("false")
               : raw == 1 ? std::string("true")
                          : "true (" + std::to_string(raw) + ")";
    case TInspectKind::RefID: {
        // The top two bits of the 24 are the kind and the lower 22 the value: 40 00 14 without a
        // file shows kind 1, value 20.
        const uint32_t refID = uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2];
        std::string text = RefIDBytesText(bytes);
        if (!f)
            return text + ": kind " + std::to_string(refID >> 22) + ", value " +
                   std::to_string(refID & 0x3FFFFF);
        const TResolvedForm form = ResolveRefID(*f, refID);
        // For these two owner kinds no form ID is shown, only a question mark, while the owner's
        // text still says what was found.
        const bool known = form.Owner.Kind != TOwnerKind::Unknown &&
                           form.Owner.Kind != TOwnerKind::MissingFormIDEntry;
        return text + " = " + (known ? FormIDText(form.FormID) : std::string("?")) + ", " +
               AnsiToUtf8(OwnerText(*f, form.Owner));
    }
    case TInspectKind::FormID: {
        const std::string text = FormIDText(uint32_t(raw));
        return f ? text + ", " + AnsiToUtf8(OwnerText(*f, OwnerOfFormID(*f, uint32_t(raw)))) : text;
    }
    case TInspectKind::WString: {
        // A line of a table, not a page: a long text is cut, its length said.
        const size_t length = *width - 2;
        // Cutting before the conversion to UTF-8 cannot split a character, since the stored text
        // has one byte per character.
        const size_t shown = std::min(length, kInspectTextBytes);
        std::string text =
            AnsiToUtf8(std::string(bytes.begin() + 2, bytes.begin() + 2 + std::ptrdiff_t(shown)));
        if (shown < length)
            text += "… (" + std::to_string(length) + " bytes)";
        return text;
    }
    case TInspectKind::FileTime:
        return FileTimeText(raw) + " UTC";
    case TInspectKind::VsVal:
        // The two size bits are shifted out to leave the number itself.
        return std::to_string(raw >> 2) + " (" + std::to_string(*width) +
               (*width == 1 ? " byte)" : " bytes)");
    }
    return std::nullopt;
}

std::optional<std::string> InspectEditText(TInspectKind kind, std::span<const uint8_t> bytes)
{
    // The text returned here fills the edit field and has to be readable by ParseInspectText, so
    // it leaves out the hex, owner and size notes.
    const std::optional<size_t> width = InspectWidth(kind, bytes);
    if (!width)
        return std::nullopt;
    const uint64_t raw = *width <= 8 ? LittleEndian(bytes, *width) : 0;
    switch (kind) {
    case TInspectKind::U8:
    case TInspectKind::U16:
    case TInspectKind::U32:
    case TInspectKind::U64:
        return std::to_string(raw);
    case TInspectKind::I8:
    case TInspectKind::I16:
    case TInspectKind::I32:
    case TInspectKind::I64:
        return std::to_string(Signed(raw, *width));
    case TInspectKind::Bool:
        return std::string(raw == 0 ? "false" : "true");
    case TInspectKind::RefID:
        return RefIDBytesText(bytes);
    case TInspectKind::FormID:
        return FormIDText(uint32_t(raw));
    case TInspectKind::FileTime:
        return FileTimeText(raw);
    case TInspectKind::VsVal:
        return std::to_string(raw >> 2);
    case TInspectKind::WString:
        // Unlike the display text this is never cut, because an edit replaces the whole text and a
        // shortened one would lose its end.
        return AnsiToUtf8(std::string(bytes.begin() + 2, bytes.begin() + std::ptrdiff_t(*width)));
    default:
        // The kinds left are the floats, whose display text carries no additions.
        return InspectText(kind, bytes);
    }
}

TInspectInput ParseInspectText(TInspectKind kind, std::string_view typed)
{
    const std::string_view text = Trim(typed);
    const size_t width = Info(kind).width;
    switch (kind) {
    case TInspectKind::U8:
    case TInspectKind::U16:
    case TInspectKind::U32:
    case TInspectKind::U64:
    case TInspectKind::I8:
    case TInspectKind::I16:
    case TInspectKind::I32:
    case TInspectKind::I64: {
        const auto parsed = ParseInteger(text);
        if (!parsed)
            return {std::nullopt, IntegerRefusal(text)};
        const auto [negative, magnitude] = *parsed;
        const bool isSigned = kind == TInspectKind::I8 || kind == TInspectKind::I16 ||
                              kind == TInspectKind::I32 || kind == TInspectKind::I64;
        const unsigned bits = unsigned(width * 8);
        // Shifting a 64-bit value by 64 is undefined, so the full width gets its own branch.
        const uint64_t max = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
        uint64_t value = magnitude;
        bool fits = false;
        if (!isSigned) {
            // "-0" is accepted for unsigned kinds, being still zero.
            fits = (!negative || magnitude == 0) && magnitude <= max;
        } else {
            // The negative side reaches one further than the positive: for i8 the limit is 128, so
            // -128 fits and 128 does not.
            const uint64_t limit = uint64_t(1) << (bits - 1); // |min|; max is limit - 1
            fits = negative ? magnitude <= limit : magnitude <= limit - 1;
            // Two's complement, cut to the width: -2 as i8 becomes 0xFE.
            if (negative)
                value = (~magnitude + 1) & max;
        }
        if (!fits)
            return {std::nullopt,
                    Refusal(text, std::string("does not fit in ") + InspectLabel(kind))};
        return {ToLittleEndian(value, width), {}};
    }
    case TInspectKind::F32:
    case TInspectKind::F64: {
        const std::optional<double> value = ParseFloat(text);
        if (!value)
            return {std::nullopt, "Wrong float value: " + std::string(text)};
        if (kind == TInspectKind::F64) {
            uint64_t bits = 0;
            std::memcpy(&bits, &*value, sizeof bits);
            return {ToLittleEndian(bits, 8), {}};
        }
        // A finite value too large for a float, such as 1e39, is stopped before the cast. Infinity
        // and NaN pass, as a float can hold them.
        if (std::isfinite(*value) && std::fabs(*value) > double(std::numeric_limits<float>::max()))
            return {std::nullopt, "Floating point overflow"};
        const auto single = float(*value);
        uint32_t bits = 0;
        std::memcpy(&bits, &single, sizeof bits);
        return {ToLittleEndian(bits, 4), {}};
    }
    case TInspectKind::Bool:
        if (text == "true" || text == "1")
            return {std::vector<uint8_t>{1}, {}};
        if (text == "false" || text == "0")
            return {std::vector<uint8_t>{0}, {}};
        return {std::nullopt, Refusal(text, "is not true or false")};
    case TInspectKind::RefID:
        // The bytes are kept in the order typed, the same order RefIDBytesText shows; the form ID
        // below needs reversing instead.
        if (auto bytes = HexBytes(text, 3))
            return {std::move(bytes), {}};
        return {std::nullopt, Refusal(text, "is not a RefID: three bytes in hex")};
    case TInspectKind::FormID: {
        const auto bytes = HexBytes(text, 4);
        if (!bytes)
            return {std::nullopt, Refusal(text, "is not a form ID: eight hex digits")};
        // Typed most significant first, stored least significant first.
        return {std::vector<uint8_t>(bytes->rbegin(), bytes->rend()), {}};
    }
    case TInspectKind::WString: {
        // The text as typed: blanks at its ends belong to it.
        TAnsiText ansi = Utf8ToAnsiStrict(std::string(typed));
        if (ansi.refused)
            return {std::nullopt, RefusedCharacterText(*ansi.refused)};
        // The length is stored in two bytes, which sets this limit. "AB" is stored as 02 00 41 42.
        if (ansi.bytes.size() > 0xFFFF)
            return {std::nullopt, "A text holds at most 65535 bytes"};
        std::vector<uint8_t> bytes = ToLittleEndian(ansi.bytes.size(), 2);
        bytes.insert(bytes.end(), ansi.bytes.begin(), ansi.bytes.end());
        return {std::move(bytes), {}};
    }
    case TInspectKind::FileTime: {
        // InspectText ends its dates with this suffix, so a date copied from there can be pasted
        // back.
        std::string_view s = text;
        if (s.size() > 4 && s.substr(s.size() - 4) == " UTC")
            s.remove_suffix(4);
        // Up to seven digits of a second after the seconds: 100 ns ticks.
        uint64_t fraction = 0;
        bool fractionRead = true;
        if (const size_t dot = s.find('.'); dot != std::string_view::npos) {
            const std::string_view digits = s.substr(dot + 1);
            fractionRead = !digits.empty() && digits.size() <= 7 &&
                           digits.find_first_not_of("0123456789") == std::string_view::npos;
            // Missing digits count as zeros on the right, so ".5" becomes 5000000 ticks, not 5.
            for (size_t i = 0; fractionRead && i < 7; ++i)
                fraction = fraction * 10 + (i < digits.size() ? uint64_t(digits[i] - '0') : 0);
            s = s.substr(0, dot);
        }
        int y = 0;
        unsigned mo = 0, d = 0, h = 0, mi = 0, se = 0;
        char tail = 0;
        const std::string copy(s);
        // The extra %c catches anything after the seconds: it would raise the count to 7, so
        // exactly 6 means that the text ended there.
        const bool read = fractionRead && std::sscanf(copy.c_str(), "%d-%u-%u %u:%u:%u%c", &y, &mo,
                                                      &d, &h, &mi, &se, &tail) == 6;
        const int64_t days = read ? DaysFromCivil(y, mo, d) : 0;
        int64_t checkY = 0;
        unsigned checkM = 0, checkD = 0;
        // Converting back exposes days that do not exist: 2023-02-30 returns as 2023-03-02 and is
        // refused. The lower bound on the year keeps the day count below from going negative
        // before it is made unsigned.
        CivilFromDays(days, checkY, checkM, checkD);
        if (!read || y < 1601 || y > 30827 || checkY != y || checkM != mo || checkD != d ||
            h > 23 || mi > 59 || se > 59)
            return {std::nullopt, Refusal(text, "is not a date: YYYY-MM-DD HH:MM:SS (UTC)")};
        // Days are moved from the 1970 base to the 1601 one: 1970-01-01 is day 0 and becomes
        // 134774 days, or 11644473600 seconds.
        const uint64_t seconds =
            uint64_t(days - kFileTimeEpochDays) * 86400 + h * 3600u + mi * 60u + se;
        return {ToLittleEndian(seconds * kTicksPerSecond + fraction, 8), {}};
    }
    case TInspectKind::VsVal: {
        const auto parsed = ParseInteger(text);
        if (!parsed)
            return {std::nullopt, IntegerRefusal(text)};
        const auto [negative, value] = *parsed;
        // Two of the 32 bits in the longest form hold the size, which leaves 30 for the value.
        if ((negative && value != 0) || value > 0x3FFFFFFF)
            return {std::nullopt, Refusal(text, "does not fit in vsval")};
        // The shortest form that holds the value is chosen, with room for 6, 14 or 30 bits. 100
        // needs the second: 100 << 2 | 1 is 0x191, stored as 91 01. The result may thus have
        // another length than the bytes it replaces.
        const unsigned size = value <= 0x3F ? 0 : value <= 0x3FFF ? 1 : 2;
        return {ToLittleEndian(value << 2 | size, size_t(1) << size), {}};
    }
    }
    // Every case above returns, so only a number outside the listed kinds gets here.
    return {std::nullopt, "Unknown kind"};
}

} // namespace quillmark
