/*
 * Turns node records into the text shown for them and converts typed text back into numbers or
 * ANSI bytes. GetNodeText joins the caption with NodeValueText, which picks the format by the
 * record's kind and reads the value through the record's data pointer. In the other direction
 * ParseFloatText and TextToAnsi report input they cannot convert instead of returning a
 * substitute.
 */
#include "browser/nodetext.h"

#include "model/text/codepage.h"
#include "model/text/vocabulary.h"

#include <cmath>

namespace quillmark {

namespace {

QString RefusedCharacterMessage(char32_t refused)
{
    return QString::fromStdString(RefusedCharacterText(refused));
}

// A lone surrogate has no UTF-8 form; the conversion would hide it behind a stand-in.
std::optional<char32_t> LoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A high surrogate followed by a low one is a single character, so both are skipped;
        // 0xD83D on its own is returned.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return char32_t(c.unicode());
    }
    return std::nullopt;
}

uint64_t UnsignedValue(const TNodeData &d)
{
    if (auto p = std::get_if<uint8_t *>(&d))
        return **p;
    if (auto p = std::get_if<uint16_t *>(&d))
        return **p;
    if (auto p = std::get_if<uint32_t *>(&d))
        return **p;
    return 0;
}

} // namespace

// Pads to two digits per byte without cutting longer numbers: 255 with size 2 gives "[0x00FF]
// 255".
QString HexFormText(uint64_t value, int size)
{
    return "[0x" + QString::number(value, 16).toUpper().rightJustified(size * 2, '0') + "] " +
           QString::number(value);
}

QString FloatText(double value, const QLocale &locale)
{
    // The model's one float text, so the tree, the pages, the lists and every CSV agree; the
    // locale's separator may be more than one 8-bit character, so it is put in here.
    return QString::fromStdString(FloatToText(value)).replace('.', locale.decimalPoint());
}

std::optional<double> ParseFloatText(const QString &text, const QLocale &locale)
{
    bool ok = false;
    // The locale decides the separator: "1,5" is 1.5 in a German one.
    const double v = locale.toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString NodeValueText(const TMyRec &rec)
{
    if (!rec.hasData())
        return {};
    switch (rec.Kind) {
    case nkInteger:
    case nkReadOnly:
    case nkCalculated:
        return QString::number(UnsignedValue(rec.Data));
    case nkHexInteger:
    case nkFlags:
        return HexFormText(UnsignedValue(rec.Data), rec.Size);
    case nkFloat:
        if (auto p = std::get_if<double *>(&rec.Data))
            return FloatText(**p);
        if (auto p = std::get_if<float *>(&rec.Data))
            return FloatText(double(**p));
        return {};
    case nkString:
        if (auto p = std::get_if<wstring *>(&rec.Data))
            return AnsiToQString(WStringToStr(**p));
        return {};
    // Kinds not listed above yield no value, so the node shows its caption alone.
    default:
        return {};
    }
}

QString GetNodeText(const TMyRec &rec)
{
    return rec.Caption + NodeValueText(rec);
}

QString AnsiToQString(const std::string &ansi)
{
    return QString::fromStdString(AnsiToUtf8(ansi));
}

// Gives the caller no sign of a character that has no ANSI form; TextToAnsi does.
std::string QStringToAnsi(const QString &text)
{
    return Utf8ToAnsi(text.toStdString());
}

TAnsiInput TextToAnsi(const QString &text)
{
    // Has to precede toStdString, which would replace the lone surrogate, so the strict conversion
    // would never see it.
    if (const auto surrogate = LoneSurrogate(text))
        return {std::nullopt, RefusedCharacterMessage(*surrogate)};
    TAnsiText ansi = Utf8ToAnsiStrict(text.toStdString());
    if (ansi.refused)
        return {std::nullopt, RefusedCharacterMessage(*ansi.refused)};
    return {std::move(ansi.bytes), {}};
}

} // namespace quillmark
