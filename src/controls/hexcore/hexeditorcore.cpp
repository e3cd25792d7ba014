#include "controls/hexcore/hexeditorcore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quillmark {

namespace {

HexViewHost &nullView()
{
    static HexViewHost view;
    return view;
}

// Room for edits after SetData, so that typing into a large buffer moves the tail instead of
// reallocating (and faulting in) a copy of the whole buffer.
size_t headroomFor(size_t size)
{
    return size / 32 + 4096;
}

} // namespace

TEditCharMapping defaultCharMapping()
{
    TEditCharMapping m{};
    for (int i = 0; i < 256; ++i)
        m[static_cast<size_t>(i)] = (i >= 32 && i <= 127) ? char16_t(i) : u'.';
    return m;
}

HexEditorCore::HexEditorCore(HexViewHost *view) : m_view(view ? view : &nullView())
{
    m_undo.setLinked(&m_redo);
}

void HexEditorCore::setView(HexViewHost *view)
{
    m_view = view ? view : &nullView();
}

// ---- data -------------------------------------------------------------------------------

void HexEditorCore::SetData(const uint8_t *data, int32_t size)
{
    if (!m_buffer.empty() && data == m_buffer.data() && size == Size())
        return;
    if (!data || size <= 0) {
        ClearData();
        return;
    }
    std::vector<uint8_t> copy;
    copy.reserve(static_cast<size_t>(size) + headroomFor(static_cast<size_t>(size)));
    copy.assign(data, data + size);
    m_buffer = std::move(copy);
    resetAfterData();
}

void HexEditorCore::SetData(std::span<const uint8_t> data)
{
    SetData(data.data(), static_cast<int32_t>(std::min<size_t>(data.size(), INT32_MAX)));
}

void HexEditorCore::ClearData()
{
    if (m_buffer.empty())
        return;
    m_buffer = {};
    resetAfterData();
}

void HexEditorCore::resetAfterData()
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

bool HexEditorCore::InsertBytes(int32_t index, const uint8_t *bytes, int32_t count)
{
    if (index < 0 || index > Size() || !bytes || count <= 0)
        return false;
    m_buffer.insert(m_buffer.begin() + index, bytes, bytes + count);
    layoutChangedByData();
    return true;
}

bool HexEditorCore::DeleteBytes(int32_t index, int32_t count)
{
    if (m_buffer.empty() || count <= 0 || index < 0 || int64_t(index) + count > Size())
        return false;
    if (count == Size())
        m_buffer = {};
    else
        m_buffer.erase(m_buffer.begin() + index, m_buffer.begin() + index + count);
    layoutChangedByData();
    return true;
}

void HexEditorCore::layoutChangedByData()
{
    UpdateLayout();
}

std::vector<uint8_t> HexEditorCore::bytesAt(int32_t index, int32_t count) const
{
    if (index < 0 || count <= 0 || index >= Size())
        return {};
    count = std::min(count, Size() - index);
    return {m_buffer.begin() + index, m_buffer.begin() + index + count};
}

std::vector<uint8_t> HexEditorCore::selectedBytes() const
{
    return bytesAt(SelStart().Pos, SelLength().bytes);
}

// ---- positions --------------------------------------------------------------------------

TEditPosition HexEditorCore::normalized(TEditPosition p) const
{
    // With no area shown the caret still keeps a place in the data.
    return normalizePosition(p, m_editArea == eaNone ? eaDigits : m_editArea, Size());
}

void HexEditorCore::normalizeBoth()
{
    m_caret = normalized(m_caret);
    m_anchor = normalized(m_anchor);
}

void HexEditorCore::SetCaret(TEditPosition position)
{
    if (position == m_caret)
        return;
    m_caret = position;
    normalizeBoth();
    view().caretMoved();
    view().invalidate();
}

void HexEditorCore::SetAnchor(TEditPosition position)
{
    if (position == m_anchor)
        return;
    m_anchor = position;
    normalizeBoth();
    view().caretMoved();
    view().invalidate();
}

SelectionLength HexEditorCore::SelLength() const
{
    return {std::abs(m_caret.Pos - m_anchor.Pos), std::abs(m_caret.Nibble - m_anchor.Nibble)};
}

// ---- settings ---------------------------------------------------------------------------

void HexEditorCore::applyAreaRules()
{
    if (m_editArea == eaNone)
        m_editArea = eaDigits;
    if (m_editArea == eaAddress && !m_drawStyles.has(edAddress))
        m_editArea = eaDigits;
    if (m_editArea == eaDigits && !m_drawStyles.has(edDigits))
        m_editArea = eaText;
    if (m_editArea == eaText && !m_drawStyles.has(edText))
        m_editArea = m_drawStyles.has(edDigits) ? eaDigits : eaNone;
}

void HexEditorCore::SetEditArea(TEditorArea area)
{
    if (area == m_editArea)
        return;
    m_editArea = area;
    applyAreaRules();
    normalizeBoth();
    view().caretMoved();
    view().invalidate();
}

void HexEditorCore::SetDrawStyles(TEditorDrawStyles styles)
{
    m_drawStyles = styles;
    applyAreaRules();
    normalizeBoth();
    UpdateLayout();
}

void HexEditorCore::SetLineSize(int lineSize)
{
    lineSize = std::clamp(lineSize, 1, 128);
    if (lineSize == m_lineSize)
        return;
    m_lineSize = lineSize;
    // A grouping wider than the line would leave the line without its last gap rule.
    m_digitGrouping = std::min(m_digitGrouping, std::min(m_lineSize, 8));
    UpdateLayout();
}

void HexEditorCore::SetDigitGrouping(int grouping)
{
    grouping = std::clamp(grouping, 1, std::min(m_lineSize, 8));
    if (grouping == m_digitGrouping)
        return;
    m_digitGrouping = grouping;
    UpdateLayout();
}

void HexEditorCore::SetAddressSize(int digits)
{
    digits = std::clamp(digits, 2, 10);
    if (digits == m_addressSize)
        return;
    m_addressSize = digits;
    UpdateLayout();
}

void HexEditorCore::SetAddressOffset(int32_t offset)
{
    if (offset == m_addressOffset)
        return;
    m_addressOffset = offset;
    view().invalidate();
}

void HexEditorCore::SetAddressPrefix(const std::string &prefix)
{
    if (prefix == m_addressPrefix)
        return;
    m_addressPrefix = prefix;
    UpdateLayout();
}

void HexEditorCore::SetCharMapping(const TEditCharMapping &mapping)
{
    if (mapping == m_charMapping)
        return;
    m_charMapping = mapping;
    if (m_drawStyles.has(edText))
        view().invalidate();
}

std::string HexEditorCore::addressText(int32_t line) const
{
    // Addresses wrap at 16^AddressSize computed in 32 bits: 8 digits and more never wrap.
    uint32_t address = uint32_t(int64_t(line) * m_lineSize) + uint32_t(m_addressOffset);
    if (m_addressSize < 8)
        address %= uint32_t(1) << (4 * m_addressSize);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.*x", m_addressSize, address);
    return m_addressPrefix + digits;
}

bool HexEditorCore::Modified() const
{
    return m_modifiedByHost || m_unrecordedChange || m_undo.changedSinceSavePoint();
}

void HexEditorCore::SetModified(bool modified)
{
    if (modified == Modified())
        return;
    if (modified) {
        m_modifiedByHost = true;
        return;
    }
    m_modifiedByHost = false;
    m_unrecordedChange = false;
    if (m_options.has(eoUndoAfterSave)) {
        m_undo.markSaved();
    } else {
        m_undo.clear();
        m_redo.clear();
    }
}

void HexEditorCore::SetUndoLimit(int32_t limit)
{
    limit = std::clamp(limit, 100, 10000);
    if (limit == m_undo.limit())
        return;
    m_undo.setLimit(limit);
    m_redo.setLimit(limit);
}

// ---- recording --------------------------------------------------------------------------

void HexEditorCore::record(TChangeKind kind, std::vector<uint8_t> bytes, bool forced)
{
    const auto result = m_undo.add(kind, std::move(bytes), forced, m_editArea, m_caret, m_anchor);
    if (kind == ckCaret)
        return;
    // The edit happens whether or not the list could take it; the host must hear of it.
    if (result == TChangeList::AddResult::Refused)
        m_unrecordedChange = true;
    changed();
}

// ---- layout and view --------------------------------------------------------------------

HexLayoutParams HexEditorCore::layoutParams() const
{
    HexLayoutParams p;
    p.drawStyles = m_drawStyles;
    p.lineSize = m_lineSize;
    p.digitGrouping = m_digitGrouping;
    p.prefixLength = static_cast<int>(m_addressPrefix.size());
    p.addressSize = m_addressSize;
    p.size = Size();
    return p;
}

void HexEditorCore::setMetrics(int cellWidth, int lineHeight)
{
    m_cellWidth = std::max(1, cellWidth);
    m_lineHeight = std::max(1, lineHeight);
    UpdateLayout();
}

HexViewGeometry HexEditorCore::geometry() const
{
    return {m_cellWidth, m_lineHeight, m_leftColumn, m_topLine};
}

int32_t HexEditorCore::visibleLines() const
{
    return std::max(0, view().clientHeight()) / m_lineHeight;
}

int HexEditorCore::visibleColumns() const
{
    return std::max(0, view().clientWidth()) / m_cellWidth;
}

int32_t HexEditorCore::maxTopLine() const
{
    return std::max(0, layout().totalLines - visibleLines());
}

int HexEditorCore::maxLeftColumn() const
{
    return std::max(0, layout().totalColumns - visibleColumns());
}

int HexEditorCore::bytesPerViewWidth() const
{
    return quillmark::bytesPerViewWidth(m_editArea, view().clientWidth(), m_cellWidth,
                                        m_digitGrouping);
}

bool HexEditorCore::scrollTo(int32_t topLine, int leftColumn)
{
    topLine = std::clamp(topLine, 0, maxTopLine());
    leftColumn = std::clamp(leftColumn, 0, maxLeftColumn());
    if (topLine == m_topLine && leftColumn == m_leftColumn)
        return false;
    m_topLine = topLine;
    m_leftColumn = leftColumn;
    view().layoutChanged();
    view().invalidate();
    return true;
}

bool HexEditorCore::scrollBy(int32_t lines, int columns)
{
    return scrollTo(
        static_cast<int32_t>(std::clamp<int64_t>(int64_t(m_topLine) + lines, INT32_MIN, INT32_MAX)),
        static_cast<int>(
            std::clamp<int64_t>(int64_t(m_leftColumn) + columns, INT32_MIN, INT32_MAX)));
}

void HexEditorCore::UpdateLayout()
{
    m_leftColumn = std::clamp(m_leftColumn, 0, maxLeftColumn());
    m_topLine = std::clamp(m_topLine, 0, maxTopLine());
    view().layoutChanged();
    view().invalidate();
}

HexPoint HexEditorCore::positionToPoint(TEditPosition position, TEditorArea area) const
{
    const HexCell cell = positionToCell(layout(), layoutParams(), normalized(position), area);
    const int64_t x = (int64_t(cell.column) - m_leftColumn) * m_cellWidth;
    const int64_t y = (int64_t(cell.line) - m_topLine) * m_lineHeight;
    return {static_cast<int>(std::clamp<int64_t>(x, INT32_MIN / 2, INT32_MAX / 2)),
            static_cast<int>(std::clamp<int64_t>(y, INT32_MIN / 2, INT32_MAX / 2))};
}

TEditPosition HexEditorCore::pointToPosition(HexPoint point, bool clamp, TEditorArea &area) const
{
    return hitTest(layout(), layoutParams(), geometry(), point, clamp, area);
}

bool HexEditorCore::insideTextRect(HexPoint p) const
{
    return p.x >= 0 && p.y >= 0 && p.x < visibleColumns() * m_cellWidth &&
           p.y < visibleLines() * m_lineHeight;
}

bool HexEditorCore::caretInsideView() const
{
    return insideTextRect(caretPoint());
}

namespace {

// Cells or lines a coordinate lies beyond [0, extent): negative before, positive after.
int stepsBeyond(int v, int extent, int unit)
{
    if (v < 0)
        return -((-v + unit - 1) / unit);
    if (v >= extent)
        return (v - extent) / unit + 1;
    return 0;
}

} // namespace

void HexEditorCore::scrollCaretIntoView()
{
    const HexPoint p = caretPoint();
    // A view of no size (headless, or not laid out yet) has nothing to bring the caret into.
    const int columns =
        visibleColumns() > 0 ? stepsBeyond(p.x, visibleColumns() * m_cellWidth, m_cellWidth) : 0;
    const int lines =
        visibleLines() > 0 ? stepsBeyond(p.y, visibleLines() * m_lineHeight, m_lineHeight) : 0;
    if (columns || lines) {
        scrollBy(lines, columns);
        view().caretMoved();
    }
}

bool HexEditorCore::autoScrollToward(HexPoint point)
{
    const bool horizontal =
        (m_caret.Pos % m_lineSize != 0 && m_caret.Pos < Size()) || m_caret.Nibble == 1;
    const int columns = horizontal && visibleColumns() > 0
                            ? stepsBeyond(point.x, visibleColumns() * m_cellWidth, m_cellWidth)
                            : 0;
    const int lines =
        visibleLines() > 0 ? stepsBeyond(point.y, visibleLines() * m_lineHeight, m_lineHeight) : 0;
    const bool scrolled = (columns || lines) && scrollBy(lines, columns);
    moveCaretToPoint(point, true);
    return scrolled;
}

void HexEditorCore::moveCaretToPoint(HexPoint point, bool clampToView)
{
    if (clampToView) {
        const int right = visibleColumns() * m_cellWidth - m_cellWidth;
        const int bottom = visibleLines() * m_lineHeight - m_lineHeight;
        if (point.x < 0 && m_leftColumn > 0)
            point.x = 0;
        if (point.x > right && m_leftColumn < maxLeftColumn())
            point.x = std::max(0, right);
        if (point.y < 0 && m_topLine > 0)
            point.y = 0;
        if (point.y > bottom && m_topLine < maxTopLine())
            point.y = std::max(0, bottom);
    }
    TEditorArea area = m_editArea;
    const TEditPosition p = pointToPosition(point, true, area);
    if (area == eaNone || p == m_caret)
        return;
    m_caret = p;
    view().caretMoved();
    view().invalidate();
}

// ---- commands ---------------------------------------------------------------------------

bool HexEditorCore::editable() const
{
    return !m_buffer.empty() && !m_readOnly && m_editArea != eaNone;
}

bool HexEditorCore::CommandEnabled(TEditCommand command) const
{
    if (!view().acceptsCommands())
        return false;
    const int32_t size = Size();
    const int32_t pos = m_caret.Pos;
    const int ls = m_lineSize;
    const bool area = m_editArea != eaNone;
    const bool selBytes = SelLength().bytes > 0;
    TEditCommand base = command;
    if (command >= ecSelLeft && command <= ecSelGotoXY)
        base = static_cast<TEditCommand>(command - (ecSelLeft - ecLeft));
    switch (base) {
    case ecLeft:
        return pos > 0 || (m_editArea == eaDigits && m_caret.Nibble > 0);
    case ecRight:
    case ecDown:
    case ecDataEnd:
        return area && pos < size;
    case ecUp:
    case ecPageUp:
        return pos >= ls;
    case ecLineStart:
        return area && pos % ls > 0;
    case ecLineEnd:
        return area && pos % ls < std::min(ls - 1, size);
    case ecPageDown:
        return area && pos < ls * (size / ls);
    case ecPageLeft:
        return area && bytesPerViewWidth() > 0 && pos % ls > 0;
    case ecPageRight:
        return area && bytesPerViewWidth() >= 1 && pos % ls < std::min(ls - 1, size);
    case ecPageTop:
        return area && pos > 0 && pos / ls != m_topLine;
    case ecPageBottom:
        return area && pos < size && (view().clientHeight() - caretPoint().y) / m_lineHeight != 1;
    case ecDataStart:
        return pos > 0;
    case ecGotoXY:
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
        return !m_readOnly && m_undo.lastDone() >= 0;
    case ecRedo:
        return !m_readOnly && m_redo.lastDone() >= 0;
    case ecCopy:
        return !m_buffer.empty() && !SelLength().isEmpty();
    case ecCut:
        return !m_buffer.empty() && !SelLength().isEmpty() && !m_readOnly;
    case ecPaste:
        return !m_readOnly && area && !view().clipboard().isEmpty();
    case ecChar:
        // Typing into the address column would only insert a stray zero byte.
        return !m_readOnly && (m_editArea == eaDigits || m_editArea == eaText);
    case ecInsertHex:
        return !m_readOnly && m_editArea == eaDigits;
    case ecInsertBytes:
        return !m_readOnly && area;
    case ecDeleteLeft:
        return editable() && (selBytes || pos > 0);
    case ecDeleteRight:
        return editable() && (selBytes || pos < size);
    case ecDeleteToLineStart:
        return editable() && (selBytes || pos % ls > 0);
    case ecDeleteToLineEnd:
        return editable() && (selBytes || pos % ls < std::min(ls, size));
    case ecDeleteLine:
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
        return !m_buffer.empty() && !m_readOnly;
    case ecInsertMode:
        return m_overwrite;
    case ecOverwriteMode:
        return !m_overwrite;
    case ecToggleMode:
    case ecFocusIn:
    case ecFocusOut:
        return true;
    default:
        return false;
    }
}

bool HexEditorCore::ExecuteCommand(TEditCommand command, const HexCommandParam &param)
{
    if (!CommandEnabled(command))
        return false;
    bool ok = true;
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
            m_overwrite = command == ecOverwriteMode || (command == ecToggleMode && !m_overwrite);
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
    view().invalidate();
    return ok;
}

TEditPosition HexEditorCore::stepBack(TEditPosition p) const
{
    if (m_editArea == eaDigits) {
        if (p.Nibble > 0)
            return {p.Pos, 0};
        return p.Pos > 0 ? TEditPosition{p.Pos - 1, 1} : p;
    }
    return {std::max(0, p.Pos - 1), 0};
}

TEditPosition HexEditorCore::stepForward(TEditPosition p) const
{
    if (m_editArea == eaDigits && p.Nibble == 0 && p.Pos < Size())
        return {p.Pos, 1};
    return {p.Pos + 1, 0};
}

bool HexEditorCore::runNavigation(TEditCommand command, const HexCommandParam &param)
{
    const bool select = command >= ecSelLeft;
    const TEditCommand base =
        select ? static_cast<TEditCommand>(command - (ecSelLeft - ecLeft)) : command;
    TEditPosition p = m_caret;
    TEditorArea area = m_editArea;
    if (base == ecGotoXY) {
        if (!std::holds_alternative<HexPoint>(param))
            return false;
        p = pointToPosition(std::get<HexPoint>(param), false, area);
        if (area == eaNone)
            return false;
    }
    recordCaret(false);
    const int ls = m_lineSize;
    const int32_t lineStart = p.Pos - p.Pos % ls;
    switch (base) {
    case ecLeft:
        p = stepBack(p);
        break;
    case ecRight:
        p = stepForward(p);
        break;
    case ecUp:
        p.Pos -= ls;
        break;
    case ecDown:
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
        p.Pos -= std::min(visibleLines(), p.Pos / ls) * ls;
        break;
    case ecPageDown:
        p.Pos += std::min(visibleLines(), (Size() - p.Pos) / ls) * ls;
        break;
    case ecPageLeft:
        p.Pos -= std::min(bytesPerViewWidth(), p.Pos % ls);
        break;
    case ecPageRight:
        p.Pos += std::min(bytesPerViewWidth(), ls - p.Pos % ls - 1);
        break;
    case ecPageTop:
        p.Pos -= (caretPoint().y / m_lineHeight) * ls;
        break;
    case ecPageBottom:
        p.Pos += ((view().clientHeight() - caretPoint().y) / m_lineHeight - 1) * ls;
        break;
    case ecDataStart:
        p = {0, 0};
        break;
    case ecDataEnd:
        p = {Size(), 0};
        break;
    case ecGotoXY:
        m_editArea = area;
        break;
    default:
        return false;
    }
    m_caret = p;
    normalizeBoth();
    if (!select)
        collapse();
    scrollCaretIntoView();
    view().caretMoved();
    return true;
}

bool HexEditorCore::scrollCommandEnabled(TEditCommand command) const
{
    switch (command) {
    case ecScrollUp:
        return m_topLine > 0;
    case ecScrollDown:
        return m_topLine < maxTopLine();
    case ecScrollLeft:
        return m_leftColumn > 0;
    case ecScrollRight:
        return m_leftColumn < maxLeftColumn();
    case ecScrollToCaret: {
        const HexPoint c = caretPoint();
        const int dx = c.x - view().clientWidth() / 2;
        const int dy = c.y - view().clientHeight() / 2;
        return (m_leftColumn > 0 && dx < 0) ||
               (m_leftColumn < maxLeftColumn() && dx > m_cellWidth) || (m_topLine > 0 && dy < 0) ||
               (m_topLine < maxTopLine() && dy > m_lineHeight);
    }
    default:
        return false;
    }
}

bool HexEditorCore::scrollCommand(TEditCommand command)
{
    const bool area = m_editArea != eaNone;
    const int right = visibleColumns() * m_cellWidth;
    switch (command) {
    case ecScrollUp:
        scrollBy(-1, 0);
        if (area && caretPoint().y >= visibleLines() * m_lineHeight - m_lineHeight &&
            m_caret.Pos >= m_lineSize) {
            m_caret.Pos -= m_lineSize;
            normalizeBoth();
            collapse();
            view().caretMoved();
        }
        return true;
    case ecScrollDown:
        scrollBy(1, 0);
        if (area && caretPoint().y <= 0 && m_caret.Pos < Size()) {
            m_caret.Pos = std::min(Size(), m_caret.Pos + m_lineSize);
            normalizeBoth();
            collapse();
            view().caretMoved();
        }
        return true;
    case ecScrollLeft:
        if (!area) {
            scrollBy(0, -1);
            return true;
        }
        if (positionToPoint({0, 0}, m_editArea).x < right - m_cellWidth) {
            scrollBy(0, -1);
            const HexPoint c = caretPoint();
            if (c.x >= right && (m_caret.Pos % m_lineSize > 0 || m_caret.Nibble > 0))
                ExecuteCommand(ecLeft);
        }
        return true;
    case ecScrollRight:
        if (!area) {
            scrollBy(0, 1);
            return true;
        }
        if (positionToPoint({m_lineSize - 1, 1}, m_editArea).x > 0) {
            scrollBy(0, 1);
            const HexPoint c = caretPoint();
            const bool lastByte = m_caret.Pos % m_lineSize == m_lineSize - 1;
            if (c.x < 0 && (!lastByte || m_caret.Nibble == 0))
                ExecuteCommand(ecRight);
        }
        return true;
    case ecScrollToCaret: {
        const HexPoint c = caretPoint();
        const int dx = c.x - view().clientWidth() / 2;
        const int dy = c.y - view().clientHeight() / 2;
        scrollBy(dy / m_lineHeight, dx / m_cellWidth);
        view().caretMoved();
        return true;
    }
    default:
        return false;
    }
}

// ---- undo and redo ----------------------------------------------------------------------

void HexEditorCore::restoreState(const TChangeItem &item)
{
    m_caret = item.Caret;
    m_anchor = item.Anchor;
    m_editArea = item.Area;
}

const TChangeItem *HexEditorCore::finishStep(TChangeList &list, const TChangeItem &done,
                                             uint8_t firstClass)
{
    applyAreaRules();
    normalizeBoth();
    if (done.Kind != ckCaret)
        changed();
    const TChangeItem *next = list.takeLastDone();
    if (!next)
        return nullptr;
    const bool sameRun = (done.GroupId != 0 && done.GroupId == next->GroupId) ||
                         (m_options.has(eoGroupUndo) && firstClass == next->GroupClass);
    if (sameRun)
        return next;
    list.advance();
    return nullptr;
}

bool HexEditorCore::undo()
{
    const TChangeItem *e = m_undo.takeLastDone();
    if (!e)
        return false;
    const uint8_t firstClass = e->GroupClass;
    while (e) {
        const int32_t n = static_cast<int32_t>(e->Bytes.size());
        const int32_t m = std::max(0, std::min(n, Size() - e->Caret.Pos));
        const TChangeEffect effect = effectOf(e->Kind);
        m_redo.setGroup(e->GroupId, e->GroupClass);
        // Put bytes are taken back, so redo must put the present ones again; taken bytes come
        // back, so redo must take them out again.
        if (effect == TChangeEffect::BytesPut)
            m_redo.add(inverse(e->Kind), bytesAt(e->Caret.Pos, m), e->Insert, m_editArea, m_caret,
                       m_anchor);
        else
            m_redo.add(inverse(e->Kind), e->Bytes, true, m_editArea, m_caret, m_anchor);
        restoreState(*e);
        if (effect == TChangeEffect::BytesPut) {
            if (e->Insert)
                DeleteBytes(e->Caret.Pos, n);
            else if (!m_buffer.empty() && m > 0)
                std::memcpy(m_buffer.data() + e->Caret.Pos, e->Bytes.data(), size_t(m));
        } else if (effect == TChangeEffect::BytesTaken) {
            InsertBytes(SelStart().Pos, e->Bytes.data(), n);
        }
        e = finishStep(m_undo, *e, firstClass);
    }
    m_redo.endGroup();
    if (!caretInsideView() && CommandEnabled(ecScrollToCaret))
        scrollCommand(ecScrollToCaret);
    view().caretMoved();
    return true;
}

bool HexEditorCore::redo()
{
    const TChangeItem *e = m_redo.takeLastDone();
    if (!e)
        return false;
    const uint8_t firstClass = e->GroupClass;
    while (e) {
        // Redo where the change was undone: the caret may have moved since the undo without
        // leaving a record (a run of caret moves keeps only its first).
        if (m_undo.advance()) {
            restoreState(*m_undo.lastDoneItem());
            normalizeBoth();
        }
        const int32_t n = static_cast<int32_t>(e->Bytes.size());
        const TEditPosition s = SelStart();
        // A redo record is the inverse of what was undone: applying it is undoing it.
        const TChangeEffect effect = effectOf(e->Kind);
        if (effect == TChangeEffect::BytesPut) {
            DeleteBytes(s.Pos, n);
        } else if (effect == TChangeEffect::BytesTaken) {
            if (e->Insert) {
                InsertBytes(s.Pos, e->Bytes.data(), n);
            } else if (!m_buffer.empty()) {
                const int32_t count = std::max(0, std::min(n, Size() - s.Pos));
                if (count > 0)
                    std::memcpy(m_buffer.data() + s.Pos, e->Bytes.data(), size_t(count));
            }
        }
        restoreState(*e);
        e = finishStep(m_redo, *e, firstClass);
    }
    if (!caretInsideView() && CommandEnabled(ecScrollToCaret))
        scrollCommand(ecScrollToCaret);
    view().caretMoved();
    return true;
}

} // namespace quillmark
