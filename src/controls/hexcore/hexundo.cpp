// Recording changes, undo and redo, and the modified state they decide.
#include "controls/hexcore/hexeditorcore.h"

#include <algorithm>
#include <cstring>

namespace quillmark {

bool THexEditorCore::Modified() const
{
    return m_modifiedByHost || m_unrecordedChange || m_undo.changedSinceSavePoint();
}

void THexEditorCore::SetModified(bool modified)
{
    if (modified == Modified())
        return;
    if (modified) {
        m_modifiedByHost = true;
        return;
    }
    m_modifiedByHost = false;
    m_unrecordedChange = false;
    if (m_settings.Options().has(eoUndoAfterSave)) {
        m_undo.markSaved();
    } else {
        m_undo.clear();
        m_redo.clear();
    }
}

void THexEditorCore::SetUndoLimit(int32_t limit)
{
    limit = std::clamp(limit, 100, 10000);
    if (limit == m_undo.limit())
        return;
    m_undo.setLimit(limit);
    m_redo.setLimit(limit);
}

// ---- recording --------------------------------------------------------------------------

void THexEditorCore::record(TChangeKind kind, std::vector<uint8_t> bytes, bool forced)
{
    const auto result = m_undo.add(kind, std::move(bytes), forced, m_editArea, m_caret, m_anchor);
    if (kind == ckCaret)
        return;
    // The edit happens whether or not the list could take it; the host must hear of it.
    if (result == TChangeList::AddResult::Refused)
        m_unrecordedChange = true;
    changed();
}
void THexEditorCore::restoreState(const TChangeItem &item)
{
    m_caret = item.Caret;
    m_anchor = item.Anchor;
    m_editArea = item.Area;
}

const TChangeItem *THexEditorCore::finishStep(TChangeList &list, const TChangeItem &done,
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
                         (m_settings.Options().has(eoGroupUndo) && firstClass == next->GroupClass);
    if (sameRun)
        return next;
    list.advance();
    return nullptr;
}

bool THexEditorCore::undo()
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

bool THexEditorCore::redo()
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
