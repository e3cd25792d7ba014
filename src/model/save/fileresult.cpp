#include "model/save/fileresult.h"

#include "model/save/fosio.h"
#include "model/save/platformfile.h"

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
    default:
        return {TResultSeverity::Error,
                std::string(op == TFileOperation::Read ? "Read" : "Write") +
                    " error in step: " + std::to_string(result),
                IOResultText(lastIOResult),
                {}};
    }
}

namespace {

// The loader's first two numbered operations after clearing the model, and the two header
// checks whose step numbers no earlier field can move.
constexpr int kOpenStep = 2;
constexpr int kMagicStep = 3;
constexpr int kShotWidthStep = 16;
constexpr int kShotHeightStep = 17;

bool isEmptyFile(const std::string &path)
{
    return RegularFileSizeAt(path) == 0;
}

// The sentence that names the file and says why it could not be loaded.
std::string loadFailure(const std::string &path, int step, int io, bool startsAsSave)
{
    // A folder fails at the open on Windows and at the first read elsewhere.
    if (io == kErrorIsFolder)
        return path + " is a folder, not a save file.";
    if (io == kErrorNotRegular)
        return path + " is not a regular file.";
    if (step == kOpenStep)
        return "Can't open " + path + ": " + IOResultText(io) + ".";
    if (io != 0 && io != kIOShortRead)
        return "Can't read " + path + ": " + IOResultText(io) + ".";
    if (step == kMagicStep && io == kIOShortRead && isEmptyFile(path))
        return path + " is empty: it is not a Fallout 4 save.";
    // A file that does not start as a save fails wherever its bytes stop making sense;
    // that it is some other kind of file says more than where.
    if (!startsAsSave)
        return NotASaveText(path);
    if (io == kIOShortRead)
        return path + " ends before all of its data could be read: the save is cut short.";
    if (step == kShotWidthStep)
        return path + " is damaged: its screenshot is wider than " +
               std::to_string(kMaxShotDimension) + " pixels.";
    if (step == kShotHeightStep)
        return path + " is damaged: its screenshot is taller than " +
               std::to_string(kMaxShotDimension) + " pixels.";
    return path + " is damaged: it holds a value that no save can hold.";
}

} // namespace

std::string NotASaveText(const std::string &path)
{
    return path + " is not a Fallout 4 save: it does not start with " + kFOSMagic + ".";
}

TResultMessage LoadResultMessage(const std::string &path, int result, int lastIOResult,
                                 const std::array<uint8_t, 12> &magicRead)
{
    if (result == kResultOutOfMemory)
        return {TResultSeverity::Error, "Out of memory while reading " + path + ".", {}, {}};
    if (result <= 0)
        return FileResultMessage(TFileOperation::Read, result, lastIOResult);
    const bool startsAsSave = std::memcmp(magicRead.data(), kFOSMagic, magicRead.size()) == 0;
    return {TResultSeverity::Error,
            loadFailure(path, result, lastIOResult, startsAsSave),
            FileResultMessage(TFileOperation::Read, result, lastIOResult).Text,
            {}};
}

TResultMessage SaveResultMessage(int result, int lastIOResult, TSaveTarget target)
{
    TResultMessage m = FileResultMessage(TFileOperation::Write, result, lastIOResult);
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
        break;
    }
    return "Can't write to selected file:";
}

std::string FileErrorMessage(TFileError what, const std::string &fileName, int errorCode)
{
    // SystemErrorText and not IOResultText: these codes come straight from the system, and
    // IOResultText gives two of its codes (kIOShortRead, kIOShortWrite) the writers' meaning.
    return FileErrorCaption(what) + "\n" + fileName + "\n" + SystemErrorText(errorCode);
}

std::string CannotCreateFileText(const std::string &fileName, int errorCode)
{
    return "Cannot create file \"" + fileName + "\". " + SystemErrorText(errorCode);
}

} // namespace quillmark
