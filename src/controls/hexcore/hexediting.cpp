// The commands that change bytes: typing, hex and raw insertion, and the deletes.
#include "controls/hexcore/hexeditorcore.h"
#include "controls/hexcore/hextext.h"

#include <algorithm>

namespace quillmark {

namespace {

// Keeps an undo group open for the lifetime of a command, however it leaves.
class TUndoGroupScope
{
public:
    TUndoGroupScope(THexEditorCore &editor, uint8_t groupClass) : m_editor(editor)
    {
        m_editor.BeginUndoGroup(groupClass);
    }
    ~TUndoGroupScope() { m_editor.EndUndoGroup(); }
    TUndoGroupScope(const TUndoGroupScope &) = delete;
    TUndoGroupScope &operator=(const TUndoGroupScope &) = delete;

private:
    THexEditorCore &m_editor;
};

// Nibble 0 is the high digit, anything else the low one: 0xA5 with value 3 becomes 0x35 at nibble
// 0 and 0xA3 at nibble 1.
uint8_t withNibble(uint8_t byte, int nibble, int value)
{
    return nibble == 0 ? uint8_t((byte & 0x0F) | ((value & 0x0F) << 4))
                       : uint8_t((byte & 0xF0) | (value & 0x0F));
}

} // namespace

bool THexEditorCore::typeCharacter(char32_t ch)
{
    int value = -1;
    if (m_editArea == eaDigits)
        value = hexDigitValue(ch);
    else if (m_editArea == eaText && ch <= 0xFF)
        value = static_cast<int>(ch);
    if (value < 0)
        return false;
    // Going through the command, not straight to typeValue(), keeps the enabling rule of ecChar in
    // force.
    return ExecuteCommand(ecChar, value);
}

// In insert mode only the high digit makes room: typing 4 then 1 before 0x7F inserts 0x40, then
// the 1 turns that byte into 0x41. At the end of the data a byte is added even in overwrite mode,
// as there is none to overwrite.
bool THexEditorCore::typeValue(int value)
{
    TUndoGroupScope group(*this, gcTyping);
    if (SelLength().bytes > 0)
        deleteSelNibbles();
    m_caret = normalized(m_caret);
    const bool atEnd = m_caret.Pos == Size();
    const uint8_t before = atEnd ? 0 : m_buffer[size_t(m_caret.Pos)];
    const bool insert =
        m_buffer.empty() || (m_caret.Nibble == 0 && (m_settings.InsertMode() || atEnd));
    record(ckWritten, {before}, insert);
    if (insert) {
        const uint8_t zero = 0;
        InsertBytes(m_caret.Pos, &zero, 1);
    }
    // Taken only after InsertBytes(), because inserting can reallocate the vector and leave an
    // earlier reference dangling.
    uint8_t &byte = m_buffer[size_t(m_caret.Pos)];
    if (m_editArea == eaDigits) {
        byte = withNibble(byte, m_caret.Nibble, value);
        m_caret = stepForward(m_caret);
    } else {
        byte = uint8_t(value);
        m_caret = {m_caret.Pos + 1, 0};
    }
    normalizeBoth();
    collapse();
    scrollCaretIntoView();
    view().caretMoved();
    return true;
}

// Several digits go in as bytes, but a lone digit replaces the one at the caret: A on 0x12 gives
// 0xA2 at nibble 0 and 0x1A at nibble 1. Text that fails to parse returns before the selection is
// touched. The caret is not advanced past the new bytes.
bool THexEditorCore::insertHex(const std::string &text)
{
    std::vector<int> digits;
    if (!parseHexDigits(text, digits) || digits.empty())
        return false;
    TUndoGroupScope group(*this, gcInsertHex);
    if (SelLength().bytes > 0)
        deleteSelNibbles();
    m_caret = normalized(m_caret);
    const bool multi = digits.size() >= 2;
    // ABC is cut to AB, so that only whole bytes are added.
    if (multi && digits.size() % 2 == 1)
        digits.pop_back();

    std::vector<uint8_t> bytes;
    size_t used = 0; // digits taken by the head
    size_t skip = 0;
    std::vector<uint8_t> tail;
    // ABCD at nibble 1 of 0x12 gives the head 0x1A, the pair 0xBC and the tail 0xD2, so the old
    // digits 1 and 2 end up around the new ones.
    if (m_caret.Pos < Size() && (!multi || m_caret.Nibble > 0)) {
        // Merge with the byte under the caret: the digits go in between its nibbles.
        const uint8_t b = m_buffer[size_t(m_caret.Pos)];
        record(ckByteTaken, {b}, true);
        DeleteBytes(m_caret.Pos, 1);
        uint8_t head = b;
        for (int nibble = m_caret.Nibble; nibble <= 1 && used < digits.size(); ++nibble)
            head = withNibble(head, nibble, digits[used++]);
        bytes.push_back(head);
        if (used < digits.size()) {
            uint8_t t = b;
            size_t last = digits.size();
            for (int nibble = m_caret.Nibble - 1; nibble >= 0 && last > used; --nibble)
                t = withNibble(t, nibble, digits[--last]);
            tail.push_back(t);
        }
        skip = 2;
    } else if (!multi) {
        // Nothing to merge with (end position or empty editor): like typing the digit there.
        bytes.push_back(uint8_t(digits[0] << 4));
    }
    if (multi) {
        const size_t pairs = (digits.size() - skip) / 2;
        for (size_t i = 0; i < pairs; ++i)
            bytes.push_back(uint8_t((digits[used + 2 * i] << 4) | digits[used + 2 * i + 1]));
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    const int32_t at = m_caret.Pos;
    record(ckHexInserted, bytes, true);
    InsertBytes(at, bytes.data(), static_cast<int32_t>(bytes.size()));
    normalizeBoth();
    collapse();
    view().caretMoved();
    return true;
}

// Bytes go in before the byte at m_caret.Pos whatever the nibble, so a selection is removed here
// by whole bytes, not by digits.
bool THexEditorCore::insertRawBytes(const std::string &raw)
{
    if (raw.empty())
        return false;
    TUndoGroupScope group(*this, gcInsertBytes);
    if (SelLength().bytes > 0)
        deleteSelection();
    std::vector<uint8_t> bytes(raw.begin(), raw.end());
    record(ckBytesInserted, bytes, true);
    InsertBytes(m_caret.Pos, bytes.data(), static_cast<int32_t>(bytes.size()));
    normalizeBoth();
    collapse();
    view().caretMoved();
    return true;
}

// Nibbles are ignored and the byte at the far end stays: a selection from 2 to 5 removes bytes 2,
// 3 and 4. With no length only the caret and anchor change.
void THexEditorCore::deleteSelection()
{
    const int32_t start = SelStart().Pos;
    const int32_t length = SelLength().bytes;
    if (length > 0) {
        record(ckSelectionRemoved, bytesAt(start, length), true);
        DeleteBytes(start, length);
    }
    m_caret = {start, 0};
    normalizeBoth();
    collapse();
    scrollCaretIntoView();
    view().caretMoved();
}

void THexEditorCore::deleteSelNibbles()
{
    const TEditPosition start = SelStart();
    const TEditPosition end = SelEnd();
    if (start.Nibble == 0) {
        deleteSelection();
        return;
    }
    // The selection starts on the low digit of byte s: the whole bytes after s go, and s keeps
    // its high digit with the low digit of the last byte the selection reached into.
    TUndoGroupScope group(*this, gcNibbleDelete);
    recordCaret(true);
    const int32_t s = start.Pos;
    const int32_t e = end.Pos;
    // record() is passed no position, so the caret is put where each change happens before that
    // change is recorded.
    m_caret = m_anchor = {s + 1, 0};
    // Take 12 34 56 selected from {0, 1}. Ending at {2, 0}, only 34 goes and byte 0 becomes 0x14;
    // ending at {2, 1}, 34 and 56 go and it becomes 0x16.
    const int32_t length = end.Nibble == 0 ? e - s - 1 : e - s;
    // Read before DeleteBytes(), which can remove the byte holding this digit.
    const uint8_t last = m_buffer[size_t(end.Nibble == 0 ? e - 1 : e)];
    if (length > 0) {
        record(ckNibblesRemoved, bytesAt(s + 1, length), true);
        DeleteBytes(s + 1, length);
    }
    m_caret = {s, 1};
    record(ckWritten, {m_buffer[size_t(s)]}, false);
    m_buffer[size_t(s)] = withNibble(m_buffer[size_t(s)], 1, last & 0x0F);
    normalizeBoth();
    collapse();
    scrollCaretIntoView();
    view().caretMoved();
}

bool THexEditorCore::deleteCommand(TEditCommand command)
{
    // A selection takes precedence over the command, so even ecDeleteLine removes just what is
    // selected. A selection within one byte has a byte length of 0 and counts as none.
    if (SelLength().bytes != 0) {
        deleteSelNibbles();
        return true;
    }
    TUndoGroupScope group(*this, gcDelete);
    recordCaret(true);
    const int ls = m_settings.LineSize();
    // With lines of 16 and the caret at 37, the line runs from 32 to 48, or to Size() if that is
    // less. The sum is 64-bit because it could pass INT32_MAX.
    const int32_t lineStart = m_caret.Pos - m_caret.Pos % ls;
    const int32_t nextLine =
        static_cast<int32_t>(std::min<int64_t>(int64_t(lineStart) + ls, Size()));
    switch (command) {
    case ecDeleteLeft:
        m_anchor.Pos = m_caret.Pos - 1;
        break;
    case ecDeleteRight:
        m_anchor.Pos = m_caret.Pos + 1;
        break;
    case ecDeleteToLineStart:
        m_anchor.Pos = lineStart;
        break;
    case ecDeleteToLineEnd:
        m_anchor.Pos = nextLine;
        break;
    case ecDeleteLine:
        m_anchor.Pos = lineStart;
        m_caret.Pos = nextLine;
        break;
    default:
        return false;
    }
    // The cases above set the ends without a range check, for example -1 for ecDeleteLeft at
    // position 0, so they are normalized before deleteSelection() uses them.
    normalizeBoth();
    deleteSelection();
    return true;
}

} // namespace quillmark
