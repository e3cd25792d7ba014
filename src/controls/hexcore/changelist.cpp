/*
 * Keeps a history of edit records in one vector and tracks the present with an index, so stepping
 * back deletes nothing. A new record goes into the slot after that index, and on success it clears
 * the linked list. The save point is an index into the same vector, which is why adding, clearing
 * and trimming each have to keep it in step. Groups tie records together through a shared id, and
 * a group that meets the limit gives up its records as a whole.
 */
#include "controls/hexcore/changelist.h"

#include <algorithm>

namespace quillmark {

TChangeEffect effectOf(TChangeKind kind)
{
    switch (kind) {
    case ckCaret:
        break;
    case ckWritten:
    case ckHexInserted:
    case ckBytesInserted:
        return TChangeEffect::BytesPut;
    case ckByteTaken:
    case ckNibblesRemoved:
    case ckSelectionRemoved:
        return TChangeEffect::BytesTaken;
    }
    return TChangeEffect::CaretOnly;
}

TChangeKind inverse(TChangeKind kind)
{
    switch (kind) {
    case ckCaret:
        break;
    case ckWritten:
        return ckByteTaken;
    case ckByteTaken:
        return ckWritten;
    case ckHexInserted:
        return ckNibblesRemoved;
    case ckNibblesRemoved:
        return ckHexInserted;
    case ckBytesInserted:
        return ckSelectionRemoved;
    case ckSelectionRemoved:
        return ckBytesInserted;
    }
    return ckCaret;
}

TChangeList::AddResult TChangeList::add(TChangeKind kind, std::vector<uint8_t> bytes, bool forced,
                                        TEditorArea area, TEditPosition caret, TEditPosition anchor)
{
    // This comes before the refusal tests, so a repeated caret move merges even when the list is
    // full. The older record stays as it is and keeps the position from before the whole run.
    if (kind == ckCaret && !forced && m_lastDone >= 0 &&
        m_items[static_cast<size_t>(m_lastDone)].Kind == ckCaret)
        return AddResult::Merged;
    if (m_depth > 0 && m_groupRefused)
        return AddResult::Refused;
    // Measured from the last done index, not from count(), because undone entries get overwritten.
    // With a limit of 1000, a last done index of 999 is refused, but after one undo there is room
    // again.
    if (m_lastDone >= m_limit - 1) {
        if (m_depth > 0) {
            // Drop what the group recorded so far: undoing a part of an edit would leave bytes
            // that never existed together.
            m_groupRefused = true;
            if (m_groupFirst <= m_lastDone) {
                m_items.resize(static_cast<size_t>(m_groupFirst));
                m_lastDone = m_groupFirst - 1;
            }
        }
        return AddResult::Refused;
    }
    const int32_t index = m_lastDone + 1;
    if (m_savePoint != kSavePointLost && index <= m_savePoint) {
        // The saved state lies in the future that this record overwrites. When everything on
        // the way there only moved the caret, the present bytes are the saved ones.
        bool dataOnTheWay = false;
        // With the save point at 4 and the last done index at 1, records 2 to 4 are checked. If
        // all are caret records, the save point moves to 1.
        for (int32_t i = index; i <= m_savePoint; ++i)
            dataOnTheWay = dataOnTheWay || m_items[static_cast<size_t>(i)].Kind != ckCaret;
        m_savePoint = dataOnTheWay ? kSavePointLost : m_lastDone;
    }
    m_lastDone = index;
    if (index == count())
        m_items.emplace_back();
    TChangeItem &item = m_items[static_cast<size_t>(index)];
    item.GroupId = m_depth > 0 ? m_groupId : 0;
    item.GroupClass = m_depth > 0 ? m_groupClass : uint8_t(kind);
    item.Kind = kind;
    item.Bytes = std::move(bytes);
    item.Insert = forced;
    item.Area = area;
    item.Caret = caret;
    item.Anchor = anchor;
    // Merged and refused records return earlier and leave the linked list alone.
    if (m_linked)
        m_linked->clear();
    return AddResult::Recorded;
}

void TChangeList::beginGroup(uint8_t groupClass)
{
    if (m_depth == 0) {
        m_groupClass = groupClass;
        ++m_groupId;
        // Zero marks ungrouped records, so the counter steps past it.
        if (m_groupId == 0)
            m_groupId = 1;
        m_groupFirst = m_lastDone + 1;
        m_groupRefused = false;
    }
    ++m_depth;
}

void TChangeList::endGroup()
{
    if (m_depth > 0)
        --m_depth;
    if (m_depth == 0)
        m_groupRefused = false;
}

void TChangeList::setGroup(int32_t id, uint8_t groupClass)
{
    m_groupId = id;
    m_groupClass = groupClass;
    // Assigned rather than incremented, so a single endGroup closes this group whatever the depth
    // was before.
    m_depth = 1;
    m_groupFirst = m_lastDone + 1;
    m_groupRefused = false;
}

const TChangeItem *TChangeList::takeLastDone()
{
    if (m_lastDone < 0)
        return nullptr;
    return &m_items[static_cast<size_t>(m_lastDone--)];
}

bool TChangeList::advance()
{
    if (m_lastDone >= count() - 1)
        return false;
    ++m_lastDone;
    return true;
}

const TChangeItem *TChangeList::lastDoneItem() const
{
    return m_lastDone >= 0 ? &m_items[static_cast<size_t>(m_lastDone)] : nullptr;
}

void TChangeList::clear()
{
    m_items.clear();
    m_depth = 0;
    m_lastDone = -1;
    // Equal to m_lastDone, so a freshly cleared list counts as unchanged.
    m_savePoint = -1;
    m_groupRefused = false;
}

void TChangeList::setLimit(int32_t limit)
{
    m_limit = std::max(1, limit);
    int32_t excess = count() - m_limit;
    if (excess <= 0)
        return;
    // With 10 records, last done index 2 and limit 4, the excess is 6: three done records go from
    // the front, then three undone ones from the back.
    const int32_t front = std::min(excess, m_lastDone + 1);
    m_items.erase(m_items.begin(), m_items.begin() + front);
    m_lastDone -= front;
    // A result of -1 is still reachable, being the state before the oldest remaining record;
    // anything lower has lost its way back.
    if (m_savePoint != kSavePointLost)
        m_savePoint = m_savePoint - front < -1 ? kSavePointLost : m_savePoint - front;
    excess -= front;
    if (excess > 0) {
        m_items.resize(m_items.size() - static_cast<size_t>(excess));
        if (m_savePoint >= count())
            m_savePoint = kSavePointLost;
    }
}

bool TChangeList::changedSinceSavePoint() const
{
    if (m_savePoint == kSavePointLost)
        return true;
    // A save point of 2 and a last done index of 5 differ by records 3, 4 and 5, and the same
    // three count when the two are swapped.
    const int32_t from = std::min(m_savePoint, m_lastDone) + 1;
    const int32_t to = std::max(m_savePoint, m_lastDone);
    for (int32_t i = from; i <= to; ++i)
        if (m_items[static_cast<size_t>(i)].Kind != ckCaret)
            return true;
    return false;
}

} // namespace quillmark
