/*
 * Keeps the caret, selection, edit area and scroll extent in step with the bytes and the settings.
 * Loading data goes through resetAfterData(), which also drops the undo history, while
 * InsertBytes() and DeleteBytes() refresh only the layout and leave recording and normalizing to
 * the caller. The layout is computed afresh from the settings and size when asked for, and
 * UpdateLayout() passes its totals to the viewport. Client points become byte positions through
 * the viewport's geometry and hitTest(), and positions become points by way of character cells.
 */
#include "controls/hexcore/hexeditorcore.h"

#include <algorithm>

namespace quillmark {

namespace {

// One shared host stands in for a missing one, so m_view is never null and view() needs no check.
THexViewHost &nullView()
{
    static THexViewHost view;
    return view;
}

// Room for edits after SetData, so that typing into a large buffer moves the tail instead of
// reallocating (and faulting in) a copy of the whole buffer.
size_t headroomFor(size_t size)
{
    return size / 32 + 4096;
}

} // namespace

THexEditorCore::THexEditorCore(THexViewHost *view)
    : m_view(view ? view : &nullView()), m_viewport(m_view)
{
    // m_redo is declared before m_undo, so it outlives the list that is given its address.
    m_undo.setLinked(&m_redo);
    // Nobody is told yet: the host may still be under construction.
    const THexLayout l = layout();
    m_viewport.setExtent(l.totalLines, l.totalColumns);
}

void THexEditorCore::setView(THexViewHost *view)
{
    // The viewport is given its own host pointer, so both have to be switched together.
    m_view = view ? view : &nullView();
    m_viewport.setHost(m_view);
}

// ---- data -------------------------------------------------------------------------------

void THexEditorCore::SetData(const uint8_t *data, int32_t size)
{
    if (!m_buffer.empty() && data == m_buffer.data() && size == Size())
        return;
    if (!data || size <= 0) {
        ClearData();
        return;
    }
    // The copy is complete before m_buffer is replaced, so the source may lie inside the held
    // bytes. Reserving first lets assign() fill the larger block: 1 MiB of data gets 36,864 spare
    // bytes.
    std::vector<uint8_t> copy;
    copy.reserve(static_cast<size_t>(size) + headroomFor(static_cast<size_t>(size)));
    copy.assign(data, data + size);
    m_buffer = std::move(copy);
    resetAfterData();
}

void THexEditorCore::SetData(std::span<const uint8_t> data)
{
    SetData(data.data(), static_cast<int32_t>(std::min<size_t>(data.size(), INT32_MAX)));
}

void THexEditorCore::ClearData()
{
    if (m_buffer.empty())
        return;
    m_buffer = {};
    resetAfterData();
}

// Old undo records describe bytes that are gone, so both lists are emptied. The layout precedes
// the scrolling, which needs the new extent, and dataChanged() goes out last, once the positions
// are settled.
void THexEditorCore::resetAfterData()
{
    m_undo.clear();
    m_redo.clear();
    m_unrecordedChange = false;
    UpdateLayout();
    normalizeBoth();
    scrollCaretIntoView();
    view().caretMoved();
    changed();
}

// An index equal to Size() appends. The source must not lie inside m_buffer, which vector
// insertion forbids. Caret and anchor are left alone, so callers normalize them afterwards.
bool THexEditorCore::InsertBytes(int32_t index, const uint8_t *bytes, int32_t count)
{
    if (index < 0 || index > Size() || !bytes || count <= 0)
        return false;
    m_buffer.insert(m_buffer.begin() + index, bytes, bytes + count);
    layoutChangedByData();
    return true;
}

bool THexEditorCore::DeleteBytes(int32_t index, int32_t count)
{
    // The 64-bit sum keeps a huge count from wrapping past the check. A range that overruns the
    // end is refused whole, whereas bytesAt() cuts it short.
    if (m_buffer.empty() || count <= 0 || index < 0 || int64_t(index) + count > Size())
        return false;
    if (count == Size())
        m_buffer = {};
    else
        m_buffer.erase(m_buffer.begin() + index, m_buffer.begin() + index + count);
    layoutChangedByData();
    return true;
}

void THexEditorCore::layoutChangedByData()
{
    UpdateLayout();
}

std::vector<uint8_t> THexEditorCore::bytesAt(int32_t index, int32_t count) const
{
    if (index < 0 || count <= 0 || index >= Size())
        return {};
    count = std::min(count, Size() - index);
    return {m_buffer.begin() + index, m_buffer.begin() + index + count};
}

std::vector<uint8_t> THexEditorCore::selectedBytes() const
{
    return bytesAt(SelStart().Pos, SelLength().bytes);
}

// ---- positions --------------------------------------------------------------------------

TEditPosition THexEditorCore::normalized(TEditPosition p) const
{
    // With no area shown the caret still keeps a place in the data.
    return normalizePosition(p, m_editArea == eaNone ? eaDigits : m_editArea, Size());
}

void THexEditorCore::normalizeBoth()
{
    m_caret = normalized(m_caret);
    m_anchor = normalized(m_anchor);
}

// The anchor does not move along, so this extends or shrinks the selection.
void THexEditorCore::SetCaret(TEditPosition position)
{
    if (position == m_caret)
        return;
    m_caret = position;
    normalizeBoth();
    view().caretMoved();
    view().invalidate();
}

void THexEditorCore::SetAnchor(TEditPosition position)
{
    if (position == m_anchor)
        return;
    m_anchor = position;
    normalizeBoth();
    view().caretMoved();
    view().invalidate();
}

// Bytes and nibbles are subtracted separately: {1, 1} and {2, 0} are one digit apart, yet give 1
// byte and 1 nibble.
TSelectionLength THexEditorCore::SelLength() const
{
    return {std::abs(m_caret.Pos - m_anchor.Pos), std::abs(m_caret.Nibble - m_anchor.Nibble)};
}

// ---- settings ---------------------------------------------------------------------------

void THexEditorCore::applyAreaRules()
{
    const TEditorDrawStyles drawn = m_settings.DrawStyles();
    // The tests run in order, each on the result of the one before: with only text drawn,
    // eaAddress passes through eaDigits to eaText. Restarting from eaNone lets the caret return
    // once an area is shown again.
    if (m_editArea == eaNone)
        m_editArea = eaDigits;
    if (m_editArea == eaAddress && !drawn.has(edAddress))
        m_editArea = eaDigits;
    if (m_editArea == eaDigits && !drawn.has(edDigits))
        m_editArea = eaText;
    if (m_editArea == eaText && !drawn.has(edText))
        m_editArea = drawn.has(edDigits) ? eaDigits : eaNone;
}

void THexEditorCore::SetEditArea(TEditorArea area)
{
    if (area == m_editArea)
        return;
    m_editArea = area;
    applyAreaRules();
    normalizeBoth();
    view().caretMoved();
    view().invalidate();
}

void THexEditorCore::SetDrawStyles(TEditorDrawStyles styles)
{
    m_settings.SetDrawStyles(styles);
    // The area is settled first because normalized() depends on it.
    applyAreaRules();
    normalizeBoth();
    UpdateLayout();
}

void THexEditorCore::SetLineSize(int lineSize)
{
    if (m_settings.SetLineSize(lineSize))
        UpdateLayout();
}

void THexEditorCore::SetDigitGrouping(int grouping)
{
    if (m_settings.SetDigitGrouping(grouping))
        UpdateLayout();
}

void THexEditorCore::SetAddressSize(int digits)
{
    if (m_settings.SetAddressSize(digits))
        UpdateLayout();
}

void THexEditorCore::SetAddressOffset(int32_t offset)
{
    if (m_settings.SetAddressOffset(offset))
        view().invalidate();
}

void THexEditorCore::SetAddressPrefix(const std::string &prefix)
{
    if (m_settings.SetAddressPrefix(prefix))
        UpdateLayout();
}

void THexEditorCore::SetCharMapping(const TEditCharMapping &mapping)
{
    // The mapping is stored even while the text area is hidden; only the repaint depends on that
    // area being drawn.
    if (m_settings.SetCharMapping(mapping) && m_settings.DrawStyles().has(edText))
        view().invalidate();
}

// ---- layout and view --------------------------------------------------------------------

void THexEditorCore::UpdateLayout()
{
    const THexLayout l = layout();
    m_viewport.setExtent(l.totalLines, l.totalColumns);
    m_viewport.clampToExtent();
}

int THexEditorCore::bytesPerViewWidth() const
{
    return m_viewport.bytesPerViewWidth(m_editArea, m_settings.DigitGrouping());
}

THexPoint THexEditorCore::positionToPoint(TEditPosition position, TEditorArea area) const
{
    return m_viewport.cellToPoint(
        positionToCell(layout(), layoutParams(), normalized(position), area));
}

TEditPosition THexEditorCore::pointToPosition(THexPoint point, bool clamp, TEditorArea &area) const
{
    return hitTest(layout(), layoutParams(), m_viewport.geometry(), point, clamp, area);
}

void THexEditorCore::scrollCaretIntoView()
{
    // Scrolling shifts the caret on screen although its position in the data is unchanged, so the
    // host is told.
    if (m_viewport.bringIntoView(caretPoint()))
        view().caretMoved();
}

bool THexEditorCore::autoScrollToward(THexPoint point)
{
    const int lineSize = m_settings.LineSize();
    // Sideways scrolling is held back at a line start and at the end of the data: with lines of
    // 16, position 32 at nibble 0 scrolls only vertically.
    const bool horizontal =
        (m_caret.Pos % lineSize != 0 && m_caret.Pos < Size()) || m_caret.Nibble == 1;
    const int columns = horizontal ? m_viewport.columnsBeyond(point.x) : 0;
    const int lines = m_viewport.linesBeyond(point.y);
    const bool scrolled = (columns || lines) && m_viewport.scrollBy(lines, columns);
    // Follows the scroll because the point is translated with the new scroll position; it runs
    // even when nothing scrolled.
    moveCaretToPoint(point, true);
    return scrolled;
}

void THexEditorCore::moveCaretToPoint(THexPoint point, bool clampToView)
{
    if (clampToView)
        point = m_viewport.pullInside(point);
    // The hit test works on a local copy, so m_editArea stays as it was; a result of eaNone leaves
    // the caret in place.
    TEditorArea area = m_editArea;
    const TEditPosition p = pointToPosition(point, true, area);
    if (area == eaNone || p == m_caret)
        return;
    m_caret = p;
    view().caretMoved();
    view().invalidate();
}

} // namespace quillmark
