#include "browser/nodetext.h"

#include "model/vocabulary.h"

#include <cmath>

namespace quillmark {

namespace {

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

std::string QStringToAnsi(const QString &text)
{
    return Utf8ToAnsi(text.toStdString());
}

} // namespace quillmark
