/*
 * Converts what the value pages hold into what the model stores, and integer fields back into
 * text, without keeping state or writing to a field. Integer text runs from ReadIntegerBox through
 * ParseIntegerBox to the parser of its base; FitToField then cuts the number to the field's width
 * and notes lost bits. In the other direction UnsignedFieldValue reads a field and IntegerTexts
 * formats it. A refusal travels back as an empty optional, with a message where the result type
 * has one.
 */
#include "browser/pagecommits.h"

#include "browser/nodetext.h"
#include "model/text/vocabulary.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace quillmark {

namespace {

std::optional<uint64_t> ParseDecimal(const QString &text)
{
    qsizetype i = 0;
    const bool negative = text.startsWith('-');
    if (negative || text.startsWith('+'))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    // Magnitude up to 2^63, the largest a signed 64-bit number can hold when negative.
    constexpr uint64_t kLimit = uint64_t(1) << 63;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const uint64_t digit = c - u'0';
        // Tested before multiplying, so the magnitude cannot pass 2^63: after 922337203685477580
        // the digit 8 is still taken, while 9 lowers the quotient to 922337203685477579 and is
        // refused.
        if (magnitude > (kLimit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // 2^63 itself has a signed 64-bit form only as a negative number.
    if (!negative && magnitude == kLimit)
        return std::nullopt;
    // Unsigned subtraction wraps to two's complement, so "-1" becomes 64 one bits, which
    // ParseIntegerBox cuts to 0xFFFFFFFF.
    return negative ? uint64_t(0) - magnitude : magnitude;
}

std::optional<uint64_t> ParseHex(const QString &text)
{
    uint64_t value = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        // Once the top four bits are in use, another shift would lose them. Leading zeros do not
        // count towards the limit, since they leave the value at 0.
        if (digit < 0 || value >> 60 != 0)
            return std::nullopt;
        value = value << 4 | uint64_t(digit);
    }
    return value;
}

// A text of zeros alone comes out empty, which ParseIntegerBox reads as 0 again.
QString WithoutLeadingZeros(const QString &digits)
{
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    return digits.mid(first);
}

} // namespace

TStringInput TextToWString(const QString &text)
{
    const TAnsiInput ansi = TextToAnsi(text);
    if (!ansi.bytes)
        return {std::nullopt, ansi.error};
    return {StrToWString(*ansi.bytes), {}};
}

TFloatInput ParseFloatInput(const QString &text, bool single, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    const std::optional<double> value = ParseFloatText(trimmed, locale);
    if (!value)
        return {std::nullopt, "Wrong float value: " + trimmed};
    // Compared as a double, before any narrowing: 1e39 is refused for a 4-byte field and kept for
    // an 8-byte one. Infinities and NaN skip the test.
    if (single && std::isfinite(*value) && std::fabs(*value) > double(FLT_MAX))
        return {std::nullopt, "Floating point overflow"};
    return {value, {}};
}

uint32_t FlagsFromChecks(const std::vector<bool> &checked)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 32 && i < checked.size(); ++i)
        if (checked[i])
            value |= 1u << i;
    return value;
}

std::optional<uint64_t> ParseIntegerBox(const QString &text, TIntBase base)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    switch (base) {
    case TIntBase::Dec:
        if (const auto v = ParseDecimal(trimmed))
            return *v & 0xFFFFFFFFu;
        return std::nullopt;
    case TIntBase::Hex:
        return ParseHex(trimmed);
    case TIntBase::Bin:
        return uint64_t(BinToInt(trimmed.toStdString()));
    }
    return std::nullopt;
}

TFittedInteger FitToField(uint64_t value, int size)
{
    // Sizes other than 1 and 2 get the 4-byte mask. 0x1FF for one byte gives 0xFF with outOfRange
    // set.
    const uint64_t mask = size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    return {value & mask, (value & ~mask) != 0};
}

TIntegerInput ReadIntegerBox(const QString &text, TIntBase base, int size)
{
    const std::optional<uint64_t> value = ParseIntegerBox(text, base);
    if (!value)
        return {std::nullopt, QString("'%1' is not a valid integer value").arg(text)};
    return {FitToField(*value, size), {}};
}

TIntegerTexts IntegerTexts(uint64_t value, int size)
{
    const int digits = size * 2;
    // Cut to the field's digits, unlike the decimal text, so the value should already fit the
    // field. 10 in one byte gives "10", "A" and "1010".
    const QString hex = QString::number(value, 16).toUpper().right(digits);
    const std::string bin = IntToBin(size * 8, int64_t(value));
    return {QString::number(value), WithoutLeadingZeros(hex),
            WithoutLeadingZeros(QString::fromStdString(bin))};
}

std::optional<QString> FilterTypedText(TCharFilter filter, const QString &typed,
                                       const QLocale &locale)
{
    if (typed == QString(QChar('\b')))
        return typed;
    if (typed.size() != 1) {
        // The locale's decimal separator may be longer than one UTF-16 unit.
        if (filter == TCharFilter::Float && typed == locale.decimalPoint())
            return typed;
        return std::nullopt;
    }
    const char16_t c = typed[0].unicode();
    const bool digit = c >= u'0' && c <= u'9';
    switch (filter) {
    case TCharFilter::Dec:
        break;
    case TCharFilter::Hex:
        if ((c >= u'A' && c <= u'F'))
            return typed;
        if (c >= u'a' && c <= u'f')
            return typed.toUpper();
        break;
    case TCharFilter::Bin:
        // Answered here because the shared return at the end would let 2 to 9 through.
        return c == u'0' || c == u'1' ? std::optional<QString>(typed) : std::nullopt;
    case TCharFilter::Float:
        if (c == u'$' || c == u'-' || c == u'E' || typed == locale.decimalPoint())
            return typed;
        if (c == u'e')
            return QString("E");
        break;
    }
    return digit ? std::optional<QString>(typed) : std::nullopt;
}

int UnsignedFieldWidth(const TNodeData &data)
{
    if (std::holds_alternative<uint8_t *>(data))
        return 1;
    if (std::holds_alternative<uint16_t *>(data))
        return 2;
    if (std::holds_alternative<uint32_t *>(data))
        return 4;
    return 0;
}

// Dereferences the held pointer, which must not be null. The 0 for other types looks like a stored
// 0; UnsignedFieldWidth tells the two apart.
uint64_t UnsignedFieldValue(const TNodeData &data)
{
    if (auto p = std::get_if<uint8_t *>(&data))
        return **p;
    if (auto p = std::get_if<uint16_t *>(&data))
        return **p;
    if (auto p = std::get_if<uint32_t *>(&data))
        return **p;
    return 0;
}

} // namespace quillmark
