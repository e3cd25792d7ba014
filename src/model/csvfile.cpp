/*
 * Joins lines into one text and writes it with POSIX calls, keeping the first error as an errno
 * value. The text is complete before the file is opened, so nothing is truncated while it is still
 * being built.
 */
#include "model/csvfile.h"

#include "model/csvrows.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quillmark {

std::string CsvText(const std::vector<std::string> &lines)
{
    // The exact size is summed first, so the appends below need no reallocation.
    const size_t endLength = std::strlen(kCsvLineEnd);
    size_t total = 0;
    for (const std::string &l : lines)
        total += l.size() + endLength;
    std::string out;
    out.reserve(total);
    for (const std::string &l : lines) {
        out += l;
        out += kCsvLineEnd;
    }
    return out;
}

namespace {

int writeAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than offered: if 4096 of 10000 are taken, the next call
        // offers the remaining 5904. An interrupted call is repeated from the same place.
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return errno;
        // A regular file that takes no bytes has no room left.
        if (w == 0)
            return ENOSPC;
        done += static_cast<size_t>(w);
    }
    return 0;
}

} // namespace

bool WriteCsvFile(const std::string &fileName, const std::vector<std::string> &lines,
                  int *errorCode)
{
    const std::string text = CsvText(lines);
    int error = 0;
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
    } else {
        error = writeAll(fd, text);
        // close reports what a network file system could only say once the data left.
        if (::close(fd) != 0 && error == 0)
            error = errno;
    }
    if (errorCode)
        *errorCode = error;
    return error == 0;
}

} // namespace quillmark
