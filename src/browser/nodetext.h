#pragma once

#include "browser/tmyrec.h"

#include <QLocale>
#include <QString>

#include <optional>
#include <string>

namespace quillmark {

// Caption followed by the value text of the record's kind, read from the model now.
QString GetNodeText(const TMyRec &rec);
// The value text alone (empty for kinds without one or a record without data).
QString NodeValueText(const TMyRec &rec);

// "[0x0000ABCD] 43981": hexadecimal padded to two digits per byte of `size`, then decimal.
QString HexFormText(uint64_t value, int size);

// The model's float text (FloatToText) with the locale's decimal separator.
QString FloatText(double value, const QLocale &locale = QLocale());
// The number a float text stands for in the locale's format, surrounding blanks ignored;
// none when it does not convert.
std::optional<double> ParseFloatText(const QString &text, const QLocale &locale = QLocale());

// 8-bit bytes of the model, in the current code page (model/text/codepage.h), to text for the
// window and back. QStringToAnsi turns a character without an 8-bit form into '?', which is
// right only for texts that came from the model; what the user typed goes through TextToAnsi.
QString AnsiToQString(const std::string &ansi);
std::string QStringToAnsi(const QString &text);

// A text the user typed, as the current code page's bytes to be stored in the save. A text
// with a character the page cannot hold is refused as a whole, with a message naming the
// first such character and the page; nothing is replaced by a stand-in.
struct TAnsiInput
{
    std::optional<std::string> bytes;
    QString error;
};
TAnsiInput TextToAnsi(const QString &text);

} // namespace quillmark
