#pragma once

// The window-free part of the value pages' commits: what an edit box's or a check list's
// content stands for in the model, or why it is refused.

#include "model/fosfile.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark {

// The wstring a string page's text stands for: its 8-bit (Windows-1252) form, characters
// without one as '?', cut to 65535 bytes.
wstring TextToWString(const QString &text);

// A float page's text converted for a field of 4 bytes (`single`) or 8. Either a value that
// fits the field, or the message that refuses the text: "Wrong float value: " and the
// trimmed text when it does not convert, "Floating point overflow" when a finite value lies
// beyond the range of a 4-byte float.
struct TFloatInput
{
    std::optional<double> value;
    QString error;
};
TFloatInput ParseFloatInput(const QString &text, bool single, const QLocale &locale = QLocale());

// The 32 change flags from the check states of their items, item i giving bit i; items past
// the 32nd are ignored and missing ones are clear.
uint32_t FlagsFromChecks(const std::vector<bool> &checked);

} // namespace quillmark
