#pragma once

#include "controls/hexcore/hexlayout.h"
#include "controls/hexcore/hextypes.h"

#include <array>
#include <string>

namespace quillmark {

// The character shown in the text area for each byte value.
using TEditCharMapping = std::array<char16_t, 256>;
TEditCharMapping defaultCharMapping();

// The options the window sets on the editor: what is drawn and how, the address column, the
// undo options, read-only and the typing mode. The setters clamp silently and report whether
// the value changed; what follows from a change (a new layout, a repaint) is the editor's.
class THexSettings
{
public:
    TEditorDrawStyles DrawStyles() const { return m_drawStyles; }
    void SetDrawStyles(TEditorDrawStyles styles) { m_drawStyles = styles; }
    TEditOptions Options() const { return m_options; }
    void SetOptions(TEditOptions options) { m_options = options; }
    int LineSize() const { return m_lineSize; }
    bool SetLineSize(int lineSize); // 1 … 128
    int DigitGrouping() const { return m_digitGrouping; }
    bool SetDigitGrouping(int grouping); // 1 … min(LineSize, 8)
    int AddressSize() const { return m_addressSize; }
    bool SetAddressSize(int digits); // 2 … 10
    int32_t AddressOffset() const { return m_addressOffset; }
    bool SetAddressOffset(int32_t offset);
    const std::string &AddressPrefix() const { return m_addressPrefix; }
    bool SetAddressPrefix(const std::string &prefix);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool InsertMode() const { return !m_overwrite; }
    void SetInsertMode(bool insert) { m_overwrite = !insert; }
    const TEditCharMapping &CharMapping() const { return m_charMapping; }
    bool SetCharMapping(const TEditCharMapping &mapping);

    // Address text of a line, e.g. " 00000010" with the defaults.
    std::string addressText(int32_t line) const;
    // The layout's parameters for `size` bytes drawn with these settings.
    THexLayoutParams layoutParams(int32_t size) const;

private:
    TEditorDrawStyles m_drawStyles = kDefaultDrawStyles;
    TEditOptions m_options{eoGroupUndo};
    int m_lineSize = 16;
    int m_digitGrouping = 1;
    int m_addressSize = 8;
    int32_t m_addressOffset = 0;
    std::string m_addressPrefix = " ";
    TEditCharMapping m_charMapping = defaultCharMapping();
    bool m_overwrite = true;
    bool m_readOnly = false;
};

} // namespace quillmark
