/*
 * Carries out the model's file calls as thin layers over POSIX system calls on integer
 * descriptors, with failures left in errno for LastFileError(). The steps of a safe replacement
 * build on each other: PrepareReplace settles the path and mode, CreateTemporaryBeside opens a new
 * file in that folder, FinishFile sets the mode and flushes, MoveFileOver renames, and
 * SyncFolderOf flushes the folder. Renaming before the flush could leave the target's name on
 * bytes that a crash then loses.
 */
#include "model/save/platformfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {

const int kErrorIsFolder = EISDIR;
const int kErrorTooLarge = EFBIG;
const int kErrorDiskFull = ENOSPC;
// Far above any errno value.
const int kErrorNotRegular = 0x20000001;

int LastFileError()
{
    // errno holds the last failure only until another call overwrites it, so read it right after
    // the call that failed.
    return errno;
}

bool WasInterrupted()
{
    return errno == EINTR;
}

std::string SystemErrorText(int code)
{
    if (code == kErrorNotRegular)
        return "Not a regular file";
    return std::strerror(code);
}

namespace {

bool Readable(mode_t mode)
{
    return S_ISREG(mode) || S_ISDIR(mode);
}

} // namespace

int OpenFileForRead(const std::string &path)
{
    // Looked at before the open: opening a FIFO for reading waits for a writer, and opening
    // a device may do something on its own.
    struct stat st
    {
    };
    // A path that stat cannot read goes on to the open, which fails in turn and sets the errno the
    // caller sees.
    if (::stat(path.c_str(), &st) == 0 && !Readable(st.st_mode)) {
        errno = kErrorNotRegular;
        return -1;
    }
    // The name may be given to a FIFO between the look and the open: without O_NONBLOCK the
    // open would wait there, and fstat tells what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    const bool looked = ::fstat(fd, &st) == 0;
    if (!looked || !Readable(st.st_mode)) {
        // Taken before close(), which may put its own code into errno.
        const int error = looked ? kErrorNotRegular : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // O_NONBLOCK was wanted for the open alone. The other status flags are read first because
    // F_SETFL replaces the whole set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

int CreateFileForWrite(const std::string &path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int64_t ReadFromFile(int fd, void *data, size_t n)
{
    return ::read(fd, data, n);
}

int64_t ReadFromFileAt(int fd, void *data, size_t n, uint64_t offset)
{
    return ::pread(fd, data, n, static_cast<off_t>(offset));
}

int64_t WriteToFile(int fd, const void *data, size_t n)
{
    return ::write(fd, data, n);
}

int64_t WriteToFileAt(int fd, const void *data, size_t n, uint64_t offset)
{
    return ::pwrite(fd, data, n, static_cast<off_t>(offset));
}

int64_t RegularFileSize(int fd)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        return st.st_size;
    return -1;
}

int64_t RegularFileSizeAt(const std::string &path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_size;
    return -1;
}

bool CloseFile(int fd)
{
    return ::close(fd) == 0;
}

bool PrepareReplace(const std::string &fileName, TReplaceTarget &target, int &error)
{
    target.Path = fileName;
    char resolved[PATH_MAX];
    struct stat lst
    {
    };
    // lstat looks at the link itself where stat would follow it, so only a name that is a link is
    // replaced by its resolved path; other names stay as given.
    if (::lstat(fileName.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) &&
        ::realpath(fileName.c_str(), resolved))
        target.Path = resolved;
    struct stat st
    {
    };
    if (::stat(target.Path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = EISDIR;
            return false;
        }
        // A rename asks for write permission on the folder, not on the file it replaces, so the
        // file's own permission has to be tested here.
        if (::access(target.Path.c_str(), W_OK) != 0) {
            error = errno;
            return false;
        }
        // Drops the file type bits and keeps the permissions: 0100640 becomes 0640.
        target.Mode = st.st_mode & 07777;
    } else {
        // umask can be read only by setting it, hence the second call that puts it back. A mask of
        // 022 gives a new file 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        target.Mode = 0666 & ~mask;
    }
    return true;
}

int CreateTemporaryBeside(const std::string &target, std::string &tempPath)
{
    // The leading dot keeps it out of sight.
    const size_t slash = target.rfind('/');
    // The slash stays in: "/a/b.fos" gives "/a/", and a bare "b.fos" gives "", the current folder.
    // Sharing the target's folder keeps the later rename within one file system.
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    tempPath = dir + ".quillmark-XXXXXX";
    // mkostemp writes the chosen letters over the six X's inside tempPath's own buffer and fails
    // rather than open an existing file. It creates the file for its owner alone; FinishFile sets
    // the final mode.
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0)
        tempPath.clear();
    return fd;
}

bool FinishFile(int fd, const TReplaceTarget &target)
{
    // The mode is set before the fsync so that the flush covers it too; if fchmod fails, nothing
    // is flushed.
    return ::fchmod(fd, static_cast<mode_t>(target.Mode)) == 0 && ::fsync(fd) == 0;
}

bool MoveFileOver(const std::string &from, const std::string &to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void SyncFolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is passed over silently: the rename has already happened and
    // there is no result to return.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

bool RemoveFile(const std::string &path)
{
    return ::unlink(path.c_str()) == 0;
}

std::filesystem::path PathOf(const std::string &fileName)
{
    return std::filesystem::path(fileName);
}

std::string FileNameOf(const std::filesystem::path &path)
{
    return path.string();
}

std::filesystem::path EnvironmentPath(const char *name)
{
    const char *value = std::getenv(name);
    // getenv gives null for an unset variable, so the pointer is tested before its first
    // character.
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

bool LocalTimeOf(std::time_t t, std::tm &local)
{
    return ::localtime_r(&t, &local) != nullptr;
}

} // namespace quillmark
