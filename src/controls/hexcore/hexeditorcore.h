#pragma once

#include "controls/hexcore/changelist.h"
#include "controls/hexcore/hexlayout.h"
#include "controls/hexcore/hextypes.h"
#include "controls/hexcore/hexviewhost.h"

#include <array>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace quillmark {

// The parameter of a command: a client point (ecGotoXY), a value (ecChar), a text (ecInsertHex:
// hex digits; ecInsertBytes: raw bytes) or a search request (ecFind, ecReplace, owned by the
// caller).
using HexCommandParam = std::variant<std::monostate, HexPoint, int, std::string, TSearchRequest *>;

// The character shown in the text area for each byte value.
using TEditCharMapping = std::array<char16_t, 256>;
TEditCharMapping defaultCharMapping();

// The hex editor without a window: the bytes, caret and selection, every command with its
// enabling rule, undo and redo, find and replace, the layout in character cells and the scroll
// position. Pixel quantities come from the HexViewHost, which may be absent (a view of no size).
class HexEditorCore
{
public:
    explicit HexEditorCore(HexViewHost *view = nullptr);
    HexEditorCore(const HexEditorCore &) = delete;
    HexEditorCore &operator=(const HexEditorCore &) = delete;

    // The view is not owned; nullptr detaches it.
    void setView(HexViewHost *view);

    // Data. SetData copies `size` bytes; with the held buffer's own address and size it does
    // nothing. A null pointer or a size of 0 leaves the editor empty. Both reset the undo
    // history; caret and scroll position keep their values, clamped to the new size.
    void SetData(const uint8_t *data, int32_t size);
    void SetData(std::span<const uint8_t> data);
    void ClearData();
    // The held bytes; empty when IsEmpty(). Owned by the editor, valid until the next change.
    std::span<const uint8_t> GetData() const { return {m_buffer.data(), m_buffer.size()}; }
    bool IsEmpty() const { return m_buffer.empty(); }
    int32_t Size() const { return static_cast<int32_t>(m_buffer.size()); }

    // Raw insertion and deletion; record nothing. Out-of-range arguments are ignored (false).
    bool InsertBytes(int32_t index, const uint8_t *bytes, int32_t count);
    bool DeleteBytes(int32_t index, int32_t count);

    // Caret and anchor; setting stores the position and normalizes both (anchor kept apart).
    TEditPosition Caret() const { return m_caret; }
    TEditPosition Anchor() const { return m_anchor; }
    void SetCaret(TEditPosition position);
    void SetAnchor(TEditPosition position);
    TEditPosition SelStart() const { return m_anchor < m_caret ? m_anchor : m_caret; }
    TEditPosition SelEnd() const { return m_anchor < m_caret ? m_caret : m_anchor; }
    SelectionLength SelLength() const;
    std::vector<uint8_t> selectedBytes() const;

    bool CommandEnabled(TEditCommand command) const;
    // Runs a command; false when it is not enabled or reports failure (see TEditCommand).
    bool ExecuteCommand(TEditCommand command, const HexCommandParam &param = {});
    // One character as typed: a hex digit in the digits area, any character up to 255 in the
    // text area; everything else is ignored (false).
    bool typeCharacter(char32_t ch);

    void BeginUndoGroup(uint8_t groupClass) { m_undo.beginGroup(groupClass); }
    void EndUndoGroup() { m_undo.endGroup(); }
    const TChangeList &undoList() const { return m_undo; }
    const TChangeList &redoList() const { return m_redo; }

    bool Modified() const;
    void SetModified(bool modified);
    int32_t UndoLimit() const { return m_undo.limit(); }
    void SetUndoLimit(int32_t limit); // clamped to 100 … 10000

    // Settings (setters clamp silently).
    TEditorArea EditArea() const { return m_editArea; }
    void SetEditArea(TEditorArea area);
    TEditorDrawStyles DrawStyles() const { return m_drawStyles; }
    void SetDrawStyles(TEditorDrawStyles styles);
    TEditOptions Options() const { return m_options; }
    void SetOptions(TEditOptions options) { m_options = options; }
    int LineSize() const { return m_lineSize; }
    void SetLineSize(int lineSize); // 1 … 128
    int DigitGrouping() const { return m_digitGrouping; }
    void SetDigitGrouping(int grouping); // 1 … min(LineSize, 8)
    int AddressSize() const { return m_addressSize; }
    void SetAddressSize(int digits); // 2 … 10
    int32_t AddressOffset() const { return m_addressOffset; }
    void SetAddressOffset(int32_t offset);
    const std::string &AddressPrefix() const { return m_addressPrefix; }
    void SetAddressPrefix(const std::string &prefix);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool InsertMode() const { return !m_overwrite; }
    const TEditCharMapping &CharMapping() const { return m_charMapping; }
    void SetCharMapping(const TEditCharMapping &mapping);

    // Address text of a line, e.g. " 00000010" with the defaults.
    std::string addressText(int32_t line) const;

    // Layout and view, in cells, lines and pixels.
    HexLayoutParams layoutParams() const;
    HexLayout layout() const { return computeHexLayout(layoutParams()); }
    void setMetrics(int cellWidth, int lineHeight);
    int cellWidth() const { return m_cellWidth; }
    int lineHeight() const { return m_lineHeight; }
    HexViewGeometry geometry() const;
    int32_t topLine() const { return m_topLine; }
    int leftColumn() const { return m_leftColumn; }
    int32_t visibleLines() const;
    int visibleColumns() const;
    int32_t maxTopLine() const;
    int maxLeftColumn() const;
    int bytesPerViewWidth() const;
    // Scrolls to the given line or column, clamped; true when the view moved.
    bool scrollTo(int32_t topLine, int leftColumn);
    bool scrollBy(int32_t lines, int columns);
    // Clamps the scroll position to the current layout and tells the view (UpdateLayout).
    void UpdateLayout();

    HexPoint positionToPoint(TEditPosition position, TEditorArea area) const;
    TEditPosition pointToPosition(HexPoint point, bool clamp, TEditorArea &area) const;
    HexPoint caretPoint() const { return positionToPoint(m_caret, m_editArea); }
    // Whether a client point lies inside the text rectangle (the whole cells of the view).
    bool insideTextRect(HexPoint point) const;
    // While dragging outside the text rectangle: scrolls toward the point (the lines and columns
    // it lies beyond the view, taken as one auto-scroll step) and moves the caret to it, pulled
    // inside the view. Returns whether the view scrolled.
    bool autoScrollToward(HexPoint point);
    // Moves the caret (not the anchor) to a point; with `clampToView` the point is first
    // pulled inside the text rectangle where the view can still scroll.
    void moveCaretToPoint(HexPoint point, bool clampToView);
    void scrollCaretIntoView();

private:
    // Notifications.
    void changed() { view().dataChanged(); }
    HexViewHost &view() const { return *m_view; }

    // Recording.
    void record(TChangeKind kind, std::vector<uint8_t> bytes, bool forced);
    void recordCaret(bool forced) { record(ckCaret, {}, forced); }
    std::vector<uint8_t> bytesAt(int32_t index, int32_t count) const;

    TEditPosition normalized(TEditPosition p) const;
    void normalizeBoth();
    void collapse() { m_anchor = m_caret; }
    void applyAreaRules();
    void resetAfterData();
    void layoutChangedByData();
    bool caretInsideView() const;

    bool editable() const;
    bool runNavigation(TEditCommand command, const HexCommandParam &param);
    TEditPosition stepBack(TEditPosition p) const;
    TEditPosition stepForward(TEditPosition p) const;
    bool scrollCommand(TEditCommand command);
    bool scrollCommandEnabled(TEditCommand command) const;

    bool undo();
    bool redo();
    void restoreState(const TChangeItem &item);
    // Ends the step of one undone or redone record and returns the next record of the same run
    // from `list`, or nullptr when the run ends (the record after it stays in place).
    const TChangeItem *finishStep(TChangeList &list, const TChangeItem &done, uint8_t firstClass);
    bool typeValue(int value);
    bool insertHex(const std::string &text);
    bool insertRawBytes(const std::string &bytes);
    void deleteSelection();
    void deleteSelNibbles();
    bool deleteCommand(TEditCommand command);
    void copy();
    void paste();
    bool find(TSearchRequest *request, bool replace);

    HexViewHost *m_view;
    std::vector<uint8_t> m_buffer;
    TEditPosition m_caret;
    TEditPosition m_anchor;
    TEditorArea m_editArea = eaDigits;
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
    bool m_modifiedByHost = false;
    bool m_unrecordedChange = false; // an edit the full undo list could not take
    int m_cellWidth = 6;
    int m_lineHeight = 8;
    int32_t m_topLine = 0;
    int m_leftColumn = 0;
    TChangeList m_redo;
    TChangeList m_undo;
};

} // namespace quillmark
