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

// 8-bit (Windows-1252) bytes of the model to text for the window and back. Characters that
// have no 8-bit form become '?'.
QString AnsiToQString(const std::string &ansi);
std::string QStringToAnsi(const QString &text);

} // namespace quillmark
