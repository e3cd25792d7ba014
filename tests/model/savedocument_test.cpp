/*
 * Tests the edits of a save on their own and then the document that keeps them as undo steps. Two
 * states count as equal when they write the same bytes, so a field that an edit forgets to restore
 * shows up if it reaches the file. The edit tests ask canApply first, then apply and revert on a
 * plain model. The document tests hand over ownership of each edit and follow the undo, redo and
 * modified state, with a recorder that turns change notices into strings whose order can be
 * compared.
 */
#include "model/document/edits.h"
#include "model/document/savedocument.h"

#include "model/save/fossample.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace quillmark;
using quillmark::test::saveBytes;

namespace {

std::vector<uint8_t> bytesOf(const TFOSFile &f)
{
    // Writing a save updates the model's derived fields, so a copy is written and the caller's
    // model stays as it was.
    TFOSFile copy = f;
    return saveBytes(copy);
}

// A value edit of the change flags of the change form at `position`, made the way a page
// makes one: the part taken before and after the change.
std::unique_ptr<TSaveEdit> flagsEdit(const TFOSFile &f, int position, uint32_t flip)
{
    const TNodePath node = TNodePath::of({secChangeForms, position, cfChangeFlags});
    TNodeUnit before = TakeNodeUnit(f, node);
    // The change is made on a copy, so `f` still holds the old value until the edit is applied.
    // `position` is not checked here and must name an existing form.
    TFOSFile changed = f;
    changed.ChangeForms[size_t(position)].ChangeFlags ^= flip;
    return std::make_unique<TValueEdit>(std::move(before), TakeNodeUnit(changed, node));
}

struct TRecorder : TDocumentListener
{
    std::vector<std::string> heard;
    void aboutToChange(const std::vector<TChangeNotice> &n) override
    {
        heard.push_back(text("before", n));
    }
    void changed(const std::vector<TChangeNotice> &n) override
    {
        heard.push_back(text("after", n));
    }
    // One string for each call: kind as a number, a colon, then the path. Kind 0 at path {11, 2}
    // after "before" gives "before 0:11/2". Renumbering the kinds changes the expected strings
    // below.
    static std::string text(const char *when, const std::vector<TChangeNotice> &notices)
    {
        std::string s = when;
        for (const TChangeNotice &n : notices) {
            s += ' ';
            s += std::to_string(int(n.Kind));
            s += ':';
            for (int level = 0; level < n.Node.level; ++level) {
                if (level > 0)
                    s += '/';
                s += std::to_string(n.Node.pos[size_t(level)]);
            }
        }
        return s;
    }
};

// Each kind of edit: applied, the bytes change; reverted, the save is the one loaded, byte
// for byte; applied again, the bytes are those of the first apply.
TEST(SaveEdits, ApplyRevertApplyGivesTheSameBytes)
{
    const TFOSFile loaded = MakeSampleSave({.Forms = 30});
    struct TCase
    {
        const char *name;
        std::function<std::unique_ptr<TSaveEdit>(const TFOSFile &)> make;
    };
    const TCase cases[] = {
        {"a value", [](const TFOSFile &f) { return flagsEdit(f, 4, 0x80000000u); }},
        {"forms removed",
         [](const TFOSFile &) {
             // With 30 forms the last index is 29. The 40 names no form, yet the edit must still
             // apply for the ones that exist.
             return std::make_unique<TRemoveFormsEdit>(std::vector<int32_t>{0, 7, 8, 29, 40});
         }},
        {"every form removed",
         [](const TFOSFile &f) {
             std::vector<int32_t> all;
             for (int i = 0; i < int(f.ChangeForms.size()); ++i)
                 all.push_back(i);
             return std::make_unique<TRemoveFormsEdit>(all);
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TFOSFile f = loaded;
        std::unique_ptr<TSaveEdit> edit = c.make(f);
        ASSERT_TRUE(edit->canApply(f));
        edit->apply(f);
        const std::vector<uint8_t> applied = bytesOf(f);
        // Without this, an edit that did nothing would pass the revert check.
        EXPECT_NE(applied, bytesOf(loaded));
        edit->revert(f);
        EXPECT_EQ(bytesOf(f), bytesOf(loaded));
        edit->apply(f);
        EXPECT_EQ(bytesOf(f), applied);
    }
}

TEST(SaveEdits, EditsRefuseWhatIsNotThere)
{
    TFOSFile f = MakeSampleSave({.Forms = 3});
    // Three forms have indices 0 to 2, so none of these exists and nothing is left to remove.
    EXPECT_FALSE(TRemoveFormsEdit({3, -1, 100}).canApply(f));
    // Built while form 2 exists; the pop leaves forms 0 and 1, so the node is gone when the edit
    // is asked.
    const std::unique_ptr<TSaveEdit> late = flagsEdit(f, 2, 1);
    f.ChangeForms.pop_back();
    EXPECT_FALSE(late->canApply(f));
    TSaveDocument document(std::move(f));
    TRecorder recorder;
    document.addListener(&recorder);
    EXPECT_FALSE(document.apply(nullptr));
    EXPECT_FALSE(document.apply(std::make_unique<TRemoveFormsEdit>(std::vector<int32_t>{5})));
    // A refused edit leaves no trace: no notice, no step and no modified state.
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_FALSE(document.canUndo());
    EXPECT_FALSE(document.isModified());
}

TEST(SaveDocument, UndoAndRedoWalkTheStepsAndTheModifiedState)
{
    const TFOSFile loaded = MakeSampleSave({.Forms = 20});
    TSaveDocument document(loaded);
    EXPECT_FALSE(document.isModified());
    ASSERT_TRUE(document.apply(flagsEdit(document.file(), 1, 2)));
    const std::vector<uint8_t> one = bytesOf(document.file());
    ASSERT_TRUE(document.apply(std::make_unique<TRemoveFormsEdit>(std::vector<int32_t>{3, 4})));
    const std::vector<uint8_t> two = bytesOf(document.file());
    EXPECT_EQ(document.undoName(), "Delete");
    EXPECT_TRUE(document.isModified());

    // The saved state is now after step two. Undoing moves away from it, and redoing both steps
    // comes back to it without another save.
    document.markSaved();
    EXPECT_FALSE(document.isModified());
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(bytesOf(document.file()), one);
    EXPECT_TRUE(document.isModified());
    EXPECT_EQ(document.redoName(), "Delete");
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(bytesOf(document.file()), bytesOf(loaded));
    EXPECT_FALSE(document.undo());
    ASSERT_TRUE(document.redo());
    ASSERT_TRUE(document.redo());
    EXPECT_EQ(bytesOf(document.file()), two);
    EXPECT_FALSE(document.isModified());
    EXPECT_FALSE(document.redo());

    // A new edit after an undo drops what could be redone, and with it the saved state.
    ASSERT_TRUE(document.undo());
    ASSERT_TRUE(document.apply(flagsEdit(document.file(), 0, 4)));
    EXPECT_FALSE(document.canRedo());
    EXPECT_EQ(document.stepCount(), 2u);
    // There are two steps again, as when the save was marked, but the second is a different one. A
    // comparison of step counts alone would wrongly call this unmodified.
    EXPECT_TRUE(document.isModified());
    ASSERT_TRUE(document.undo());
    EXPECT_TRUE(document.isModified());

    // Clearing forgets the steps but keeps the contents: the file stays in the state after the
    // first edit, which now counts as unmodified.
    document.clear();
    EXPECT_FALSE(document.canUndo());
    EXPECT_FALSE(document.isModified());
    EXPECT_EQ(bytesOf(document.file()), one);
}

TEST(SaveDocument, AGroupIsOneStepAndListenersHearInOrder)
{
    const TFOSFile loaded = MakeSampleSave({.Forms = 10});
    TSaveDocument document(loaded);
    TRecorder recorder;
    document.addListener(&recorder);
    document.beginGroup("Clean");
    ASSERT_TRUE(document.apply(flagsEdit(document.file(), 2, 1)));
    ASSERT_TRUE(document.apply(std::make_unique<TRemoveFormsEdit>(std::vector<int32_t>{0})));
    EXPECT_FALSE(document.undo()); // not while the group is open
    document.endGroup();
    EXPECT_EQ(document.stepCount(), 1u);
    EXPECT_EQ(document.undoName(), "Clean");
    // Notices go out as each edit is applied, not when the group ends. The flags edit names the
    // form (11/2) rather than the field, and the removal names the whole section (11).
    const std::vector<std::string> applied = {"before 0:11/2", "after 0:11/2", "before 3:11",
                                              "after 3:11"};
    EXPECT_EQ(recorder.heard, applied);

    recorder.heard.clear();
    // The removal must be reverted first. With form 0 gone, the form flagged at position 2 sits at
    // position 1, so restoring flags by position before that would hit the wrong form.
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(bytesOf(document.file()), bytesOf(loaded));
    // The step taken back is heard the other way round, in one notice pair.
    const std::vector<std::string> undone = {"before 3:11 0:11/2", "after 3:11 0:11/2"};
    EXPECT_EQ(recorder.heard, undone);

    // An empty group leaves no step.
    document.beginGroup("Nothing");
    document.endGroup();
    // The undone step can still be redone, so an empty group must not drop the redo steps as a
    // real edit does.
    EXPECT_EQ(document.redoName(), "Clean");
    document.removeListener(&recorder);
    recorder.heard.clear();
    ASSERT_TRUE(document.redo());
    EXPECT_TRUE(recorder.heard.empty());
}

} // namespace
