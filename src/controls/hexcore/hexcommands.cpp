// The commands: their enabling rules, navigation and the scroll commands.
#include "controls/hexcore/hexeditorcore.h"

#include <algorithm>

namespace quillmark {

// Common condition of the deleting commands. Typing, inserting and pasting test read-only and area
// themselves, which leaves them enabled on an empty buffer.
bool THexEditorCore::editable() const
{
    return !m_buffer.empty() && !m_settings.ReadOnly() && m_editArea != eaNone;
}

// ExecuteCommand asks this first, so the bounds tested here are preconditions that the navigation
// code relies on without testing them again. Loosening a rule can send a caret out of range there.
bool THexEditorCore::CommandEnabled(TEditCommand command) const
{
    if (!view().acceptsCommands())
        return false;
    const int32_t size = Size();
    const int32_t pos = m_caret.Pos;
    const int ls = m_settings.LineSize();
    const bool area = m_editArea != eaNone;
    const bool selBytes = SelLength().bytes > 0;
    TEditCommand base = command;
    // Selecting commands share the rule of their plain counterparts. The subtraction works because
    // both runs of the enum list the same commands in the same order, so a new navigation command
    // needs a place in both.
    if (command >= ecSelLeft && command <= ecSelGotoXY)
        base = static_cast<TEditCommand>(command - (ecSelLeft - ecLeft));
    switch (base) {
    case ecLeft:
        // At byte 0 the digits area can still step from the second nibble to the first.
        return pos > 0 || (m_editArea == eaDigits && m_caret.Nibble > 0);
    case ecRight:
    case ecDown:
    case ecDataEnd:
        // The caret may stand at Size(), one past the last byte, but can go no further.
        return area && pos < size;
    case ecUp:
    case ecPageUp:
        return pos >= ls;
    case ecLineStart:
        return area && pos % ls > 0;
    case ecLineEnd:
        return area && pos % ls < std::min(ls - 1, size);
    case ecPageDown:
        // False once the caret is on the last line: with 40 bytes and 16 per line the bound is 32,
        // so 31 passes and 32 does not.
        return area && pos < ls * (size / ls);
    case ecPageLeft:
        return area && bytesPerViewWidth() > 0 && pos % ls > 0;
    case ecPageRight:
        return area && bytesPerViewWidth() >= 1 && pos % ls < std::min(ls - 1, size);
    case ecPageTop:
        // There is nothing to do when the caret's line is already the top one.
        return area && pos > 0 && pos / ls != m_viewport.topLine();
    case ecPageBottom:
        // The quotient counts the lines from the caret's own to the bottom of the view, so 1 means
        // the caret is already on the last whole line.
        return area && pos < size &&
               (view().clientHeight() - caretPoint().y) / m_viewport.lineHeight() != 1;
    case ecDataStart:
        return pos > 0;
    case ecGotoXY:
        // Whether the point hits an area is decided in runNavigation, which has the parameter.
        return true;
    default:
        break;
    }
    switch (command) {
    case ecScrollUp:
    case ecScrollDown:
    case ecScrollLeft:
    case ecScrollRight:
    case ecScrollToCaret:
        return scrollCommandEnabled(command);
    case ecUndo:
        return !m_settings.ReadOnly() && m_undo.lastDone() >= 0;
    case ecRedo:
        return !m_settings.ReadOnly() && m_redo.lastDone() >= 0;
    case ecCopy:
        return !m_buffer.empty() && !SelLength().isEmpty();
    case ecCut:
        return !m_buffer.empty() && !SelLength().isEmpty() && !m_settings.ReadOnly();
    case ecPaste:
        return !m_settings.ReadOnly() && area && !view().clipboard().isEmpty();
    case ecChar:
        // Typing into the address column would only insert a stray zero byte.
        return !m_settings.ReadOnly() && (m_editArea == eaDigits || m_editArea == eaText);
    case ecInsertHex:
        return !m_settings.ReadOnly() && m_editArea == eaDigits;
    case ecInsertBytes:
        return !m_settings.ReadOnly() && area;
    case ecDeleteLeft:
        return editable() && (selBytes || pos > 0);
    case ecDeleteRight:
        return editable() && (selBytes || pos < size);
    case ecDeleteToLineStart:
        return editable() && (selBytes || pos % ls > 0);
    case ecDeleteToLineEnd:
        return editable() && (selBytes || pos % ls < std::min(ls, size));
    case ecDeleteLine:
        // Fails without a selection just when the caret is at the start of an empty last line,
        // such as position 32 of 32 bytes with 16 per line.
        return editable() && (selBytes || pos % ls > 0 || pos < size);
    case ecSelectAll:
        // Selecting changes no data, so a read-only editor allows it too.
        return !m_buffer.empty() && area;
    case ecClearAll:
        return editable();
    case ecDeleteSelection:
    case ecDeleteSelNibbles:
        return editable() && selBytes;
    case ecFind:
        return !m_buffer.empty();
    case ecReplace:
        return !m_buffer.empty() && !m_settings.ReadOnly();
    case ecInsertMode:
        // Disabled when the mode is already set, while the toggle below is enabled in both modes.
        return !m_settings.InsertMode();
    case ecOverwriteMode:
        return m_settings.InsertMode();
    case ecToggleMode:
    case ecFocusIn:
    case ecFocusOut:
        return true;
    default:
        return false;
    }
}

// Returns false for a disabled command, a parameter of the wrong type or a step that reports
// failure. Each parameter's type is tested before std::get, which would otherwise throw on a
// mismatch.
bool THexEditorCore::ExecuteCommand(TEditCommand command, const HexCommandParam &param)
{
    if (!CommandEnabled(command))
        return false;
    bool ok = true;
    // Relies on the enum placing every navigation command, plain and selecting, up to ecSelGotoXY.
    if (command <= ecSelGotoXY) {
        ok = runNavigation(command, param);
    } else {
        switch (command) {
        case ecScrollUp:
        case ecScrollDown:
        case ecScrollLeft:
        case ecScrollRight:
        case ecScrollToCaret:
            ok = scrollCommand(command);
            break;
        case ecUndo:
            ok = undo();
            break;
        case ecRedo:
            ok = redo();
            break;
        case ecCopy:
            copy();
            break;
        case ecCut:
            // The copy has to come first, since the deletion removes the bytes it reads.
            copy();
            deleteSelNibbles();
            break;
        case ecPaste:
            paste();
            break;
        case ecChar:
            ok = std::holds_alternative<int>(param) && typeValue(std::get<int>(param));
            break;
        case ecInsertHex:
            ok = std::holds_alternative<std::string>(param) &&
                 insertHex(std::get<std::string>(param));
            break;
        case ecInsertBytes:
            ok = std::holds_alternative<std::string>(param) &&
                 insertRawBytes(std::get<std::string>(param));
            break;
        case ecDeleteLeft:
        case ecDeleteRight:
        case ecDeleteToLineStart:
        case ecDeleteToLineEnd:
        case ecDeleteLine:
            ok = deleteCommand(command);
            break;
        case ecSelectAll:
        case ecClearAll:
            // Called before the anchor and caret change, while the old selection is still in
            // place. Clearing is selecting everything and then deleting the selection.
            recordCaret(true);
            m_anchor = {0, 0};
            m_caret = {Size(), 0};
            scrollCaretIntoView();
            if (command == ecClearAll)
                deleteSelection();
            view().caretMoved();
            break;
        case ecDeleteSelection:
            deleteSelection();
            break;
        case ecDeleteSelNibbles:
            deleteSelNibbles();
            break;
        case ecFind:
        case ecReplace:
            ok = std::holds_alternative<TSearchRequest *>(param) &&
                 find(std::get<TSearchRequest *>(param), command == ecReplace);
            break;
        case ecInsertMode:
        case ecOverwriteMode:
        case ecToggleMode:
            // Toggling turns insert mode on just when it was off; ecOverwriteMode makes both terms
            // false and turns it off.
            m_settings.SetInsertMode(command == ecInsertMode ||
                                     (command == ecToggleMode && !m_settings.InsertMode()));
            view().modeChanged();
            break;
        case ecFocusIn:
        case ecFocusOut:
            view().caretMoved();
            break;
        default:
            ok = false;
            break;
        }
    }
    // Reached after a failed command too, but not after a disabled one.
    view().invalidate();
    return ok;
}

// In the digits area this walks nibbles: {5,1} goes to {5,0}, then to {4,1}, and {0,0} stays put.
// Elsewhere it walks whole bytes and stops at 0.
TEditPosition THexEditorCore::stepBack(TEditPosition p) const
{
    if (m_editArea == eaDigits) {
        if (p.Nibble > 0)
            return {p.Pos, 0};
        return p.Pos > 0 ? TEditPosition{p.Pos - 1, 1} : p;
    }
    return {std::max(0, p.Pos - 1), 0};
}

TEditPosition THexEditorCore::stepForward(TEditPosition p) const
{
    // {5,0} goes to {5,1}, then to {6,0}. There is no upper bound on the byte step; it holds
    // because ecRight is disabled from Size() on.
    if (m_editArea == eaDigits && p.Nibble == 0 && p.Pos < Size())
        return {p.Pos, 1};
    return {p.Pos + 1, 0};
}

// Works out the target in a local copy and assigns m_caret at the end, so the recorded state is
// the one before the move.
bool THexEditorCore::runNavigation(TEditCommand command, const HexCommandParam &param)
{
    const bool select = command >= ecSelLeft;
    const TEditCommand base =
        select ? static_cast<TEditCommand>(command - (ecSelLeft - ecLeft)) : command;
    TEditPosition p = m_caret;
    TEditorArea area = m_editArea;
    if (base == ecGotoXY) {
        // These checks precede recordCaret, so a point outside every area leaves no record and
        // moves nothing.
        if (!std::holds_alternative<THexPoint>(param))
            return false;
        p = pointToPosition(std::get<THexPoint>(param), false, area);
        if (area == eaNone)
            return false;
    }
    recordCaret(false);
    const int ls = m_settings.LineSize();
    const int32_t lineStart = p.Pos - p.Pos % ls;
    switch (base) {
    case ecLeft:
        p = stepBack(p);
        break;
    case ecRight:
        p = stepForward(p);
        break;
    case ecUp:
        // Cannot go negative, because the command is disabled on the first line.
        p.Pos -= ls;
        break;
    case ecDown:
        // The sum is taken in 64 bits so that it cannot overflow near the largest position. From
        // 30 in 40 bytes with 16 per line, 46 is cut to 40.
        p.Pos = static_cast<int32_t>(std::min<int64_t>(int64_t(p.Pos) + ls, Size()));
        break;
    case ecLineStart:
        p = {lineStart, 0};
        break;
    case ecLineEnd:
        // Only the digits area has a second digit to stand on.
        p = {lineStart + ls - 1, m_editArea == eaDigits ? 1 : 0};
        break;
    case ecPageUp:
        // Moves by whole lines to keep the column: with 10 visible lines and 16 bytes per line,
        // position 37 goes up two lines to 5.
        p.Pos -= std::min(m_viewport.visibleLines(), p.Pos / ls) * ls;
        break;
    case ecPageDown:
        p.Pos += std::min(m_viewport.visibleLines(), (Size() - p.Pos) / ls) * ls;
        break;
    case ecPageLeft:
        p.Pos -= std::min(bytesPerViewWidth(), p.Pos % ls);
        break;
    case ecPageRight:
        // Stops at the last column: position 37 with 16 bytes per line is in column 5, so it moves
        // at most 10, to 47.
        p.Pos += std::min(bytesPerViewWidth(), ls - p.Pos % ls - 1);
        break;
    case ecPageTop:
        // The caret's height divided by the line height gives its row below the top. A caret
        // scrolled off above has a negative row and so moves down.
        p.Pos -= (caretPoint().y / m_viewport.lineHeight()) * ls;
        break;
    case ecPageBottom:
        // With a view height of 200, a line height of 20 and the caret at 60, seven lines remain
        // including its own, so it moves six down.
        p.Pos += ((view().clientHeight() - caretPoint().y) / m_viewport.lineHeight() - 1) * ls;
        break;
    case ecDataStart:
        p = {0, 0};
        break;
    case ecDataEnd:
        p = {Size(), 0};
        break;
    case ecGotoXY:
        // Switched after recordCaret, which therefore still ran with the old area.
        m_editArea = area;
        break;
    default:
        return false;
    }
    m_caret = p;
    normalizeBoth();
    // Selecting commands skip this and keep the anchor, which is what extends the selection.
    if (!select)
        collapse();
    scrollCaretIntoView();
    view().caretMoved();
    return true;
}

bool THexEditorCore::scrollCommandEnabled(TEditCommand command) const
{
    const THexViewport &v = m_viewport;
    switch (command) {
    case ecScrollUp:
        return v.topLine() > 0;
    case ecScrollDown:
        return v.topLine() < v.maxTopLine();
    case ecScrollLeft:
        return v.leftColumn() > 0;
    case ecScrollRight:
        return v.leftColumn() < v.maxLeftColumn();
    case ecScrollToCaret:
        return v.canCentreOn(caretPoint());
    default:
        return false;
    }
}

// Scrolls one step and, when the caret would leave the view, takes it along. The vertical cases
// change m_caret directly and so add no caret record, while the horizontal ones go through
// ExecuteCommand.
bool THexEditorCore::scrollCommand(TEditCommand command)
{
    THexViewport &v = m_viewport;
    const bool area = m_editArea != eaNone;
    const int ls = m_settings.LineSize();
    const int cw = v.cellWidth();
    const int right = v.visibleColumns() * cw;
    switch (command) {
    case ecScrollUp:
        v.scrollBy(-1, 0);
        // Tested after the scroll. With 10 visible lines of height 20 the bound is 180, so a caret
        // on the last visible row or below moves up one line, and any selection is given up.
        if (area && caretPoint().y >= v.visibleLines() * v.lineHeight() - v.lineHeight() &&
            m_caret.Pos >= ls) {
            m_caret.Pos -= ls;
            normalizeBoth();
            collapse();
            view().caretMoved();
        }
        return true;
    case ecScrollDown:
        v.scrollBy(1, 0);
        // The mirror case: a caret on the top row or above moves down one line, but not past the
        // end of the data.
        if (area && caretPoint().y <= 0 && m_caret.Pos < Size()) {
            m_caret.Pos = std::min(Size(), m_caret.Pos + ls);
            normalizeBoth();
            collapse();
            view().caretMoved();
        }
        return true;
    case ecScrollLeft:
        if (!area) {
            v.scrollBy(0, -1);
            return true;
        }
        // Scrolling stops while the area's first column is still in view; the command then
        // succeeds without doing anything.
        if (positionToPoint({0, 0}, m_editArea).x < right - cw) {
            v.scrollBy(0, -1);
            const THexPoint c = caretPoint();
            // At the first position of a line a step left would jump to the line before, so the
            // caret is left outside the view.
            if (c.x >= right && (m_caret.Pos % ls > 0 || m_caret.Nibble > 0))
                ExecuteCommand(ecLeft);
        }
        return true;
    case ecScrollRight:
        if (!area) {
            v.scrollBy(0, 1);
            return true;
        }
        // Measured from the last digit of a line, so that scrolling right cannot push the whole
        // area out of view.
        if (positionToPoint({ls - 1, 1}, m_editArea).x > 0) {
            v.scrollBy(0, 1);
            const THexPoint c = caretPoint();
            const bool lastByte = m_caret.Pos % ls == ls - 1;
            // In the last byte a step is still allowed from nibble 0, which in the digits area
            // reaches the second digit on the same line.
            if (c.x < 0 && (!lastByte || m_caret.Nibble == 0))
                ExecuteCommand(ecRight);
        }
        return true;
    case ecScrollToCaret:
        v.centreOn(caretPoint());
        // The caret's position in the data is unchanged, but its place on screen is not.
        view().caretMoved();
        return true;
    default:
        return false;
    }
}

} // namespace quillmark
