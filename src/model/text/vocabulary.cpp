/*
 * Names the numbers a save stores and converts its values for display and back: form IDs, file
 * times, floats, bit strings, screenshots and 8-bit or UTF-8 text. Nothing here keeps state
 * between calls, but the text conversions depend on the current code page, and FileTimeToStr on
 * the local time zone and the C locale. Both converters from UTF-8 to 8-bit text read through
 * nextCodePoint and differ only in how they treat a character that has no byte; AnsiToUtf8 goes
 * the other way through AppendUtf8.
 */
#include "model/text/vocabulary.h"

#include "model/save/platformfile.h"
#include "model/text/codepage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

namespace quillmark {

namespace {
// Fallout 4 has no NOTE change-form type: from 28 on the codes follow one lower than in the
// sister game's table.
constexpr std::array<const char *, 48> kChangeFormTypeNames = {
    "REFR", "ACHR", "PMIS", "PGRE", "PBEA", "PFLA", "CELL", "INFO", "QUST", "NPC_", "ACTI", "TACT",
    "ARMO", "BOOK", "CONT", "DOOR", "INGR", "LIGH", "MISC", "APPA", "STAT", "MSTT", "FURN", "WEAP",
    "AMMO", "KEYM", "ALCH", "IDLM", "ECZN", "CLAS", "FACT", "PACK", "NAVM", "WOOP", "MGEF", "SMQN",
    "SCEN", "LCTN", "RELA", "PHZD", "PBAR", "PCON", "FLST", "LVLN", "LVLI", "LVSP", "PARW", "ENCH",
};
} // namespace

unsigned ChangeFormTypeNumber(uint8_t type)
{
    return type & 63u;
}

std::string ChangeFormTypeName(uint8_t type)
{
    // The mask leaves 0 to 63 but the table ends at 47, hence the bound check: 0x9E is 30 and
    // gives "FACT", 0xB4 is 52 and gives "type 52".
    const unsigned t = ChangeFormTypeNumber(type);
    return t < kChangeFormTypeNames.size() ? kChangeFormTypeNames[t] : "type " + std::to_string(t);
}

std::string GlobalDataTypeName(uint32_t type)
{
    switch (type) {
    case 0:
        return "Misc Stats";
    case 1:
        return "Player Location";
    case 3:
        return "Global Variables";
    case 1001:
        return "Papyrus";
    default:
        break;
    }
    // Saves of the game carry table-2 entries up to type 117.
    if (type == 2 || (type >= 4 && type <= 12) || (type >= 100 && type <= 117) || type == 1000 ||
        (type >= 1002 && type <= 1007))
        return "Type: " + std::to_string(type);
    // Left for 13 to 99, 118 to 999 and everything from 1008 up.
    return "unknown";
}

std::string StatCategoryName(uint8_t category)
{
    switch (category) {
    case 0:
        return "General";
    case 1:
        return "Quest";
    case 2:
        return "Combat";
    case 3:
        return "Crafting";
    case 4:
        return "Crime";
    case 5:
        return "Towns";
    case 7:
        return "Other";
    // 6 lands here as well, since the named categories skip it.
    default:
        return "Unknown " + std::to_string(category);
    }
}

// Entry k labels bit k, so a bit without a name keeps its place with the bare number.
const std::array<const char *, 32> kChangeFlagLabels = {
    " 0 - CHANGE_FORM_FLAGS",
    " 1 - CHANGE_REFR_MOVE / CHANGE_QUEST_FLAGS",
    " 2 - CHANGE_REFR_HAVOK_MOVE",
    " 3 - CHANGE_REFR_CELL_CHANGED",
    " 4 - CHANGE_REFR_SCALE",
    " 5 - CHANGE_REFR_INVENTORY",
    " 6 - CHANGE_REFR_EXTRA_OWNERSHIP",
    " 7 - CHANGE_REFR_BASEOBJECT",
    " 8",
    " 9",
    " 10 - CHANGE_OBJECT_EXTRA_ITEM_DATA",
    " 11",
    " 12 - CHANGE_OBJECT_EXTRA_LOCK",
    " 13",
    " 14",
    " 15",
    " 16",
    " 17",
    " 18",
    " 19",
    " 20",
    " 21 - CHANGE_OBJECT_EMPTY",
    " 22",
    " 23 - CHANGE_OBJECT_OPEN_STATE",
    " 24",
    " 25 - CHANGE_REFR_PROMOTED",
    " 26 - CHANGE_REFR_EXTRA_ACTIVATING_CHILDREN / CHANGE_QUEST_ALREADY_RUN",
    " 27 - CHANGE_REFR_LEVELED_INVENTORY / CHANGE_QUEST_INSTANCES",
    " 28 - CHANGE_REFR_ANIMATION / CHANGE_QUEST_RUNDATA",
    " 29 - CHANGE_REFR_EXTRA_ENCOUNTER_ZONE / CHANGE_QUEST_OBJECTIVES",
    " 30",
    " 31 - CHANGE_REFR_EXTRA_GAME_ONLY / CHANGE_QUEST_STAGES",
};

std::string IntToBin(int d, int64_t value)
{
    // A negative d would become a huge size in the cast below.
    if (d <= 0)
        return {};
    std::string s(static_cast<size_t>(d), '0');
    const auto u = static_cast<uint64_t>(value);
    // Shifting a 64-bit value by 64 or more is undefined, so digits beyond that stay '0', even for
    // a negative value. With d = 4, both 5 and 21 give "0101".
    for (int k = 0; k < d && k < 64; ++k) {
        if (u >> k & 1u)
            s[static_cast<size_t>(d - 1 - k)] = '1';
    }
    return s;
}

int64_t BinToInt(const std::string &text)
{
    int64_t v = 0;
    // Thirty-two digits reach at most 4294967295, so the doubling cannot overflow. "101" runs
    // through 1, 2 and 5.
    const size_t n = std::min<size_t>(text.size(), 32);
    for (size_t i = 0; i < n; ++i)
        v = v * 2 + (text[i] == '1' ? 1 : 0);
    return v;
}

std::string MagicToStr(const std::array<uint8_t, 12> &magic)
{
    // The size is passed because the magic has no terminator and a zero byte must not end the
    // text.
    return std::string(reinterpret_cast<const char *>(magic.data()), magic.size());
}

std::array<uint8_t, 12> StrToMagic(const std::string &text)
{
    // Starts as zeros, which pad a text shorter than 12 bytes; a longer one is cut.
    std::array<uint8_t, 12> m{};
    for (size_t i = 0; i < m.size() && i < text.size(); ++i)
        m[i] = static_cast<uint8_t>(text[i]);
    return m;
}

std::string WStringToStr(const wstring &w)
{
    return std::string(w.Data());
}

wstring StrToWString(const std::string &text)
{
    return wstring(text);
}

namespace {
std::string hexBytes(const TFormID &id, const char *separator)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X%s%02X%s%02X", id[0], separator, id[1], separator, id[2]);
    return buf;
}
} // namespace

std::string FormIDToStr(const TFormID &id)
{
    return hexBytes(id, " ");
}

std::string FormIDToHex(const TFormID &id)
{
    return hexBytes(id, "");
}

namespace {
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

TFormID TextToFormID(std::string_view text)
{
    // Compared as unsigned, since a plain char may be signed and bytes from 0x80 up would then
    // count as blanks.
    while (!text.empty() && uint8_t(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && uint8_t(text.back()) <= ' ')
        text.remove_suffix(1);
    // The loop reads pairs at 0, 3 and 6, so index 7 is the last one touched; anything after it is
    // ignored.
    if (text.size() < 8)
        return {};
    TFormID id{};
    for (size_t i = 0; i < id.size(); ++i) {
        const int high = HexDigit(text[i * 3]);
        const int low = HexDigit(text[i * 3 + 1]);
        // One bad digit voids the whole ID. The caller cannot tell this result from a typed "00 00
        // 00".
        if (high < 0 || low < 0)
            return {};
        id[i] = uint8_t(high << 4 | low);
    }
    return id;
}

std::string UInt32ToHex(uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

uint64_t FileTimeTicks(const std::array<uint8_t, 8> &fileTime)
{
    // Built from the last byte down, so byte 0 ends up lowest: 01 02 followed by zeros is 0x0201,
    // or 513.
    uint64_t ticks = 0;
    for (int i = 7; i >= 0; --i)
        ticks = ticks << 8 | fileTime[static_cast<size_t>(i)];
    return ticks;
}

std::string FileTimeToStr(const std::array<uint8_t, 8> &fileTime)
{
    const uint64_t ticks = FileTimeTicks(fileTime);
    // 100 ns ticks since 1601-01-01; Unix time starts 11644473600 s later. Years past 9999
    // cannot be shown by the platform's converters either.
    constexpr int64_t kEpochDelta = 11644473600;
    // The division comes first, which brings any 64-bit count into signed range; times before 1970
    // come out negative.
    const int64_t seconds = static_cast<int64_t>(ticks / 10000000) - kEpochDelta;
    if (seconds > 253402300799) // 9999-12-31 23:59:59
        return {};
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!LocalTimeOf(t, local))
        return {};
    char buf[128];
    // Midnight is judged in local time and to the tick: half a second past it still shows the
    // time.
    const bool midnight =
        local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0 && ticks % 10000000 == 0;
    const size_t n = std::strftime(buf, sizeof buf, midnight ? "%x" : "%x %X", &local);
    return std::string(buf, n);
}

namespace {
constexpr char32_t kMalformed = 0xFFFD;

// The code point starting at `i`, which is moved past it; kMalformed for a sequence that is
// not well-formed UTF-8. A sequence cut short ends before the byte that cut it.
char32_t nextCodePoint(const std::string &utf8, size_t &i)
{
    const size_t n = utf8.size();
    // The caller guarantees i < size. At least this one byte is consumed, so loops over a text
    // always advance.
    const auto lead = static_cast<unsigned char>(utf8[i++]);
    if (lead < 0x80)
        return lead;
    int more = 0;
    char32_t cp = 0;
    // The smallest value that needs this many bytes; anything below it is an overlong form. C0 AF
    // decodes to 0x2F, under 0x80, and is refused.
    char32_t least = 0;
    if (lead >= 0xC0 && lead < 0xE0) {
        more = 1;
        cp = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        more = 2;
        cp = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        more = 3;
        cp = lead & 0x07u;
        least = 0x10000;
    } else {
        return kMalformed;
    }
    int got = 0;
    // Each continuation byte adds six bits: D0 96 gives 0x10, then 0x10 << 6 | 0x16 = 0x416.
    while (got < more && i < n && (static_cast<unsigned char>(utf8[i]) & 0xC0u) == 0x80u) {
        cp = cp << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3Fu);
        ++i;
        ++got;
    }
    if (got != more || cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return kMalformed;
    return cp;
}
} // namespace

void AppendUtf8(std::string &out, char32_t cp)
{
    // The ranges mirror the `least` values in nextCodePoint. U+0416 takes two bytes: 0xC0 | 0x10
    // and 0x80 | 0x16, which is D0 96.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string RefusedCharacterText(char32_t refused)
{
    char code[16];
    std::snprintf(code, sizeof code, "%04X", unsigned(refused));
    std::string text = "Character \"";
    AppendUtf8(text, refused);
    text.append("\" (U+").append(code).append(") cannot be stored in the save's 8-bit text (");
    // The page named is the one current now, so the message has to be built before the page is
    // switched.
    return text.append(CodePageName(CurrentCodePage())).append(").");
}

std::string AnsiToUtf8(const std::string &ansi)
{
    std::string out;
    out.reserve(ansi.size());
    // One page for the whole text, whatever happens to the current one meanwhile.
    const TCodePage page = CurrentCodePage();
    // Unsigned, so that bytes from 0x80 up reach the code page as 128 to 255 and not as negative
    // numbers.
    for (unsigned char c : ansi)
        AppendUtf8(out, CodePageChar(page, c));
    return out;
}

std::string Utf8ToAnsi(const std::string &utf8)
{
    std::string out;
    // Enough for the whole result: each step consumes at least one byte and writes exactly one.
    out.reserve(utf8.size());
    const TCodePage page = CurrentCodePage();
    size_t i = 0;
    while (i < utf8.size()) {
        const int code = CodePageByte(page, nextCodePoint(utf8, i));
        out += code < 0 ? '?' : static_cast<char>(code);
    }
    return out;
}

TAnsiText Utf8ToAnsiStrict(const std::string &utf8)
{
    TAnsiText result;
    result.bytes.reserve(utf8.size());
    const TCodePage page = CurrentCodePage();
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t cp = nextCodePoint(utf8, i);
        const int code = CodePageByte(page, cp);
        if (code < 0) {
            // Stops at the first refusal: "aЖb" under Windows-1252 leaves "a" in `bytes` and
            // U+0416 here.
            result.refused = cp;
            break;
        }
        result.bytes += static_cast<char>(code);
    }
    return result;
}

std::string FloatToText(double value, char decimalSeparator)
{
    // NaN and the infinities must leave before the scientific form is parsed: they print without
    // an exponent, and the search for 'e' would find nothing.
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";
    // The exponent is taken after rounding to 15 digits, so 999999999999999.9 is written as
    // 1E15 and not as a sixteen-digit number.
    char sci[64];
    // One digit before the point and 14 after it make the 15 significant digits.
    std::snprintf(sci, sizeof sci, "%.14e", value);
    const char *e = std::strchr(sci, 'e');
    const int exponent = std::atoi(e + 1);
    // Only zeros after a point may go: "2.000" becomes "2", while "100" has no point and stays
    // whole.
    auto stripZeros = [](std::string s) {
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0')
                s.pop_back();
            if (!s.empty() && s.back() == '.')
                s.pop_back();
        }
        return s;
    };
    std::string text;
    if (exponent >= -5 && exponent < 15) {
        char fixed[64];
        // The decimals shrink as the exponent grows, which keeps 15 significant digits: 1234.5 has
        // exponent 3, so 11 decimals are printed and then stripped back to "1234.5".
        std::snprintf(fixed, sizeof fixed, "%.*f", 14 - exponent, value);
        text = stripZeros(fixed);
    } else {
        // Rebuilt from the number to drop the padding printf adds: 1.50000000000000e-07 becomes
        // "1.5E-7".
        text = stripZeros(std::string(sci, static_cast<size_t>(e - sci))) + "E" +
               (exponent < 0 ? "-" : "") + std::to_string(std::abs(exponent));
    }
    // Done last, because stripZeros looks for '.'.
    if (decimalSeparator != '.')
        std::replace(text.begin(), text.end(), '.', decimalSeparator);
    return text;
}

bool ScreenshotToRGB(uint32_t width, uint32_t height, const TBytes &bytes,
                     std::vector<uint8_t> &rgb)
{
    rgb.clear();
    // Widened before multiplying, or the product would wrap at 32 bits.
    const uint64_t pixels = uint64_t{width} * height;
    if (pixels * 4 != bytes.size())
        return false;
    rgb.resize(pixels * 3);
    const uint8_t *src = bytes.data();
    // The fourth byte of each source pixel is dropped, so 8 bytes for two pixels become 6.
    for (uint64_t i = 0; i < pixels; ++i) {
        rgb[i * 3] = src[i * 4];
        rgb[i * 3 + 1] = src[i * 4 + 1];
        rgb[i * 3 + 2] = src[i * 4 + 2];
    }
    return true;
}

std::array<std::string, 6> SummaryLines(const THeaderF &h)
{
    // The names are copied as stored, in the save's 8-bit text; showing them as UTF-8 takes
    // AnsiToUtf8.
    return {"Save No: " + std::to_string(h.SaveNumber),
            "Player: " + WStringToStr(h.PlayerName),
            "Level: " + std::to_string(h.PlayerLevel),
            "Race: " + WStringToStr(h.PlayerRaceEditorID),
            "Location: " + WStringToStr(h.PlayerLocation),
            "Date: " + WStringToStr(h.GameDate)};
}

} // namespace quillmark
