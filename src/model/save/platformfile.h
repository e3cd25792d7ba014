#pragma once

// The few file calls the model's readers and writers need, one source per system
// (platformfile_posix.cpp, platformfile_windows.cpp). Paths are UTF-8 on both. A file is an
// int descriptor on both (on Windows a C runtime descriptor over the system's handle), so the
// write hooks of fosio.h keep one shape everywhere.
//
// A call that fails returns -1 (or false) and leaves the system's own error code for
// LastFileError(): errno on POSIX, GetLastError()'s code on Windows. Every "last I/O result
// code" of the model is such a code, and SystemErrorText() words it in the system's language.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

namespace quillmark {

// Codes the model sets itself, in the system's numbering.
extern const int kErrorIsFolder;
extern const int kErrorDiskFull;
// A file larger than the reader takes.
extern const int kErrorTooLarge;
// A path that names something other than a regular file (a FIFO, a socket, a device): reading
// one may wait forever for a writer or never end, so the readers refuse it before they read.
// Not one of the system's own codes; SystemErrorText words it all the same.
extern const int kErrorNotRegular;

int LastFileError();

// True when the call that just failed was cut short by a signal and is to be made again
// (never on Windows, whose calls are not interrupted).
bool WasInterrupted();

// The system's text for one of its error codes, UTF-8, without a trailing period or newline
// on Windows (its texts end with both).
std::string SystemErrorText(int code);

// A file opened for reading that others may still read, write, rename or delete meanwhile:
// an editor that keeps a save open must not stand in the way of the game writing the next.
// Only a regular file (or a folder, whose first read fails as it always has) is opened;
// anything else fails with kErrorNotRegular, without waiting for a FIFO's writer.
int OpenFileForRead(const std::string &path);

// Creates or truncates `path` for writing (0666 less the umask on POSIX).
int CreateFileForWrite(const std::string &path);

// Bytes read (0 at the end) or -1. ReadFromFileAt neither uses nor moves the position that
// ReadFromFile goes on from.
int64_t ReadFromFile(int fd, void *data, size_t n);
int64_t ReadFromFileAt(int fd, void *data, size_t n, uint64_t offset);

// Bytes written, which may be fewer than asked, or -1. WriteToFileAt neither uses nor moves
// the position that WriteToFile goes on from.
int64_t WriteToFile(int fd, const void *data, size_t n);
int64_t WriteToFileAt(int fd, const void *data, size_t n, uint64_t offset);

// The size of a regular file that is not empty; -1 for anything else (a device, a pipe, an
// empty file), whose size the system does not know in advance.
int64_t RegularFileSize(int fd);

// The same for a path: -1 when it is missing or no regular file, else its size (0 included).
int64_t RegularFileSizeAt(const std::string &path);

bool CloseFile(int fd);

// Where a save to `fileName` goes and what it must look like there. Saving through a link
// writes the file it points to, as writing in place would; a file the user may not write is
// refused (it must not be replaced behind its owner's back), and so is a folder.
struct TReplaceTarget
{
    std::string Path;
    // The permission bits the new file takes over (POSIX only).
    unsigned Mode = 0644;
};

// False with the system's code in `error` (kErrorIsFolder for a folder) when `fileName` may
// not be replaced.
bool PrepareReplace(const std::string &fileName, TReplaceTarget &target, int &error);

// Creates a new, empty file with a fixed short name in the folder of `target` and puts its
// path in `tempPath`. A name built from the target's would pass the file system's name limit
// for targets near it.
int CreateTemporaryBeside(const std::string &target, std::string &tempPath);

// Gives the file its target's permissions and makes its bytes durable.
bool FinishFile(int fd, const TReplaceTarget &target);

// Puts the closed file `from` in the place of `to` in one step: a reader of `to` sees the old
// file or the new one, never a mixture or none. On Windows the move is written through.
bool MoveFileOver(const std::string &from, const std::string &to);

// Makes the replace itself durable where the system needs the folder flushed for that.
void SyncFolderOf(const std::string &path);

bool RemoveFile(const std::string &path);

// A file name as the model holds it (the system's bytes on POSIX, UTF-8 on Windows) as a
// path, and back. A path's plain string() is in the ANSI code page on Windows, which cannot
// hold most names; these keep every character.
std::filesystem::path PathOf(const std::string &fileName);
std::string FileNameOf(const std::filesystem::path &path);

// The value of an environment variable as a path; empty when it is unset or empty. On
// Windows read wide, so that a user name outside the ANSI code page survives.
std::filesystem::path EnvironmentPath(const char *name);

// `t` in the local time zone, from any thread; false when the system cannot say (Windows
// knows no time before 1970).
bool LocalTimeOf(std::time_t t, std::tm &local);

} // namespace quillmark
