#include "model/fileresult.h"

#include "model/fosio.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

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

TEST(FileResult, FileErrorNamesWhatFailedTheFileAndTheReason)
{
    const std::pair<TFileError, std::string> cases[] = {
        {TFileError::Open, "Can't open selected file:"},
        {TFileError::Read, "Can't read from selected file:"},
        {TFileError::Create, "Can't create selected file:"},
        {TFileError::Write, "Can't write to selected file:"},
    };
    for (const auto &[what, caption] : cases) {
        EXPECT_EQ(FileErrorCaption(what), caption);
        EXPECT_EQ(FileErrorMessage(what, "/tmp/a b.csv", ENOENT),
                  caption + "\n/tmp/a b.csv\n" + std::strerror(ENOENT));
    }
}

} // namespace
} // namespace quillmark
