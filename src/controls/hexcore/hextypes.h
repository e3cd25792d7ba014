#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quillmark {

// A place in the edited bytes: byte index and which hex digit of it (0 = high, 1 = low).
// Pos runs from 0 to Size; (Size, 0) is the end position, just after the last byte.
struct TEditPosition
{
    int32_t Pos = 0;
    int32_t Nibble = 0;

    friend bool operator==(const TEditPosition &, const TEditPosition &) = default;
};

// Orders positions by byte, then by digit.
inline bool operator<(const TEditPosition &a, const TEditPosition &b)
{
    return a.Pos != b.Pos ? a.Pos < b.Pos : a.Nibble < b.Nibble;
}

// Distance between caret and anchor: whole bytes and, separately, digits.
struct TSelectionLength
{
    int32_t bytes = 0;
    int32_t nibbles = 0;
    bool isEmpty() const { return bytes == 0 && nibbles == 0; }
};

// A small bit set over an enumeration whose values are bit numbers.
template <typename E, typename Bits = uint32_t>
class TSet
{
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> members)
    {
        for (E e : members)
            m_bits |= bit(e);
    }
    static constexpr TSet fromBits(Bits bits)
    {
        TSet s;
        s.m_bits = bits;
        return s;
    }
    constexpr Bits bits() const { return m_bits; }
    constexpr bool has(E e) const { return (m_bits & bit(e)) != 0; }
    constexpr TSet &include(E e)
    {
        m_bits |= bit(e);
        return *this;
    }
    constexpr TSet &exclude(E e)
    {
        m_bits &= static_cast<Bits>(~bit(e));
        return *this;
    }
    constexpr TSet &set(E e, bool on) { return on ? include(e) : exclude(e); }
    friend constexpr bool operator==(const TSet &, const TSet &) = default;

private:
    static constexpr Bits bit(E e) { return static_cast<Bits>(Bits(1) << static_cast<int>(e)); }
    Bits m_bits = 0;
};

enum TEditorArea : uint8_t { eaNone, eaAddress, eaDigits, eaText };

enum TEditOption : uint8_t { eoGroupUndo, eoUndoAfterSave, eoDropFiles };
using TEditOptions = TSet<TEditOption, uint8_t>;

enum TEditorDrawStyle : uint8_t {
    edAddress,
    edDigits,
    edText,
    edInactiveCaret,
    edSeparators,
    edHorzLines,
    edVertLines
};
using TEditorDrawStyles = TSet<TEditorDrawStyle, uint8_t>;

inline constexpr TEditorDrawStyles kDefaultDrawStyles{edAddress, edDigits, edText, edInactiveCaret,
                                                      edSeparators};

enum TDisabledDrawStyle : uint8_t { eddBright, eddGrayed, eddNormal };

// The command numbers are part of the control's interface (key tables store them).
enum TEditCommand : uint8_t {
    ecLeft,
    ecRight,
    ecUp,
    ecDown,
    ecLineStart,
    ecLineEnd,
    ecPageUp,
    ecPageDown,
    ecPageLeft,
    ecPageRight,
    ecPageTop,
    ecPageBottom,
    ecDataStart,
    ecDataEnd,
    ecGotoXY,
    ecSelLeft,
    ecSelRight,
    ecSelUp,
    ecSelDown,
    ecSelLineStart,
    ecSelLineEnd,
    ecSelPageUp,
    ecSelPageDown,
    ecSelPageLeft,
    ecSelPageRight,
    ecSelPageTop,
    ecSelPageBottom,
    ecSelDataStart,
    ecSelDataEnd,
    ecSelGotoXY,
    ecScrollUp,
    ecScrollDown,
    ecScrollLeft,
    ecScrollRight,
    ecScrollToCaret,
    ecUndo,
    ecRedo,
    ecCopy,
    ecCut,
    ecPaste,
    ecChar,
    ecInsertHex,
    ecInsertBytes,
    ecDeleteLeft,
    ecDeleteRight,
    ecDeleteToLineStart,
    ecDeleteToLineEnd,
    ecDeleteLine,
    ecSelectAll,
    ecClearAll,
    ecDeleteSelection,
    ecDeleteSelNibbles,
    ecFind,
    ecReplace,
    ecInsertMode,
    ecOverwriteMode,
    ecToggleMode,
    ecFocusIn,
    ecFocusOut,
};
inline constexpr int kEditCommandCount = ecFocusOut + 1;

// The command's name as written in source ("ecUndo"); nullptr for a value out of range.
const char *commandName(TEditCommand command);
// Looks a command up by its name; false when there is none of that name.
bool commandFromName(std::string_view name, TEditCommand &command);

bool optionFromName(std::string_view name, TEditOption &option);

// What a change record stands for; see TChangeList.
enum TChangeKind : uint8_t {
    ckCaret = 0,         // caret, anchor and area only
    ckWritten = 1,       // a byte written by typing (or the nibble-delete fix-up)
    ckHexInserted = 2,   // bytes made from hex text
    ckBytesInserted = 3, // raw bytes inserted (paste, replace)
    ckByteTaken = 4,     // the byte taken out before merged hex text goes in
    ckNibblesRemoved = 5,
    ckSelectionRemoved = 6,
};

// Undo group classes of the edit commands.
enum UndoGroupClass : uint8_t {
    gcNibbleDelete = 2,
    gcDelete = 3,
    gcTyping = 4,
    gcInsertHex = 5,
    gcInsertBytes = 6,
};

enum TSearchOption : uint8_t {
    soReplaceAll,
    soBackward,
    soFromEdge,
    soNewSearch,
    soMatchCase,
    soPromptReplace,
    soInRange,
    soHexText,
    soBinaryText,
};
using TSearchOptions = TSet<TSearchOption, uint16_t>;

bool searchOptionFromName(std::string_view name, TSearchOption &option);

enum SearchStatus : uint8_t {
    SearchFound = 0,
    SearchFindTextNotHex = 1,
    SearchReplaceTextNotHex = 2,
    SearchNotFound = 3,
};

// A find or replace request, owned by the caller. The command writes Status and may rewrite
// the texts (hex text becomes the bytes it stands for) and the options.
struct TSearchRequest
{
    uint8_t Status = SearchFound;
    TSearchOptions Options;
    int32_t StartPos = 0;
    int32_t EndPos = 0;
    std::string FindText;    // bytes, or hex digits with soHexText
    std::string ReplaceText; // likewise
};

enum TReplaceAction : uint8_t { eraCancel, eraYes, eraNo, eraAll };

// A point in the view's client area, in pixels.
struct THexPoint
{
    int x = 0;
    int y = 0;
};

} // namespace quillmark
