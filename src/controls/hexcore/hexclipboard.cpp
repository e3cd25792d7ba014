// Copy and paste: hex text in the digits area, raw bytes beside mapped text elsewhere.
#include "controls/hexcore/hexeditorcore.h"
#include "controls/hexcore/hextext.h"

namespace quillmark {

void THexEditorCore::copy()
{
    const TEditPosition s = SelStart();
    const TEditPosition e = SelEnd();
    THexClipboardData data;
    // A selection from {2,1} to {4,1} reads bytes 2 to 4, six digits, and keeps digits 1 to 4: the
    // low digit of byte 2, both of byte 3 and the high one of byte 4.
    if (m_editArea == eaDigits) {
        // Digits from the selection's first nibble up to before its last.
        const int32_t endByte = e.Nibble == 1 ? e.Pos + 1 : e.Pos;
        const std::string digits = toHexDigits(bytesAt(s.Pos, endByte - s.Pos));
        const size_t first = size_t(s.Nibble);
        const size_t last = size_t(e.Pos - s.Pos) * 2 + size_t(e.Nibble);
        data.hasText = true;
        for (size_t i = first; i < last && i < digits.size(); ++i)
            data.text.push_back(char16_t(digits[i]));
    } else {
        // Returning here leaves the present clipboard contents in place.
        if (SelLength().bytes == 0)
            return;
        data.hasBinary = true;
        data.binary = selectedBytes();
        data.hasText = true;
        for (uint8_t b : data.binary)
            data.text.push_back(m_settings.CharMapping()[b]);
    }
    view().setClipboard(data);
}

void THexEditorCore::paste()
{
    if (SelLength().bytes > 0)
        deleteSelNibbles();
    const THexClipboardData clip = view().clipboard();
    if (clip.isEmpty())
        return;
    std::string bytes;
    // Binary data is tried before text, because the text copied beside it went through the
    // character mapping and need not match the bytes.
    if (clip.hasBinary) {
        bytes.assign(clip.binary.begin(), clip.binary.end());
        if (!bytes.empty())
            insertRawBytes(bytes);
    } else if (clip.hasText) {
        bytes = toLatin1(clip.text);
        // Text that insertHex does not accept falls through and is inserted as its Latin-1 bytes.
        if (!bytes.empty() && m_editArea == eaDigits && insertHex(bytes)) {
            std::vector<int> digits;
            parseHexDigits(bytes, digits);
            const int32_t count = static_cast<int32_t>(digits.size());
            // Six digits advance the caret three bytes. A single digit advances it one nibble,
            // with a carry: {4,1} becomes {4,2} and then {5,0}.
            if (count >= 2) {
                m_caret.Pos += count / 2;
            } else {
                m_caret.Nibble += 1;
                if (m_caret.Nibble == 2)
                    m_caret = {m_caret.Pos + 1, 0};
            }
            normalizeBoth();
            collapse();
            scrollCaretIntoView();
            view().caretMoved();
            return;
        }
        if (!bytes.empty())
            insertRawBytes(bytes);
    } else {
        bytes.assign(clip.other.begin(), clip.other.end());
        if (!bytes.empty())
            insertRawBytes(bytes);
    }
    // Nothing was there to insert, so the caret stays.
    if (bytes.empty())
        return;
    m_caret = {m_caret.Pos + static_cast<int32_t>(bytes.size()), 0};
    normalizeBoth();
    collapse();
    scrollCaretIntoView();
    view().caretMoved();
}

} // namespace quillmark
