#pragma once

#include "controls/hexcore/hextypes.h"

#include <cstdint>
#include <vector>

namespace quillmark {

// What a record does to the bytes. A record that put bytes in holds what they replaced (or
// their count, when they were inserted); one that took bytes out holds them.
enum class TChangeEffect : uint8_t { CaretOnly, BytesPut, BytesTaken };

TChangeEffect effectOf(TChangeKind kind);

// The kind of the record that takes a change of `kind` back. Undoing a record files its
// inverse on the redo list, and redo takes that one back in turn, so every kind that puts
// bytes in pairs with one that takes bytes out.
TChangeKind inverse(TChangeKind kind);

// One change record. Bytes holds only what the change needs to be taken back or done again
// (a typed character holds one byte), never a copy of the whole buffer.
struct TChangeItem
{
    std::vector<uint8_t> Bytes;
    TEditorArea Area = eaNone;
    int32_t GroupId = 0; // 0 when recorded outside any group
    uint8_t GroupClass = 0;
    bool Insert = false;
    TChangeKind Kind = ckCaret;
    TEditPosition Caret; // before the change
    TEditPosition Anchor;
};

// Ordered change records with a "last done" index: undo moves the index back without deleting,
// redo moves it forward again, and a new record overwrites the entry just after the index.
// The undo list links to the redo list so that a new change empties it.
class TChangeList
{
public:
    enum class AddResult { Recorded, Merged, Refused };

    TChangeList() = default;
    TChangeList(const TChangeList &) = delete;
    TChangeList &operator=(const TChangeList &) = delete;

    void setLinked(TChangeList *linked) { m_linked = linked; }

    // Records a change made from the given editor state. A caret record (ckCaret, not forced)
    // following another caret record is merged into it, so a run of caret moves costs one
    // record. A full list (limit reached) refuses the record; so does every later record of a
    // group that already lost one, and the group's earlier records are then dropped as well,
    // so that no half of an edit can be taken back on its own.
    AddResult add(TChangeKind kind, std::vector<uint8_t> bytes, bool forced, TEditorArea area,
                  TEditPosition caret, TEditPosition anchor);

    // Groups nest; only the outermost call opens a new group id.
    void beginGroup(uint8_t groupClass);
    void endGroup();
    // Makes the following records carry the given id and class (used when filling the redo
    // list, whose records keep the ids of the ones they came from).
    void setGroup(int32_t id, uint8_t groupClass);

    // The record at the last done index, which then moves back by one; nullptr when none.
    // The pointer stays valid until the next add, clear or limit change.
    const TChangeItem *takeLastDone();
    // Marks the record after the last done index as done again, when there is one.
    bool advance();
    const TChangeItem *lastDoneItem() const;

    void clear();
    void markSaved() { m_savePoint = m_lastDone; }

    int32_t count() const { return static_cast<int32_t>(m_items.size()); }
    const TChangeItem &at(int32_t index) const { return m_items[static_cast<size_t>(index)]; }
    int32_t lastDone() const { return m_lastDone; }
    int32_t savePoint() const { return m_savePoint; }
    int32_t groupId() const { return m_groupId; }
    int32_t depth() const { return m_depth; }

    int32_t limit() const { return m_limit; }
    // Deletes records until at most `limit` remain: done records oldest first, then undone
    // records furthest from the present. The indices follow the records they pointed at.
    void setLimit(int32_t limit);

    // True when a record other than a caret record lies between the save point and the last
    // done index, in either direction, or when the saved state can no longer be reached.
    bool changedSinceSavePoint() const;

private:
    static constexpr int32_t kSavePointLost = INT32_MIN;

    std::vector<TChangeItem> m_items;
    TChangeList *m_linked = nullptr;
    int32_t m_groupId = 0;
    int32_t m_depth = 0;
    uint8_t m_groupClass = 0;
    int32_t m_lastDone = -1;
    int32_t m_savePoint = -1;
    int32_t m_limit = 1000;
    int32_t m_groupFirst = 0;    // index of the open group's first record
    bool m_groupRefused = false; // the open group lost a record
};

} // namespace quillmark
