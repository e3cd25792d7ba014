#include "hextestutil.h"

#include <gtest/gtest.h>

using namespace quillmark;
using test::Editor;

namespace {

int undoSteps(THexEditorCore &core)
{
    int steps = 0;
    while (core.ExecuteCommand(ecUndo))
        ++steps;
    return steps;
}

TEST(Undo, TypingRunIsOneStepWithGroupUndo)
{
    struct Case
    {
        const char *name;
        bool groupUndo;
        bool moveBetween; // a caret move between the second and third digit
        int steps;        // undos to get back to the original bytes
    };
    const Case cases[] = {
        {"grouped run", true, false, 1},
        {"without grouping every character is a step", false, false, 4},
        {"a caret move splits the run", true, true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e("12 34 56", true);
        TEditOptions options;
        options.set(eoGroupUndo, c.groupUndo);
        e.core.SetOptions(options);
        e.typeText("ab");
        if (c.moveBetween) {
            e.core.ExecuteCommand(ecRight);
            e.core.ExecuteCommand(ecLeft);
        }
        e.typeText("cd");
        EXPECT_EQ(e.data(), "ab cd 12 34 56");
        // The first undo stops at a caret record (1 more step) when the run was split.
        EXPECT_EQ(undoSteps(e.core), c.steps);
        EXPECT_EQ(e.data(), "12 34 56");
        EXPECT_EQ(e.core.Caret(), (TEditPosition{0, 0}));
    }
}

TEST(Undo, UndoAndRedoRestoreBytesAndCaretForEveryEdit)
{
    struct Case
    {
        const char *name;
        const char *data;
        TEditPosition caret;
        TEditPosition anchor;
        bool insertMode;
        TEditCommand command;
        HexCommandParam param;
    };
    const Case cases[] = {
        {"overwrite typing", "10 21 32", {1, 0}, {1, 0}, false, ecChar, 7},
        {"insert typing", "10 21 32", {1, 0}, {1, 0}, true, ecChar, 7},
        {"typing over a nibble selection", "10 21 32 43", {3, 0}, {1, 1}, false, ecChar, 7},
        {"nibble delete", "10 21 32 43 54", {3, 1}, {1, 1}, false, ecDeleteSelNibbles, {}},
        {"backspace", "10 21 32", {2, 1}, {2, 1}, false, ecDeleteLeft, {}},
        {"delete line", "10 21 32", {1, 0}, {1, 0}, false, ecDeleteLine, {}},
        {"hex merge", "12 34", {0, 1}, {0, 1}, false, ecInsertHex, std::string("abcd")},
        {"hex over a selection", "12 34 56", {2, 1}, {0, 1}, false, ecInsertHex,
         std::string("ab")},
        {"raw bytes over a selection", "12 34 56", {2, 0}, {0, 0}, false, ecInsertBytes,
         std::string("xyz")},
        {"clear all", "12 34 56", {1, 0}, {1, 0}, false, ecClearAll, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.data, c.insertMode);
        e.place(c.caret, c.anchor);
        ASSERT_TRUE(e.core.ExecuteCommand(c.command, c.param));
        const std::string after = e.data();
        const TEditPosition caretAfter = e.core.Caret();
        ASSERT_NE(after, c.data);
        while (e.core.ExecuteCommand(ecUndo)) {
        }
        EXPECT_EQ(e.data(), c.data);
        EXPECT_EQ(e.core.Caret(), c.caret);
        EXPECT_EQ(e.core.Anchor(), c.anchor);
        while (e.core.ExecuteCommand(ecRedo)) {
        }
        EXPECT_EQ(e.data(), after);
        EXPECT_EQ(e.core.Caret(), caretAfter);
        // And once more through the history, which redo must have left intact.
        while (e.core.ExecuteCommand(ecUndo)) {
        }
        EXPECT_EQ(e.data(), c.data);
    }
}

std::vector<TChangeKind> kindsOf(const TChangeList &list)
{
    std::vector<TChangeKind> kinds;
    for (int32_t i = 0; i < list.count(); ++i)
        kinds.push_back(list.at(i).Kind);
    return kinds;
}

TEST(Undo, RedoListHoldsTheInverseOfEveryUndoneRecord)
{
    struct Case
    {
        const char *name;
        const char *data;
        TEditPosition caret;
        TEditPosition anchor;
        TEditCommand command;
        HexCommandParam param;
        std::vector<TChangeKind> recorded; // the undo list after the command, oldest first
    };
    const Case cases[] = {
        {"caret move", "10 21", {0, 0}, {0, 0}, ecRight, {}, {ckCaret}},
        {"typing", "10 21", {1, 0}, {1, 0}, ecChar, 7, {ckWritten}},
        {"hex at a byte's start", "12 34", {0, 0}, {0, 0}, ecInsertHex, std::string("abcd"),
         {ckHexInserted}},
        {"raw bytes", "12 34", {1, 0}, {1, 0}, ecInsertBytes, std::string("xy"),
         {ckBytesInserted}},
        {"hex merged into a byte", "12 34", {0, 1}, {0, 1}, ecInsertHex, std::string("abcd"),
         {ckByteTaken, ckHexInserted}},
        {"nibble delete", "10 21 32 43 54", {3, 1}, {1, 1}, ecDeleteSelNibbles, {},
         {ckCaret, ckNibblesRemoved, ckWritten}},
        {"backspace", "10 21 32", {2, 1}, {2, 1}, ecDeleteLeft, {},
         {ckCaret, ckSelectionRemoved}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.data);
        e.place(c.caret, c.anchor);
        ASSERT_TRUE(e.core.ExecuteCommand(c.command, c.param));
        const std::string after = e.data();
        const TEditPosition caretAfter = e.core.Caret();
        ASSERT_EQ(kindsOf(e.core.undoList()), c.recorded);

        ASSERT_TRUE(e.core.ExecuteCommand(ecUndo));
        EXPECT_FALSE(e.core.CommandEnabled(ecUndo)) << "the command is one undo step";
        EXPECT_EQ(e.data(), c.data);
        EXPECT_EQ(e.core.Caret(), c.caret);
        EXPECT_EQ(e.core.Anchor(), c.anchor);
        // Undo walks back from the newest record, filing each one's inverse.
        std::vector<TChangeKind> inverses;
        for (auto k = c.recorded.rbegin(); k != c.recorded.rend(); ++k)
            inverses.push_back(inverse(*k));
        EXPECT_EQ(kindsOf(e.core.redoList()), inverses);

        ASSERT_TRUE(e.core.ExecuteCommand(ecRedo));
        EXPECT_FALSE(e.core.CommandEnabled(ecRedo));
        EXPECT_EQ(e.data(), after);
        EXPECT_EQ(e.core.Caret(), caretAfter);
        EXPECT_EQ(e.core.undoList().lastDone(), int32_t(c.recorded.size()) - 1);
        EXPECT_EQ(kindsOf(e.core.undoList()), c.recorded) << "redo keeps the undo records";
    }
}

TEST(Undo, NewChangeEmptiesRedoList)
{
    Editor e("00 11 22");
    e.core.ExecuteCommand(ecRight); // a caret record, then a merged move
    e.core.ExecuteCommand(ecRight);
    e.typeText("ff");
    ASSERT_TRUE(e.core.ExecuteCommand(ecUndo));
    ASSERT_TRUE(e.core.CommandEnabled(ecRedo));
    // The last done record is that caret record: a caret move merges into it and the redo
    // list survives.
    e.core.ExecuteCommand(ecDataEnd);
    EXPECT_TRUE(e.core.CommandEnabled(ecRedo));
    e.typeText("7");
    EXPECT_FALSE(e.core.CommandEnabled(ecRedo));

    Editor f("00 11 22");
    f.typeText("ff");
    f.typeText("ee");
    TEditOptions none;
    f.core.SetOptions(none);
    ASSERT_TRUE(f.core.ExecuteCommand(ecUndo));
    // The last done record is a data change: a caret move is recorded and empties redo.
    f.core.ExecuteCommand(ecDataEnd);
    EXPECT_FALSE(f.core.CommandEnabled(ecRedo));
}

TEST(Undo, RedoAppliesWhereTheChangeWasUndone)
{
    Editor e("00", true);
    e.core.ExecuteCommand(ecDataEnd); // a caret record to stop the run's undo at
    e.core.ExecuteCommand(ecDataStart);
    e.typeText("41");
    ASSERT_EQ(e.data(), "41 00");
    ASSERT_TRUE(e.core.ExecuteCommand(ecUndo));
    ASSERT_EQ(e.data(), "00");
    // An unrecorded caret move (merged into the caret record) must not shift the redo.
    e.core.ExecuteCommand(ecDataEnd);
    ASSERT_TRUE(e.core.ExecuteCommand(ecRedo));
    EXPECT_EQ(e.data(), "41 00");
    EXPECT_EQ(e.core.Caret(), (TEditPosition{1, 0}));
    ASSERT_TRUE(e.core.ExecuteCommand(ecUndo));
    EXPECT_EQ(e.data(), "00");
}

TEST(Undo, LimitStopsRecordingButNotEditing)
{
    Editor e("00", true);
    e.core.SetUndoLimit(100);
    TEditOptions none;
    e.core.SetOptions(none);
    for (int i = 0; i < 150; ++i)
        e.core.typeCharacter('1');
    EXPECT_EQ(e.core.Size(), 1 + 75);
    EXPECT_EQ(e.core.undoList().count(), 100);
    EXPECT_EQ(undoSteps(e.core), 100);
    // The 50 characters beyond the limit stay: 25 bytes 11, and the first 50 were taken back.
    EXPECT_EQ(e.core.Size(), 1 + 25);
    EXPECT_TRUE(e.core.Modified());
}

TEST(Undo, FullListDropsAPartlyRecordedEditAsAWhole)
{
    // Merged hex text records the taken byte, then the inserted ones. With room for only the
    // first, keeping it alone would let undo put back a byte beside the merged ones.
    Editor e("12 34");
    e.core.SetUndoLimit(100);
    TEditOptions none;
    e.core.SetOptions(none);
    for (int i = 0; i < 98; ++i) {
        e.place({0, 0});
        e.core.ExecuteCommand(ecChar, 1); // rewrites the same high nibble: one record each
    }
    e.core.ExecuteCommand(ecRight); // a caret record: 99 of 100
    e.core.ExecuteCommand(ecRight);
    ASSERT_EQ(e.core.Caret(), (TEditPosition{1, 1}));
    ASSERT_EQ(e.core.undoList().count(), 99);
    ASSERT_TRUE(e.core.ExecuteCommand(ecInsertHex, std::string("abcd")));
    ASSERT_EQ(e.data(), "12 3a bc d4");
    EXPECT_EQ(e.core.undoList().lastDone(), 98);
    ASSERT_TRUE(e.core.ExecuteCommand(ecUndo)); // the caret record
    EXPECT_EQ(e.data(), "12 3a bc d4");
    EXPECT_TRUE(e.core.Modified());
}

TEST(Undo, LoweringTheLimitKeepsTheNewestHistory)
{
    Editor e("00", true);
    TEditOptions none;
    e.core.SetOptions(none);
    for (int i = 0; i < 300; ++i)
        e.core.typeCharacter('2');
    e.core.SetUndoLimit(100);
    EXPECT_EQ(e.core.undoList().count(), 100);
    EXPECT_EQ(e.core.undoList().lastDone(), 99);
    EXPECT_EQ(undoSteps(e.core), 100);
    EXPECT_EQ(e.core.Size(), 1 + 100);
    e.core.SetUndoLimit(5);
    EXPECT_EQ(e.core.UndoLimit(), 100);
    e.core.SetUndoLimit(20000);
    EXPECT_EQ(e.core.UndoLimit(), 10000);
}

TEST(Modified, FollowsEditsAndSavePoint)
{
    Editor e("00 11 22");
    e.core.ExecuteCommand(ecRight);
    e.core.ExecuteCommand(ecDataEnd);
    EXPECT_FALSE(e.core.Modified()) << "caret moves change nothing";
    e.typeText("a");
    EXPECT_TRUE(e.core.Modified());
    e.core.ExecuteCommand(ecUndo);
    EXPECT_FALSE(e.core.Modified()) << "back at the save point";

    // Saving with the history kept: undoing past the save point is a modification too.
    TEditOptions keep{eoGroupUndo, eoUndoAfterSave};
    e.core.SetOptions(keep);
    e.typeText("b");
    e.core.SetModified(false);
    EXPECT_FALSE(e.core.Modified());
    EXPECT_TRUE(e.core.CommandEnabled(ecUndo));
    e.core.ExecuteCommand(ecUndo);
    EXPECT_TRUE(e.core.Modified());
    e.core.ExecuteCommand(ecRedo);
    EXPECT_FALSE(e.core.Modified());
    // A new edit made after undoing past the save point loses the saved state for good.
    e.core.ExecuteCommand(ecUndo);
    e.typeText("c");
    e.core.ExecuteCommand(ecUndo);
    EXPECT_TRUE(e.core.Modified());

    // Without eoUndoAfterSave, saving clears the history.
    Editor f("00");
    f.typeText("1");
    f.core.SetModified(false);
    EXPECT_FALSE(f.core.CommandEnabled(ecUndo));
    f.core.SetModified(true);
    EXPECT_TRUE(f.core.Modified());
}

TEST(Undo, ChangeNotificationsPerRecord)
{
    Editor e("00 11");
    const int base = e.view.changes;
    e.core.ExecuteCommand(ecRight);
    EXPECT_EQ(e.view.changes, base) << "caret moves are no change";
    e.typeText("ab"); // one record per character
    EXPECT_EQ(e.view.changes, base + 2);
    e.core.ExecuteCommand(ecUndo);
    EXPECT_EQ(e.view.changes, base + 4);
}

} // namespace
