/*
 * Checks the texts that tell the user how loading or saving a save went, and those for other file
 * errors. Tables hand fixed result codes and error numbers to the message functions, while two
 * tests run the real loader or writer and pass on what it returned. A result of 0 is success, a
 * number such as 7 is the step that failed, and the kResult constants stand for outcomes with a
 * text of their own. The io value tells why a step failed: it ends up in Reason for the plain
 * messages, but shapes Text for loads.
 */
#include "model/save/fileresult.h"

#include "model/save/fosio.h"

#include "testutil.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillmark {
namespace {

// One row of the table below. io holds either an errno value, worded by strerror, or a code such
// as kIOShortRead, worded by IOResultText; reason stays empty when no such cause is to be shown.
struct ResultCase
{
    const char *what;
    TFileOperation op;
    int result;
    int io;
    TResultSeverity severity;
    std::string text;
    std::string reason;
};

TEST(FileResult, MessageForEveryKindOfResult)
{
    using enum TFileOperation;
    using enum TResultSeverity;
    // io counts only when the result is a step. Read, 2, ENOENT gives "Read error in step: 2" with
    // the system's text as Reason, while kResultNoSave with EIO, or 0 with ENOSPC, must leave
    // Reason empty: the code may be left over from an earlier call.
    const ResultCase cases[] = {
        {"success", Read, 0, 0, None, "", ""},
        {"success with a stale code", Write, 0, ENOSPC, None, "", ""},
        {"missing file", Read, 2, ENOENT, Error, "Read error in step: 2", std::strerror(ENOENT)},
        {"cut file", Read, 7, kIOShortRead, Error, "Read error in step: 7",
         IOResultText(kIOShortRead)},
        {"disk full", Write, 31, kIOShortWrite, Error, "Write error in step: 31",
         IOResultText(kIOShortWrite)},
        {"damaged data, no system error", Write, 12, 0, Error, "Write error in step: 12", ""},
        {"cannot create", Write, 1, EACCES, Error, "Write error in step: 1", std::strerror(EACCES)},
        {"no save in the model", Write, kResultNoSave, EIO, Error, "Wrong data", ""},
        {"user break while reading", Read, kResultBreak, EIO, Information, "User break", ""},
        {"user break while writing", Write, kResultBreak, 0, Information, "User break", ""},
        {"save too large", Write, kResultTooLarge, EFBIG, Error,
         "The save would be larger than 4 GiB, which the format cannot address.", ""},
        {"out of memory", Read, kResultOutOfMemory, ENOMEM, Error, "Out of memory", ""},
    };
    for (const ResultCase &c : cases) {
        SCOPED_TRACE(c.what);
        const TResultMessage m = FileResultMessage(c.op, c.result, c.io);
        EXPECT_EQ(m.Severity, c.severity);
        EXPECT_EQ(m.Text, c.text);
        EXPECT_EQ(m.Reason, c.reason);
    }
}

// Each file is loaded for real, so the message is checked against what the loader reports.
TEST(FileResult, LoadErrorNamesTheFileAndWhyItCannotBeRead)
{
    test::TempDir dir;
    TFOSFile good = test::tinySave({});
    const std::vector<uint8_t> save = test::saveBytes(good);
    std::vector<uint8_t> foreign = save;
    // Replaces exactly the 12 bytes of the magic. Cut to the same 27 bytes, foreign and save then
    // differ in nothing else, so their different messages can only come from the magic.
    std::copy_n("NOT_A_SAVE!!", 12, foreign.begin());
    TFOSFile wide = test::tinySave({});
    // One past the limit, so the row tests the boundary itself; the file is otherwise complete and
    // gets as far as step 16.
    wide.Header.ShotWidth = kMaxShotDimension + 1;
    const std::string text = "root:x:0:0:root:/root:/bin/bash\n";
    // Takes its bytes by value, so the cut leaves save and foreign whole for the other rows.
    const auto cut = [](std::vector<uint8_t> bytes, size_t n) {
        bytes.resize(n);
        return bytes;
    };
    // The step alone does not decide the text. Step 3 covers a folder, an empty file and a 3-byte
    // file, and step 7 covers both foreign files and a real save cut short, which differ in their
    // first bytes.
    const struct
    {
        const char *name; // also the file's name; none is written for "missing.fos"
        std::vector<uint8_t> bytes;
        int step;
        std::string says; // follows the path
    } cases[] = {
        {"missing.fos", {}, 2, std::string(": ") + std::strerror(ENOENT) + "."},
        {"folder", {}, 3, " is a folder, not a save file."},
        {"empty.fos", {}, 3, " is empty: it is not a Fallout 4 save."},
        {"tiny.fos",
         {'F', 'O', '4'},
         3,
         " is not a Fallout 4 save: it does not start with FO4_SAVEGAME."},
        {"passwd", std::vector<uint8_t>(text.begin(), text.end()), 7,
         " is not a Fallout 4 save: it does not start with FO4_SAVEGAME."},
        {"foreign-cut.fos", cut(foreign, 27), 7,
         " is not a Fallout 4 save: it does not start with FO4_SAVEGAME."},
        {"cut.fos", cut(save, 27), 7,
         " ends before all of its data could be read: the save is cut short."},
        {"wide.fos", test::saveBytes(wide), 16,
         " is damaged: its screenshot is wider than 4096 pixels."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        // The folder gets past step 2, where the missing file stops, and fails at step 3, hence
        // the different wording.
        if (std::string(c.name) == "folder")
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        else if (std::string(c.name) != "missing.fos")
            test::writeFile(path, c.bytes);
        // A new object for each row: Magic is read after a failed load, and a reused object could
        // still hold the bytes of the row before.
        TFOSFile f;
        int io = 0;
        const int result = LoadFOSFile(f, path, {}, &io);
        // The texts depend on the step, so a wrong one ends the test here instead of adding
        // misleading text failures.
        ASSERT_EQ(result, c.step);
        const TResultMessage m = LoadResultMessage(path, result, io, f.Magic);
        EXPECT_EQ(m.Severity, TResultSeverity::Error);
        // Only a failure in step 2 puts words before the path; its row then goes on with a colon
        // and the system's reason.
        const std::string opens = result == 2 ? "Can't open " : "";
        EXPECT_EQ(m.Text, opens + path + c.says);
        // Loads swap the two parts: the explanation is the Text, and the step number moves to
        // Reason.
        EXPECT_EQ(m.Reason, "Read error in step: " + std::to_string(c.step));
    }
}

TEST(FileResult, LoadMessagesWithoutAStep)
{
    const std::array<uint8_t, 12> none{};
    // Success stays silent even with an error number left in io.
    EXPECT_EQ(LoadResultMessage("a.fos", 0, ENOENT, none).Severity, TResultSeverity::None);
    const TResultMessage stopped = LoadResultMessage("a.fos", kResultBreak, 0, none);
    EXPECT_EQ(stopped.Severity, TResultSeverity::Information);
    EXPECT_EQ(stopped.Text, "User break");
    // The path goes into the text as it is, blank included, without quotes.
    const TResultMessage memory = LoadResultMessage("/x/a b.fos", kResultOutOfMemory, 0, none);
    EXPECT_EQ(memory.Severity, TResultSeverity::Error);
    EXPECT_EQ(memory.Text, "Out of memory while reading /x/a b.fos.");
}

TEST(FileResult, FailedSaveSaysWhatItLeftOnDisk)
{
    using enum TSaveTarget;
    const char *const kLeft = "The file on disk was left as it was.";
    const char *const kNotCreated = "The file was not created.";
    // The target picks the note: an existing file was left as it was, a new one was not created. A
    // refused save, a user break and a success get no note.
    const struct
    {
        const char *what;
        int result;
        int io;
        TSaveTarget target;
        std::string text;
        std::string note;
    } cases[] = {
        {"step failure over a file", 31, kIOShortWrite, Existing, "Write error in step: 31", kLeft},
        {"step failure, new file", 1, ENOENT, New, "Write error in step: 1", kNotCreated},
        {"too large, new file", kResultTooLarge, 0, New,
         "The save would be larger than 4 GiB, which the format cannot address.", kNotCreated},
        {"out of memory over a file", kResultOutOfMemory, 0, Existing, "Out of memory", kLeft},
        {"no save: refused, no note", kResultNoSave, 0, New, "Wrong data", ""},
        {"user break: no note", kResultBreak, 0, Existing, "User break", ""},
        {"success: nothing", 0, 0, New, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TResultMessage m = SaveResultMessage(c.result, c.io, c.target);
        // Apart from the note, a save message must agree with the plain write message for the same
        // result, and the plain one never carries a note in these rows.
        const TResultMessage plain = FileResultMessage(TFileOperation::Write, c.result, c.io);
        EXPECT_EQ(m.Severity, plain.Severity);
        EXPECT_EQ(m.Text, c.text);
        EXPECT_EQ(m.Reason, plain.Reason);
        EXPECT_EQ(m.Note, c.note);
        EXPECT_EQ(plain.Note, "");
    }
}

// Stands in for the write call: takes no bytes and reports a full disk the way the system does, by
// -1 and errno.
int64_t FailingWrite(int, const void *, size_t)
{
    errno = ENOSPC;
    return -1;
}

int64_t FailingPWrite(int, const void *, size_t, uint64_t)
{
    errno = ENOSPC;
    return -1;
}

// The notes are promises about the disk: hold the writers to them.
TEST(FileResult, FailedSavesKeepTheNotesPromises)
{
    test::TempDir dir;
    TFOSFile f = test::tinySave({});

    // A new file in a folder that does not exist: nothing appears.
    const std::string missing = dir.file("no-such-folder/out.fos");
    int io = 0;
    const int r1 = SaveFOSFile(f, missing, {}, &io);
    ASSERT_GT(r1, 0);
    EXPECT_EQ(SaveResultMessage(r1, io, TSaveTarget::New).Note, "The file was not created.");
    // The folder must be empty, so the failed save has not made the missing subfolder either.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});

    // Writes that fail: an existing file keeps its bytes, a new one is not created.
    const std::string existing = dir.file("old.fos");
    const std::vector<uint8_t> before = {1, 2, 3};
    test::writeFile(existing, before);
    const std::string fresh = dir.file("new.fos");
    // SetWriteCalls hands back the calls it replaces; they are kept to be put back below.
    const TWriteCalls saved = SetWriteCalls({&FailingWrite, &FailingPWrite});
    const int r2 = SaveFOSFile(f, existing, {}, &io);
    const int r3 = SaveFOSFile(f, fresh, {}, &io);
    // Restored before the assertions, because a failing ASSERT leaves the test at once and later
    // tests would inherit the failing calls.
    SetWriteCalls(saved);
    ASSERT_GT(r2, 0);
    ASSERT_GT(r3, 0);
    EXPECT_EQ(test::readFile(existing), before);
    // Listing the whole folder also catches a temporary or half-written file left beside the old
    // one.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.fos"});
}

TEST(FileResult, FileErrorNamesWhatFailedTheFileAndTheReason)
{
    const std::pair<TFileError, std::string> cases[] = {
        {TFileError::Open, "Can't open selected file:"},
        {TFileError::Read, "Can't read from selected file:"},
        {TFileError::Create, "Can't create selected file:"},
        {TFileError::Write, "Can't write to selected file:"},
    };
    // The message is three lines: caption, path, system text. The blank in the path must survive
    // unquoted.
    for (const auto &[what, caption] : cases) {
        EXPECT_EQ(FileErrorCaption(what), caption);
        EXPECT_EQ(FileErrorMessage(what, "/tmp/a b.csv", ENOENT),
                  caption + "\n/tmp/a b.csv\n" + std::strerror(ENOENT));
    }
    EXPECT_EQ(CannotCreateFileText("/tmp/no such/list.csv", ENOENT),
              std::string("Cannot create file \"/tmp/no such/list.csv\". ") +
                  std::strerror(ENOENT));
}

} // namespace
} // namespace quillmark
