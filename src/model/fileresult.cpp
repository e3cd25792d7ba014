/*
 * Turns the numeric results of reading and writing a save, and system error codes, into texts for
 * the user. SaveResultMessage starts from FileResultMessage and adds what became of the file,
 * while FileErrorMessage puts a caption, the file name and the system's own text on three lines.
 */
#include "model/fileresult.h"

#include "model/fosio.h"

#include <cstring>

namespace quillmark {

TResultMessage FileResultMessage(TFileOperation op, int result, int lastIOResult)
{
    switch (result) {
    case 0:
        return {};
    case kResultNoSave:
        return {TResultSeverity::Error, "Wrong data", {}, {}};
    case kResultBreak:
        return {TResultSeverity::Information, "User break", {}, {}};
    case kResultTooLarge:
        return {TResultSeverity::Error,
                "The save would be larger than 4 GiB, which the format cannot address.",
                {},
                {}};
    case kResultOutOfMemory:
        return {TResultSeverity::Error, "Out of memory", {}, {}};
    // A number without a case of its own is shown as the step that failed: 5 while reading gives
    // "Read error in step: 5". Only here does lastIOResult reach the message.
    default:
        return {TResultSeverity::Error,
                std::string(op == TFileOperation::Read ? "Read" : "Write") +
                    " error in step: " + std::to_string(result),
                IOResultText(lastIOResult),
                {}};
    }
}

TResultMessage SaveResultMessage(int result, int lastIOResult, TSaveTarget target)
{
    TResultMessage m = FileResultMessage(TFileOperation::Write, result, lastIOResult);
    // A user break has Information severity and so gets no note; kResultNoSave is an error but is
    // left out by name.
    if (m.Severity == TResultSeverity::Error && result != kResultNoSave)
        m.Note = target == TSaveTarget::Existing ? "The file on disk was left as it was."
                                                 : "The file was not created.";
    return m;
}

std::string FileErrorCaption(TFileError what)
{
    switch (what) {
    case TFileError::Open:
        return "Can't open selected file:";
    case TFileError::Read:
        return "Can't read from selected file:";
    case TFileError::Create:
        return "Can't create selected file:";
    case TFileError::Write:
        // Write shares the return below the switch, which also covers a value outside the
        // enumeration.
        break;
    }
    return "Can't write to selected file:";
}

std::string FileErrorMessage(TFileError what, const std::string &fileName, int errorCode)
{
    // std::strerror and not IOResultText: these codes come straight from the system, and
    // IOResultText gives two errno values (kIOShortRead, kIOShortWrite) the writers' meaning.
    return FileErrorCaption(what) + "\n" + fileName + "\n" + std::strerror(errorCode);
}

} // namespace quillmark
