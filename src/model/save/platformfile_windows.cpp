/*
 * Carries out the model's file calls on Win32 handles, wrapped in C runtime descriptors so that
 * callers hold an int as on POSIX. Paths come in as UTF-8 and are widened by Wide; Create opens
 * the handle, Descriptor hands it over to a descriptor, and Handle gets it back for each later
 * call. Errors travel in the thread's last-error code, so cleanup that could overwrite it is
 * bracketed by saving and restoring it. To replace a file, PrepareReplace checks the target,
 * CreateTemporaryBeside makes the new file, FinishFile flushes it, and MoveFileOver moves it once
 * it is closed.
 */
#include "model/save/platformfile.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <string>

namespace quillmark {

const int kErrorIsFolder = ERROR_DIRECTORY;
const int kErrorTooLarge = ERROR_FILE_TOO_LARGE;
const int kErrorDiskFull = ERROR_DISK_FULL;
// Bit 29 marks a code as an application's own, so the system never reports it.
const int kErrorNotRegular = 0x20000001;

namespace {

// Empty for an empty string and for invalid UTF-8 alike, so callers that must refuse a bad name
// test for an empty result.
std::wstring Wide(const std::string &utf8)
{
    if (utf8.empty())
        return {};
    // The first call only measures. With an explicit length the count leaves out a terminating
    // null, so the string is sized to exactly n characters.
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                        static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                          wide.data(), n);
    return wide;
}

// Converts exactly `length` characters, so `wide` needs no terminating null; a length of 0 gives
// an empty string.
std::string Utf8(const wchar_t *wide, int length)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string utf8(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

// The handle still belongs to the descriptor: close it through CloseFile, not CloseHandle.
HANDLE Handle(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// A path that is no valid UTF-8 names no file; said so as the system would.
HANDLE Create(const std::string &path, DWORD access, DWORD share, DWORD disposition)
{
    const std::wstring wide = Wide(path);
    if (wide.empty()) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(wide.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

// The descriptor that owns `h` from now on, closing it on failure.
int Descriptor(HANDLE h, int flags)
{
    // Returns without touching the last error, so the code set by Create reaches the caller.
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    // After success, closing the descriptor closes the handle as well.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
    // _open_osfhandle reports through errno, which LastFileError() does not read here, so a system
    // code is set by hand, after CloseHandle so that it stays the last one.
    if (fd < 0) {
        ::CloseHandle(h);
        ::SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    }
    return fd;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// One call moves at most this many bytes: ReadFile and WriteFile count in 32 bits.
constexpr size_t kMaxCall = size_t{1} << 30;

// Windows has no pread or pwrite: a positioned call on a synchronous handle moves the file
// position, which is put back so that the sequential calls go on where they were.
template <typename TCall> int64_t AtOffset(int fd, uint64_t offset, TCall call)
{
    const HANDLE h = Handle(fd);
    LARGE_INTEGER zero{};
    LARGE_INTEGER was{};
    // A move by zero from the current position changes nothing and returns that position in `was`.
    if (!::SetFilePointerEx(h, zero, &was, FILE_CURRENT))
        return -1;
    OVERLAPPED at{};
    // The 64-bit offset goes in as two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    const bool ok = call(h, &at, done);
    // Saved before the position is put back, since that call may change the last error.
    const DWORD error = ::GetLastError();
    ::SetFilePointerEx(h, was, nullptr, FILE_BEGIN);
    if (!ok) {
        // Reading from the end on is the end, not a failure.
        if (error == ERROR_HANDLE_EOF)
            return 0;
        ::SetLastError(error);
        return -1;
    }
    return done;
}

} // namespace

int LastFileError()
{
    return static_cast<int>(::GetLastError());
}

bool WasInterrupted()
{
    return false;
}

std::string SystemErrorText(int code)
{
    if (code == kErrorNotRegular)
        return "Not a regular file";
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // here, which is why the address of the pointer is passed under a cast. The buffer must be
    // released with LocalFree.
    wchar_t *text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    if (n == 0 || !text)
        return "System error " + std::to_string(code);
    std::string utf8 = Utf8(text, static_cast<int>(n));
    ::LocalFree(text);
    // "Access is denied.\r\n" loses its newline, its carriage return and then its period, one
    // character per turn.
    while (!utf8.empty() &&
           (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ' || utf8.back() == '.'))
        utf8.pop_back();
    return utf8;
}

int OpenFileForRead(const std::string &path)
{
    const HANDLE h = Create(path, GENERIC_READ, kShareAll, OPEN_EXISTING);
    // A name such as CON, NUL or a pipe's opens a device, whose reads may wait or never end.
    if (h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        ::SetLastError(static_cast<DWORD>(kErrorNotRegular));
        return -1;
    }
    // When Create failed, Descriptor passes on -1 with the error unchanged, which the check for a
    // folder below depends on.
    const int fd = Descriptor(h, _O_RDONLY);
    // Windows opens no folder as a file and calls it "access denied"; say what it is, as a
    // read of one does on POSIX.
    if (fd < 0 && ::GetLastError() == ERROR_ACCESS_DENIED) {
        const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
        ::SetLastError(attributes != INVALID_FILE_ATTRIBUTES &&
                               (attributes & FILE_ATTRIBUTE_DIRECTORY)
                           ? kErrorIsFolder
                           : ERROR_ACCESS_DENIED);
    }
    return fd;
}

int CreateFileForWrite(const std::string &path)
{
    // Others may open the file for reading while it is written, but not for writing or deleting.
    return Descriptor(Create(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), 0);
}

int64_t ReadFromFile(int fd, void *data, size_t n)
{
    DWORD done = 0;
    // A pipe whose writer has closed it reports ERROR_BROKEN_PIPE, which counts as the end of the
    // data. A request for 3 GiB yields at most 1 GiB per call, so callers must go by the count
    // returned.
    if (!::ReadFile(Handle(fd), data, static_cast<DWORD>(std::min(n, kMaxCall)), &done, nullptr))
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return done;
}

int64_t ReadFromFileAt(int fd, void *data, size_t n, uint64_t offset)
{
    // AtOffset needs the raw result and count: it restores the position and sorts the end of the
    // file from real errors after the call returns.
    return AtOffset(fd, offset, [&](HANDLE h, OVERLAPPED *at, DWORD &done) {
        return ::ReadFile(h, data, static_cast<DWORD>(std::min(n, kMaxCall)), &done, at) != 0;
    });
}

int64_t WriteToFile(int fd, const void *data, size_t n)
{
    DWORD done = 0;
    if (!::WriteFile(Handle(fd), data, static_cast<DWORD>(std::min(n, kMaxCall)), &done, nullptr))
        return -1;
    return done;
}

int64_t WriteToFileAt(int fd, const void *data, size_t n, uint64_t offset)
{
    return AtOffset(fd, offset, [&](HANDLE h, OVERLAPPED *at, DWORD &done) {
        return ::WriteFile(h, data, static_cast<DWORD>(std::min(n, kMaxCall)), &done, at) != 0;
    });
}

int64_t RegularFileSize(int fd)
{
    const HANDLE h = Handle(fd);
    LARGE_INTEGER size{};
    if (::GetFileType(h) == FILE_TYPE_DISK && ::GetFileSizeEx(h, &size) && size.QuadPart > 0)
        return size.QuadPart;
    return -1;
}

int64_t RegularFileSizeAt(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const std::wstring wide = Wide(path);
    if (wide.empty() || !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return static_cast<int64_t>((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

bool CloseFile(int fd)
{
    return ::_close(fd) == 0;
}

bool PrepareReplace(const std::string &fileName, TReplaceTarget &target, int &error)
{
    target.Path = fileName;
    const std::wstring wide = Wide(fileName);
    if (wide.empty()) {
        error = ERROR_INVALID_NAME;
        return false;
    }
    // A name whose attributes cannot be read is accepted as a new file; any real obstacle then
    // shows when the file is created or moved. Mode keeps its default, since FinishFile ignores it
    // here.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = kErrorIsFolder;
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    return true;
}

int CreateTemporaryBeside(const std::string &target, std::string &tempPath)
{
    // Windows takes both separators, so the last of either kind ends the folder part.
    const size_t slash = target.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    // sizeof counts the terminating null, so one is taken off it below and the pick falls among
    // the 36 real characters.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 pick(seed());
    // Bounds the search, so that a folder where each name tried is taken ends in an error instead
    // of a loop without end.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = dir + ".quillmark-";
        for (int i = 0; i < 6; ++i)
            name += kLetters[pick() % (sizeof kLetters - 1)];
        // Others may read it but nobody may write it; the move needs it closed anyway.
        const HANDLE h = Create(name, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW);
        if (h == INVALID_HANDLE_VALUE) {
            // CREATE_NEW refuses an existing file, so a clash cannot truncate someone else's; only
            // that error is worth another name, while others, such as a missing folder, would
            // recur.
            if (::GetLastError() == ERROR_FILE_EXISTS)
                continue;
            tempPath.clear();
            return -1;
        }
        const int fd = Descriptor(h, 0);
        if (fd >= 0)
            tempPath = std::move(name);
        else {
            // Descriptor has already closed the handle, so just the empty file is left to remove.
            // The error is kept across the deletion for the caller.
            const DWORD error = ::GetLastError();
            ::DeleteFileW(Wide(name).c_str());
            ::SetLastError(error);
            tempPath.clear();
        }
        return fd;
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    tempPath.clear();
    return -1;
}

bool FinishFile(int fd, const TReplaceTarget &)
{
    // FlushFileBuffers needs a handle with write access, which CreateTemporaryBeside asks for.
    return ::FlushFileBuffers(Handle(fd)) != 0;
}

bool MoveFileOver(const std::string &from, const std::string &to)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
    // which would not be a single step; a temporary file beside its target stays on one volume.
    return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void SyncFolderOf(const std::string &)
{
    // MOVEFILE_WRITE_THROUGH returns only once the move is on disk.
}

bool RemoveFile(const std::string &path)
{
    return ::DeleteFileW(Wide(path).c_str()) != 0;
}

std::filesystem::path PathOf(const std::string &fileName)
{
    return std::filesystem::path(Wide(fileName));
}

std::string FileNameOf(const std::filesystem::path &path)
{
    // native() is already UTF-16 on Windows, so the name goes to UTF-8 without passing through the
    // ANSI code page.
    const std::wstring &wide = path.native();
    return Utf8(wide.data(), static_cast<int>(wide.size()));
}

std::filesystem::path EnvironmentPath(const char *name)
{
    const wchar_t *value = ::_wgetenv(Wide(name).c_str());
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

bool LocalTimeOf(std::time_t t, std::tm &local)
{
    // localtime_s takes the result first and returns 0 on success, the reverse of localtime_r on
    // both counts.
    return ::localtime_s(&local, &t) == 0;
}

} // namespace quillmark
