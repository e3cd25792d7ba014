#pragma once

#include "controls/hexcore/changelist.h"
#include "controls/hexcore/hexlayout.h"
#include "controls/hexcore/hexsettings.h"
#include "controls/hexcore/hextypes.h"
#include "controls/hexcore/hexviewhost.h"
#include "controls/hexcore/hexviewport.h"

#include <span>
#include <string>
#include <variant>
#include <vector>

namespace quillmark {

// The parameter of a command: a client point (ecGotoXY), a value (ecChar), a text (ecInsertHex:
// hex digits; ecInsertBytes: raw bytes) or a search request (ecFind, ecReplace, owned by the
// caller).
using HexCommandParam = std::variant<std::monostate, THexPoint, int, std::string, TSearchRequest *>;

// The hex editor without a window: the bytes, caret and selection, every command with its
// enabling rule, undo and redo, find and replace, and the layout in character cells. It owns
// its settings and its viewport (cell size and scroll position). Pixel quantities come from the
// THexViewHost, which may be absent (a view of no size).
class THexEditorCore
{
public:
    explicit THexEditorCore(THexViewHost *view = nullptr);
    THexEditorCore(const THexEditorCore &) = delete;
    THexEditorCore &operator=(const THexEditorCore &) = delete;

    // The view is not owned; nullptr detaches it.
    void setView(THexViewHost *view);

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
    TSelectionLength SelLength() const;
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

    // The area the caret is in; kept to one that is drawn.
    TEditorArea EditArea() const { return m_editArea; }
    void SetEditArea(TEditorArea area);

    // Settings are read here and changed through the editor, which lays out, moves the caret
    // or repaints as a change requires (setters clamp silently).
    const THexSettings &settings() const { return m_settings; }
    void SetDrawStyles(TEditorDrawStyles styles);
    void SetOptions(TEditOptions options) { m_settings.SetOptions(options); }
    void SetLineSize(int lineSize);
    void SetDigitGrouping(int grouping);
    void SetAddressSize(int digits);
    void SetAddressOffset(int32_t offset);
    void SetAddressPrefix(const std::string &prefix);
    void SetReadOnly(bool readOnly) { m_settings.SetReadOnly(readOnly); }
    void SetCharMapping(const TEditCharMapping &mapping);

    // Layout and view, in cells, lines and pixels. Scrolling moves no caret, so the viewport
    // may be driven directly.
    THexLayoutParams layoutParams() const { return m_settings.layoutParams(Size()); }
    THexLayout layout() const { return computeHexLayout(layoutParams()); }
    const THexViewport &viewport() const { return m_viewport; }
    THexViewport &viewport() { return m_viewport; }
    // Hands the layout's totals to the viewport, which clamps its scroll position and tells
    // the view.
    void UpdateLayout();

    THexPoint positionToPoint(TEditPosition position, TEditorArea area) const;
    TEditPosition pointToPosition(THexPoint point, bool clamp, TEditorArea &area) const;
    THexPoint caretPoint() const { return positionToPoint(m_caret, m_editArea); }
    // While dragging outside the text rectangle: scrolls toward the point (the lines and columns
    // it lies beyond the view, taken as one auto-scroll step) and moves the caret to it, pulled
    // inside the view. Returns whether the view scrolled.
    bool autoScrollToward(THexPoint point);
    // Moves the caret (not the anchor) to a point; with `clampToView` the point is first
    // pulled inside the text rectangle where the view can still scroll.
    void moveCaretToPoint(THexPoint point, bool clampToView);
    void scrollCaretIntoView();

private:
    // Notifications.
    void changed() { view().dataChanged(); }
    THexViewHost &view() const { return *m_view; }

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
    bool caretInsideView() const { return m_viewport.insideTextRect(caretPoint()); }
    int bytesPerViewWidth() const;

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

    THexViewHost *m_view;
    std::vector<uint8_t> m_buffer;
    TEditPosition m_caret;
    TEditPosition m_anchor;
    TEditorArea m_editArea = eaDigits;
    THexSettings m_settings;
    THexViewport m_viewport;
    bool m_modifiedByHost = false;
    bool m_unrecordedChange = false; // an edit the full undo list could not take
    TChangeList m_redo;
    TChangeList m_undo;
};

} // namespace quillmark
