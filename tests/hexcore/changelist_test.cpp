/*
 * Checks the record list behind undo and redo, and the two functions that classify change kinds.
 * The list is a row of records with a position on the last one done: takeLastDone steps back and
 * hands out a record, advance steps forward again, and add writes after the position, replacing
 * whatever was undone there. Groups, the save point and the size limit have to stay right while
 * that position moves, so the tests step back and forth and then look at count, lastDone and the
 * records. The last test covers effectOf and inverse, on which undoing a change by its opposite
 * rests.
 */
#include "controls/hexcore/changelist.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace quillmark;

namespace {

using Add = TChangeList::AddResult;

// Hands the same position to both trailing arguments and leaves the second one empty, so that the
// tests vary just the kind, the forced flag and a number to recognise a record by.
Add add(TChangeList &list, TChangeKind kind, bool forced = false, TEditPosition caret = {})
{
    return list.add(kind, {}, forced, eaDigits, caret, caret);
}

TEST(ChangeList, CaretRunsCostOneRecordUnlessForced)
{
    TChangeList list;
    EXPECT_EQ(add(list, ckCaret, false, {1, 0}), Add::Recorded);
    EXPECT_EQ(add(list, ckCaret, false, {2, 0}), Add::Merged);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0).Caret, (TEditPosition{1, 0})) << "the run keeps the caret it began at";
    // Forcing breaks the run, so this caret record stands beside the one before it. The caret
    // record added after ckWritten needs no forcing, because merging looks at the latest record,
    // which is no longer a caret.
    EXPECT_EQ(add(list, ckCaret, true), Add::Recorded);
    EXPECT_EQ(add(list, ckWritten), Add::Recorded);
    EXPECT_EQ(add(list, ckCaret), Add::Recorded);
    EXPECT_EQ(list.count(), 4);
}

TEST(ChangeList, GroupsGiveIdsAndClasses)
{
    // The outermost beginGroup decides id and class; a nested one merely deepens the count. Record
    // 2 comes after the inner endGroup but before the outer one, so it still shares id and class
    // with record 1.
    TChangeList list;
    add(list, ckWritten);
    list.beginGroup(gcTyping);
    list.beginGroup(gcNibbleDelete); // nested: same group
    add(list, ckNibblesRemoved);
    list.endGroup();
    add(list, ckWritten);
    list.endGroup();
    // The depth must stop at zero here. If it went to -1, the next beginGroup would bring it back
    // to 0 and the ckSelectionRemoved record would be treated as ungrouped.
    list.endGroup(); // one too many is harmless
    list.beginGroup(gcDelete);
    add(list, ckSelectionRemoved);
    list.endGroup();

    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.at(0).GroupId, 0);
    EXPECT_EQ(list.at(0).GroupClass, ckWritten) << "outside a group the class is the kind";
    EXPECT_EQ(list.at(1).GroupId, list.at(2).GroupId);
    EXPECT_EQ(list.at(1).GroupClass, gcTyping);
    EXPECT_EQ(list.at(2).GroupClass, gcTyping);
    EXPECT_NE(list.at(3).GroupId, list.at(1).GroupId);
    EXPECT_EQ(list.at(3).GroupClass, gcDelete);
    EXPECT_EQ(list.depth(), 0);
}

TEST(ChangeList, TakeAdvanceAndOverwrite)
{
    TChangeList redo;
    TChangeList undo;
    undo.setLinked(&redo);
    add(undo, ckWritten, false, {0, 0});
    add(undo, ckWritten, false, {1, 0});
    add(redo, ckByteTaken);
    // Taking record 1 leaves the position at 0. The first advance returns to 1, and the second
    // fails because nothing undone is left ahead.
    EXPECT_EQ(undo.takeLastDone()->Caret.Pos, 1);
    EXPECT_EQ(undo.lastDone(), 0);
    EXPECT_TRUE(undo.advance());
    EXPECT_FALSE(undo.advance());
    undo.takeLastDone();
    // Moving the position back and forth must not touch the linked list; the add that follows is
    // what empties it.
    EXPECT_EQ(redo.count(), 1);
    add(undo, ckHexInserted, false, {5, 0});
    EXPECT_EQ(undo.count(), 2) << "the undone record is overwritten";
    EXPECT_EQ(undo.at(1).Kind, ckHexInserted);
    EXPECT_EQ(redo.count(), 0) << "a new change empties the linked list";
    undo.clear();
    EXPECT_EQ(undo.takeLastDone(), nullptr);
}

TEST(ChangeList, SavePointInBothDirections)
{
    TChangeList list;
    // The save mark lands on record 1, the first written one. Stepping back from record 3 to
    // record 1 therefore counts as unchanged, while one step further to record 0 means saved data
    // has been undone.
    add(list, ckCaret);
    add(list, ckWritten);
    list.markSaved();
    EXPECT_FALSE(list.changedSinceSavePoint());
    add(list, ckCaret);
    EXPECT_FALSE(list.changedSinceSavePoint()) << "caret records change no data";
    add(list, ckWritten);
    EXPECT_TRUE(list.changedSinceSavePoint());
    list.takeLastDone();
    list.takeLastDone();
    EXPECT_FALSE(list.changedSinceSavePoint());
    list.takeLastDone();
    EXPECT_TRUE(list.changedSinceSavePoint()) << "undone past the save point";
    list.advance();
    add(list, ckCaret, true); // overwrites only caret records on the way: still saved data
    EXPECT_FALSE(list.changedSinceSavePoint());
    list.takeLastDone();
    list.takeLastDone();
    // The new record takes index 1, the very index the save was made at. Comparing indexes alone
    // would later report the data as saved, so overwriting that record has to invalidate the mark.
    add(list, ckWritten); // overwrites the saved state's record: it is gone for good
    list.takeLastDone();
    EXPECT_TRUE(list.changedSinceSavePoint());
}

TEST(ChangeList, LimitTrimsOldestDoneThenFurthestUndone)
{
    TChangeList list;
    for (int i = 0; i < 10; ++i)
        add(list, ckWritten, false, {i, 0});
    for (int i = 0; i < 3; ++i)
        list.takeLastDone(); // records 7, 8, 9 undone
    // Two of the ten records must go, and they are taken from the old end: records 0 and 1. The
    // position moves down with them, from 6 to 4.
    list.setLimit(8);
    ASSERT_EQ(list.count(), 8);
    EXPECT_EQ(list.at(0).Caret.Pos, 2);
    EXPECT_EQ(list.lastDone(), 4) << "still on record 6";
    // Six more have to go. The five done records, 2 to 6, are dropped first, which leaves nothing
    // done and a position of -1; the sixth is record 9, the undone one furthest away, so 7 and 8
    // survive.
    list.setLimit(2);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.lastDone(), -1);
    EXPECT_EQ(list.at(0).Caret.Pos, 7) << "the undone records nearest the present remain";
    for (int i = 0; i < 5; ++i)
        add(list, ckWritten);
    EXPECT_EQ(list.count(), 2) << "a full list refuses";
}

TEST(ChangeKinds, EachKindIsUndoneByItsPartnerOfTheOppositeEffect)
{
    struct Case
    {
        TChangeKind kind;
        TChangeEffect effect;
        TChangeKind inverse;
    };
    const Case cases[] = {
        {ckCaret, TChangeEffect::CaretOnly, ckCaret},
        {ckWritten, TChangeEffect::BytesPut, ckByteTaken},
        {ckHexInserted, TChangeEffect::BytesPut, ckNibblesRemoved},
        {ckBytesInserted, TChangeEffect::BytesPut, ckSelectionRemoved},
        {ckByteTaken, TChangeEffect::BytesTaken, ckWritten},
        {ckNibblesRemoved, TChangeEffect::BytesTaken, ckHexInserted},
        {ckSelectionRemoved, TChangeEffect::BytesTaken, ckBytesInserted},
    };
    // A kind added to TChangeKind must be added here too.
    ASSERT_EQ(std::size(cases), size_t(ckSelectionRemoved) + 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        EXPECT_EQ(effectOf(c.kind), c.effect);
        EXPECT_EQ(inverse(c.kind), c.inverse);
        EXPECT_EQ(inverse(inverse(c.kind)), c.kind);
        // A caret move is its own inverse and so has the same effect on both sides; the check for
        // an opposite effect would fail on it.
        if (c.effect != TChangeEffect::CaretOnly) {
            EXPECT_NE(effectOf(inverse(c.kind)), c.effect) << "an inverse undoes the bytes";
        }
    }
}

} // namespace
