/*
 * Runs the editor core through its commands and checks data, caret, anchor and command states
 * afterwards. Most tests walk a table and build a fresh editor for each row, so no row sees the
 * history or selection of another. A position is a byte index plus a nibble, 0 for the high digit
 * and 1 for the low one, and the index just past the last byte is a valid place for the caret. The
 * edit area is set before caret and anchor are placed, because it decides how characters are taken
 * and how far a step goes. The later tests cover which commands are enabled, the insert and
 * overwrite modes, hidden areas and the raw data calls.
 */
#include "hextestutil.h"

#include <gtest/gtest.h>

using namespace quillmark;
using test::Editor;

namespace {

// There is no expected anchor, because typing must leave no selection: the loop compares the
// anchor with expectedCaret too.
struct TypingCase
{
    const char *name;
    const char *data;
    bool insertMode;
    TEditorArea area;
    TEditPosition caret;
    TEditPosition anchor;
    const char *typed;
    const char *expected;
    TEditPosition expectedCaret;
};

TEST(Typing, ModesAreasAndPositions)
{
    // In insert mode the high digit creates a byte and the low digit completes it: typing 41
    // before 00 goes through 40 00 to 41 00. A lone 7 in an empty editor therefore leaves 70 with
    // the caret on the low digit. In the last row bytes 10 and 21 are deleted first, and the 5
    // then overwrites the high digit of 32, giving 52.
    const TypingCase cases[] = {
        {"insert mode: two digits make one new byte", "00", true, eaDigits, {0, 0}, {0, 0}, "41",
         "41 00", {1, 0}},
        {"overwrite mode: two digits replace the byte", "00", false, eaDigits, {0, 0}, {0, 0},
         "41", "41", {1, 0}},
        {"overwrite at the end appends", "00", false, eaDigits, {1, 0}, {1, 0}, "41", "00 41",
         {2, 0}},
        {"insert at the end appends", "00", true, eaDigits, {1, 0}, {1, 0}, "41", "00 41", {2, 0}},
        {"typing into an empty editor creates the buffer", "", false, eaDigits, {0, 0}, {0, 0},
         "7", "70", {0, 1}},
        {"low digit is overwritten also in insert mode", "12 34", true, eaDigits, {0, 1}, {0, 1},
         "f", "1f 34", {1, 0}},
        {"digits in either case", "00 00", false, eaDigits, {0, 0}, {0, 0}, "aB", "ab 00", {1, 0}},
        {"non-digits are ignored in the digits area", "00", false, eaDigits, {0, 0}, {0, 0}, "xz-",
         "00", {0, 0}},
        {"text area overwrite writes the code and moves on", "00 00", false, eaText, {0, 0},
         {0, 0}, "A", "41 00", {1, 0}},
        {"text area insert", "00", true, eaText, {0, 0}, {0, 0}, "AB", "41 42 00", {2, 0}},
        {"text area takes control characters", "00", false, eaText, {0, 0}, {0, 0}, "\t",
         "09", {1, 0}},
        {"address area ignores characters", "00", true, eaAddress, {0, 0}, {0, 0}, "41", "00",
         {0, 0}},
        {"a selection is deleted first", "10 21 32", false, eaDigits, {2, 0}, {0, 0}, "5", "52",
         {0, 1}},
    };
    for (const TypingCase &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.data, c.insertMode);
        e.core.SetEditArea(c.area);
        e.place(c.caret, c.anchor);
        e.typeText(c.typed);
        EXPECT_EQ(e.data(), c.expected);
        EXPECT_EQ(e.core.Caret(), c.expectedCaret);
        EXPECT_EQ(e.core.Anchor(), c.expectedCaret);
    }
}

TEST(Typing, ValueOutOfNibbleRangeTouchesOnlyItsNibble)
{
    Editor e("12");
    // The command takes a digit's value, not a character. Of 0x3f just the low four bits, f, may
    // reach the data; the rest would spill outside the high nibble at the caret.
    EXPECT_TRUE(e.core.ExecuteCommand(ecChar, 0x3f));
    EXPECT_EQ(e.data(), "f2");
}

// Keeps the anchor apart from the caret, since the selecting commands move just the caret while
// the plain ones bring the anchor along.
struct NavCase
{
    const char *name;
    TEditCommand command;
    TEditorArea area;
    TEditPosition caret;
    TEditPosition expectedCaret;
    TEditPosition expectedAnchor;
};

// 40 bytes, 16 to a line, in a view of 10 lines and 40 cells (digits: 13 bytes wide).
TEST(Navigation, CommandsMoveCaretAndAnchor)
{
    // Paging keeps the column and moves by whole lines: from 5 a page down gives 5 + 2 * 16 = 37,
    // as the data has no further line. A page right from 20 would reach 33 but stops at 31, the
    // last byte of that line, and a page left from 31 gives 31 - 13 = 18. Moving down from 30
    // would reach 46, so the caret goes to the end position 40 and loses its low nibble there.
    const NavCase cases[] = {
        {"left steps a nibble", ecLeft, eaDigits, {5, 0}, {4, 1}, {4, 1}},
        {"left to the high nibble", ecLeft, eaDigits, {5, 1}, {5, 0}, {5, 0}},
        {"left in text steps a byte", ecLeft, eaText, {5, 0}, {4, 0}, {4, 0}},
        {"right steps a nibble", ecRight, eaDigits, {5, 0}, {5, 1}, {5, 1}},
        {"right from the low nibble", ecRight, eaDigits, {39, 1}, {40, 0}, {40, 0}},
        {"right in text", ecRight, eaText, {5, 0}, {6, 0}, {6, 0}},
        {"up keeps the nibble", ecUp, eaDigits, {20, 1}, {4, 1}, {4, 1}},
        {"down stops at the end", ecDown, eaDigits, {30, 1}, {40, 0}, {40, 0}},
        {"line start", ecLineStart, eaDigits, {20, 1}, {16, 0}, {16, 0}},
        {"line end in digits", ecLineEnd, eaDigits, {17, 0}, {31, 1}, {31, 1}},
        {"line end in text", ecLineEnd, eaText, {17, 0}, {31, 0}, {31, 0}},
        {"line end on the last line", ecLineEnd, eaDigits, {33, 0}, {40, 0}, {40, 0}},
        {"page down by whole lines", ecPageDown, eaDigits, {5, 1}, {37, 1}, {37, 1}},
        {"page up", ecPageUp, eaDigits, {37, 0}, {5, 0}, {5, 0}},
        {"page right within the line", ecPageRight, eaDigits, {20, 0}, {31, 0}, {31, 0}},
        {"page left by a view width", ecPageLeft, eaDigits, {31, 0}, {18, 0}, {18, 0}},
        {"data start", ecDataStart, eaDigits, {33, 1}, {0, 0}, {0, 0}},
        {"data end", ecDataEnd, eaDigits, {3, 1}, {40, 0}, {40, 0}},
        {"select right keeps the anchor", ecSelRight, eaDigits, {5, 0}, {5, 1}, {5, 0}},
        {"select to line end", ecSelLineEnd, eaDigits, {17, 0}, {31, 1}, {17, 0}},
        {"select down", ecSelDown, eaText, {3, 0}, {19, 0}, {3, 0}},
    };
    for (const NavCase &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        std::vector<uint8_t> bytes(40, 0xab);
        // 400 by 160 pixels at cells of 10 by 16 make the 40 columns and 10 lines that the paging
        // rows count on. The fake view starts with a size of zero, so this has to be set before
        // the command runs.
        e.view.width = 400;
        e.view.height = 160;
        e.core.viewport().setMetrics(10, 16);
        e.core.SetData(bytes);
        e.core.SetEditArea(c.area);
        e.place(c.caret);
        EXPECT_TRUE(e.core.ExecuteCommand(c.command));
        EXPECT_EQ(e.core.Caret(), c.expectedCaret);
        EXPECT_EQ(e.core.Anchor(), c.expectedAnchor);
    }
}

TEST(Navigation, ClickMovesCaretAndArea)
{
    Editor e("00 11 22 33");
    e.view.width = 800;
    e.view.height = 160;
    e.core.viewport().setMetrics(10, 16);
    // The digits start at x = 110, so 117 is in the right half of the first digit and rounds on to
    // the low nibble.
    EXPECT_TRUE(e.core.ExecuteCommand(ecGotoXY, THexPoint{117, 2}));
    EXPECT_EQ(e.core.Caret(), (TEditPosition{0, 1}));
    // The text cells start at x = 600, so 622 falls in the left half of cell 2. The click switches
    // the edit area, yet the anchor stays where the first click put it, in the digits.
    EXPECT_TRUE(e.core.ExecuteCommand(ecSelGotoXY, THexPoint{622, 2}));
    EXPECT_EQ(e.core.EditArea(), eaText);
    EXPECT_EQ(e.core.Caret(), (TEditPosition{2, 0}));
    EXPECT_EQ(e.core.Anchor(), (TEditPosition{0, 1}));
    // Outside every area: refused, nothing moves.
    EXPECT_FALSE(e.core.ExecuteCommand(ecGotoXY, THexPoint{790, 2}));
    EXPECT_EQ(e.core.Caret(), (TEditPosition{2, 0}));
    // Without a point there is nowhere to go, so the command is refused.
    EXPECT_FALSE(e.core.ExecuteCommand(ecGotoXY));
}

// The expected caret also serves for the anchor, as a deletion leaves no selection behind.
struct DeleteCase
{
    const char *name;
    const char *data;
    TEditPosition caret;
    TEditPosition anchor;
    TEditCommand command;
    const char *expected;
    TEditPosition expectedCaret;
};

TEST(Deleting, NibbleAndByteDeletes)
{
    // Two lines, one of 16 bytes and one of 4, so that the line commands work on a short last line
    // which starts at byte 16.
    const char *twenty = "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13";
    // Nibbles are removed in pairs, and an odd last one stays. From {1, 1} to {3, 0} the selection
    // holds the three digits 1, 3 and 2; the first two go and 10 22 43 54 remains. A single
    // selected digit therefore deletes nothing, although the command still reports success. For
    // backspace, a selection within one byte does not count: the byte before the caret goes, as it
    // would with no selection.
    const DeleteCase cases[] = {
        {"selection from a low nibble to a low nibble", "10 21 32 43 54", {3, 1}, {1, 1},
         ecDeleteSelNibbles, "10 23 54", {1, 1}},
        {"selection from a low nibble to a high nibble", "10 21 32 43 54", {1, 1}, {3, 0},
         ecDeleteSelNibbles, "10 22 43 54", {1, 1}},
        {"a single low nibble deletes nothing", "10 21 32", {1, 1}, {2, 0}, ecDeleteSelNibbles,
         "10 21 32", {1, 1}},
        {"selection from a high nibble deletes whole bytes", "10 21 32 43", {1, 0}, {3, 1},
         ecDeleteSelNibbles, "10 43", {1, 0}},
        {"backspace on a low nibble deletes the byte before", "00 01 02 03 04 05", {5, 1},
         {5, 1}, ecDeleteLeft, "00 01 02 03 05", {4, 0}},
        {"a nibble-only selection counts as none", "00 01 02", {2, 1}, {2, 0}, ecDeleteLeft,
         "00 02", {1, 0}},
        {"delete removes the byte under the caret", "00 01 02", {1, 0}, {1, 0}, ecDeleteRight,
         "00 02", {1, 0}},
        {"backspace over a selection", "00 01 02 03", {3, 0}, {1, 0}, ecDeleteLeft, "00 03",
         {1, 0}},
        {"to line start", twenty, {18, 1}, {18, 1}, ecDeleteToLineStart,
         "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 12 13", {16, 0}},
        {"to line end", twenty, {18, 0}, {18, 0}, ecDeleteToLineEnd,
         "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11", {18, 0}},
        {"whole line", twenty, {18, 0}, {18, 0}, ecDeleteLine,
         "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f", {16, 0}},
        {"deleting every byte empties the editor", "00 01", {2, 0}, {0, 0}, ecDeleteSelection,
         "-", {0, 0}},
        {"clear all", "00 01 02", {1, 0}, {1, 0}, ecClearAll, "-", {0, 0}},
    };
    for (const DeleteCase &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.data);
        e.place(c.caret, c.anchor);
        EXPECT_TRUE(e.core.ExecuteCommand(c.command));
        EXPECT_EQ(e.data(), c.expected);
        EXPECT_EQ(e.core.Caret(), c.expectedCaret);
        EXPECT_EQ(e.core.Anchor(), c.expectedCaret);
        // The dash is what the dump gives for no data at all, so IsEmpty has to be true in just
        // those rows.
        EXPECT_EQ(e.core.IsEmpty(), std::string(c.expected) == "-");
    }
}

// Has no expected caret, because inserting hex leaves the caret on the byte it was on.
struct InsertHexCase
{
    const char *name;
    const char *data;
    TEditPosition caret;
    const char *text;
    const char *expected;
};

TEST(InsertHex, MergesAtNibblesAndPacksPairs)
{
    // One digit overwrites a nibble, while two or more are inserted in pairs. ABC at the low digit
    // of 12 loses its C, and AB goes between 1 and 2 to give 1a b2. At the end there is no nibble
    // to overwrite, so a single 7 appends the byte 70.
    const InsertHexCase cases[] = {
        {"inside a byte the digits go between its nibbles", "12", {0, 1}, "ABCD", "1a bc d2"},
        {"at a byte boundary whole bytes go before it", "12", {0, 0}, "ABCD", "ab cd 12"},
        {"a single digit replaces the high nibble", "12", {0, 0}, "a", "a2"},
        {"a single digit replaces the low nibble", "12", {0, 1}, "A", "1a"},
        {"an odd last digit is dropped", "12", {0, 0}, "ABC", "ab 12"},
        {"odd count inside a byte", "12", {0, 1}, "ABC", "1a b2"},
        {"spaces and tabs are skipped", "12", {0, 0}, "0a \t0b", "0a 0b 12"},
        {"a single digit at the end appends a byte", "12", {1, 0}, "7", "12 70"},
        {"a single digit into an empty editor", "", {0, 0}, "7", "70"},
    };
    for (const InsertHexCase &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.data);
        e.place(c.caret);
        EXPECT_TRUE(e.core.ExecuteCommand(ecInsertHex, std::string(c.text)));
        EXPECT_EQ(e.data(), c.expected);
        // Unlike paste, which moves the caret past the new data.
        EXPECT_EQ(e.core.Caret().Pos, c.caret.Pos);
    }
    // The text is checked as a whole before anything changes: 12 g begins with a good pair, yet
    // not even that pair may be inserted. Text made of blanks holds no digit and counts as bad
    // too.
    for (const char *bad : {"", "xyz", "12 g", "  "}) {
        Editor e("12");
        EXPECT_FALSE(e.core.ExecuteCommand(ecInsertHex, std::string(bad))) << bad;
        EXPECT_EQ(e.data(), "12");
        EXPECT_EQ(e.core.undoList().lastDone(), -1) << "nothing recorded for " << bad;
    }
}

TEST(InsertBytes, ReplacesSelectionAndKeepsCaret)
{
    Editor e("00 01 02");
    e.place({1, 0});
    // The characters go in as their codes, 41 and 42, although the edit area is digits and AB
    // would also be valid hex.
    EXPECT_TRUE(e.core.ExecuteCommand(ecInsertBytes, std::string("AB")));
    EXPECT_EQ(e.data(), "00 41 42 01 02");
    EXPECT_EQ(e.core.Caret(), (TEditPosition{1, 0}));
    // Selects the two bytes just inserted. They are replaced by ff, and the data around them
    // stays.
    e.place({3, 0}, {1, 0});
    EXPECT_TRUE(e.core.ExecuteCommand(ecInsertBytes, std::string("\xff", 1)));
    EXPECT_EQ(e.data(), "00 ff 01 02");
    EXPECT_FALSE(e.core.ExecuteCommand(ecInsertBytes, std::string()));
}

TEST(Enabling, EmptyReadOnlyAndDisabledEditors)
{
    Editor empty;
    // Gives the clipboard something to offer; otherwise ecPaste would be disabled for that reason
    // and not tell anything about empty editors.
    empty.view.clip.hasText = true;
    empty.view.clip.text = u"41";
    for (TEditCommand c : {ecCopy, ecCut, ecDeleteLeft, ecDeleteRight, ecDeleteLine, ecSelectAll,
                           ecClearAll, ecFind, ecReplace, ecUndo, ecRedo, ecRight, ecLeft})
        EXPECT_FALSE(empty.core.CommandEnabled(c)) << commandName(c);
    for (TEditCommand c : {ecChar, ecPaste, ecInsertHex, ecInsertBytes, ecToggleMode})
        EXPECT_TRUE(empty.core.CommandEnabled(c)) << commandName(c);

    Editor ro("00 01 02");
    // Typing before the editor turns read-only leaves a change to undo, and the next line makes a
    // selection to cut. Without these, ecUndo and ecCut would be disabled anyway and the read-only
    // check would prove nothing.
    ro.core.typeCharacter('5');
    ro.place({2, 0}, {0, 0});
    ro.core.SetReadOnly(true);
    for (TEditCommand c : {ecChar, ecInsertHex, ecInsertBytes, ecCut, ecPaste, ecDeleteLeft,
                           ecClearAll, ecReplace, ecUndo})
        EXPECT_FALSE(ro.core.CommandEnabled(c)) << commandName(c);
    for (TEditCommand c : {ecLeft, ecDataEnd, ecCopy, ecFind, ecSelectAll})
        EXPECT_TRUE(ro.core.CommandEnabled(c)) << commandName(c);

    Editor off("00 01 02");
    off.view.enabled = false;
    // Runs through the command values by number, so that a newly added command is covered without
    // a change here.
    for (int c = 0; c < kEditCommandCount; ++c)
        EXPECT_FALSE(off.core.CommandEnabled(TEditCommand(c))) << commandName(TEditCommand(c));
}

TEST(Modes, ToggleAndExplicitModes)
{
    Editor e("00");
    // The editor starts in overwrite mode. The command for the mode already in force is disabled
    // and does nothing when executed, whereas the toggle works in both directions.
    EXPECT_FALSE(e.core.settings().InsertMode());
    EXPECT_FALSE(e.core.CommandEnabled(ecOverwriteMode));
    EXPECT_TRUE(e.core.ExecuteCommand(ecToggleMode));
    EXPECT_TRUE(e.core.settings().InsertMode());
    EXPECT_FALSE(e.core.ExecuteCommand(ecInsertMode));
    EXPECT_TRUE(e.core.ExecuteCommand(ecOverwriteMode));
    EXPECT_FALSE(e.core.settings().InsertMode());
}

TEST(AreaRules, HiddenAreasAreLeft)
{
    Editor e("00");
    e.core.SetDrawStyles({edAddress, edText});
    // Hiding the digits moves the edit area to the text, and asking for the hidden area afterwards
    // changes nothing.
    EXPECT_EQ(e.core.EditArea(), eaText);
    e.core.SetEditArea(eaDigits);
    EXPECT_EQ(e.core.EditArea(), eaText);
    e.core.SetDrawStyles({edDigits});
    EXPECT_EQ(e.core.EditArea(), eaDigits);
    e.core.SetEditArea(eaAddress);
    EXPECT_EQ(e.core.EditArea(), eaDigits);
    e.core.SetDrawStyles({edAddress});
    // The address column alone gives no area to edit in, so typing is disabled, but the caret must
    // still hold a valid position.
    EXPECT_EQ(e.core.EditArea(), eaNone);
    EXPECT_FALSE(e.core.CommandEnabled(ecChar));
    EXPECT_GE(e.core.Caret().Pos, 0);
}

TEST(Data, SetDataKeepsCaretAndResetsHistory)
{
    Editor e("00 01 02 03");
    // Typing at the low nibble of byte 3 moves the caret to {4, 0}, the end position, and leaves
    // one change in the history.
    e.place({3, 1});
    e.core.typeCharacter('f');
    const int changes = e.view.changes;
    // The same buffer again: nothing at all happens.
    e.core.SetData(e.core.GetData().data(), e.core.Size());
    EXPECT_EQ(e.view.changes, changes);
    EXPECT_TRUE(e.core.CommandEnabled(ecUndo));

    const auto shorter = test::bytesOf("aa bb");
    e.core.SetData(shorter);
    // The caret stood at 4, which lies beyond two bytes, so it is brought back to the new end.
    EXPECT_EQ(e.core.Caret(), (TEditPosition{2, 0}));
    EXPECT_FALSE(e.core.CommandEnabled(ecUndo));
    EXPECT_EQ(e.view.changes, changes + 1);

    e.core.ClearData();
    EXPECT_TRUE(e.core.IsEmpty());
    const int afterClear = e.view.changes;
    // Clearing data that is already empty must not send another notification.
    e.core.ClearData();
    EXPECT_EQ(e.view.changes, afterClear);
}

TEST(Data, RawInsertAndDeleteIgnoreBadArguments)
{
    Editor e("00 01");
    const uint8_t b[] = {0xee};
    // An insert position may run from 0 to the size, so with two bytes 2 appends and 3 is refused.
    // A delete takes a position and a count: one byte follows position 1, so a count of 2 reaches
    // too far, and a count of 0 is refused as well.
    EXPECT_FALSE(e.core.InsertBytes(3, b, 1));
    EXPECT_FALSE(e.core.InsertBytes(-1, b, 1));
    EXPECT_FALSE(e.core.DeleteBytes(1, 2));
    EXPECT_FALSE(e.core.DeleteBytes(0, 0));
    EXPECT_TRUE(e.core.InsertBytes(2, b, 1));
    EXPECT_TRUE(e.core.DeleteBytes(0, 1));
    EXPECT_EQ(e.data(), "01 ee");
    // These raw calls bypass the history, so nothing they change can be undone.
    EXPECT_EQ(e.core.undoList().lastDone(), -1);
}

} // namespace
