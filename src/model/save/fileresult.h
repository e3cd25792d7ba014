#pragma once

// The texts that tell a user how a load or save ended, and why a file could not be opened or
// written. The window adds its title, icon and its own remarks; the command line prints them.

#include <array>
#include <cstdint>
#include <string>

namespace quillmark {

enum class TFileOperation { Read, Write };
enum class TResultSeverity { None, Error, Information };

// A caller that caught std::bad_alloc around a load or save reports it with this result.
constexpr int kResultOutOfMemory = -1000;

struct TResultMessage
{
    TResultSeverity Severity = TResultSeverity::None; // None exactly for result 0
    std::string Text;   // "Read error in step: 7", "Wrong data", "User break", "Out of memory"
    std::string Reason; // IOResultText(lastIOResult) for a step failure, else empty
    std::string Note;   // what a failed save left on disk (SaveResultMessage), else empty
};

// `result` as LoadFOSFile and the writers return it (or kResultOutOfMemory); `lastIOResult`
// is the code they reported beside it and counts only for a step failure. A user break is
// Information, every other failure an Error.
TResultMessage FileResultMessage(TFileOperation op, int result, int lastIOResult);

// FileResultMessage for a load of `path` (the path as the user gave it, shown as is): a failure
// names the file and says in words why it could not be read, and the step number follows on a
// line of its own for those who need it ("Read error in step: N" in Reason). `magicRead` is
// the model's Magic after the load: the first 12 bytes when the load got that far, else
// zeros. A file that does not start as a save is "not a Fallout 4 save" whatever step it
// failed at; only to tell an empty file from a short one is the file's size looked at.
// A user break stays "User break".
TResultMessage LoadResultMessage(const std::string &path, int result, int lastIOResult,
                                 const std::array<uint8_t, 12> &magicRead);

// "PATH is not a Fallout 4 save: it does not start with FO4_SAVEGAME.", also for a file with
// another start that loads: the writers refuse what it loads into.
std::string NotASaveText(const std::string &path);

// Whether the file a save was asked to write existed before the save started.
enum class TSaveTarget { Existing, New };

// FileResultMessage for a save, with a Note on what a failure left on disk. The writers
// replace the target only once every byte is written, so an existing file is untouched ("The
// file on disk was left as it was.") and a new one never appears ("The file was not
// created."). No note for success, a user break, or a model that holds no save ("Wrong data"
// says enough).
TResultMessage SaveResultMessage(int result, int lastIOResult, TSaveTarget target);

enum class TFileError { Open, Read, Create, Write };

// "Can't open selected file:", "Can't read from selected file:", "Can't create selected
// file:" or "Can't write to selected file:".
std::string FileErrorCaption(TFileError what);
// The caption, a line break, the file name, a line break and the system's text for
// `errorCode` (a code of the system's, see platformfile.h).
std::string FileErrorMessage(TFileError what, const std::string &fileName, int errorCode);

// "Cannot create file "NAME". " and the system's text for `errorCode` (a code of the
// system's): what the window's list exports say when their CSV file cannot be written. `fileName`
// is shown as given, so the caller passes it as the user knows it (with the system's own
// separators).
std::string CannotCreateFileText(const std::string &fileName, int errorCode);

} // namespace quillmark
