#pragma once

// The window-free part of the value pages: what an edit box's or a check list's content
// stands for in the model, or why it is refused, and which typed characters a box takes.

#include "model/save/fosfile.h"
#include "model/structure/nodetable.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark {

// A string page's text as a wstring: its 8-bit form in the current code page, cut to 65535
// bytes. A text with a character the code page cannot hold is refused as a whole, with
// TextToAnsi's message; nothing is replaced by a stand-in.
struct TStringInput
{
    std::optional<wstring> value;
    QString error;
};
TStringInput TextToWString(const QString &text);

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

// The three views of an integer field.
enum class TIntBase { Dec, Hex, Bin };

// What a box of the Integer page stands for, before it meets the field. An empty text is 0.
// Decimal: an optionally signed number within the signed 64-bit range, of which only the low
// 32 bits are kept. Hexadecimal: up to 64 bits of digits without prefix. Binary: BinToInt,
// which reads any text. None when the text is not such a number (pasted letters, too many
// digits); surrounding blanks are ignored.
std::optional<uint64_t> ParseIntegerBox(const QString &text, TIntBase base);

// `value` reduced to a field of `size` bytes (1, 2 or 4). `outOfRange` tells that bits above
// the field's width were dropped.
struct TFittedInteger
{
    uint64_t value = 0;
    bool outOfRange = false;
};
TFittedInteger FitToField(uint64_t value, int size);

// One box's text read for a field of `size` bytes: the value to store and whether the box
// shows the out-of-range mark, or the message "'<text>' is not a valid integer value".
struct TIntegerInput
{
    std::optional<TFittedInteger> fitted;
    QString error;
};
TIntegerInput ReadIntegerBox(const QString &text, TIntBase base, int size);

// A field's value as its three boxes show it: unsigned decimal; upper-case hexadecimal of
// `size` x 2 digits and binary of `size` x 8 digits, each with its leading zeros removed, so
// 0 leaves both of these empty.
struct TIntegerTexts
{
    QString dec;
    QString hex;
    QString bin;
};
TIntegerTexts IntegerTexts(uint64_t value, int size);

// The width in bytes (1, 2 or 4) and the value of an unsigned integer field held by `data`;
// 0 for data of any other type.
int UnsignedFieldWidth(const TNodeData &data);
uint64_t UnsignedFieldValue(const TNodeData &data);

// Typing filters of the number boxes.
enum class TCharFilter { Dec, Hex, Bin, Float };

// What a typed character turns into in a box with `filter`: none cancels it, otherwise the
// text to insert (hexadecimal a-f and the float's "e" become upper case). Backspace always
// passes. `typed` is one key's text; the locale gives the float's decimal separator.
std::optional<QString> FilterTypedText(TCharFilter filter, const QString &typed,
                                       const QLocale &locale = QLocale());

} // namespace quillmark
