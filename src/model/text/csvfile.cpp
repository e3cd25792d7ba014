/*
 * Builds CSV bytes in memory and writes a block of bytes to a file in one go. WriteCsvFile joins
 * its lines with CsvText and passes the block to WriteWholeFile, which creates the file, lets
 * writeAll loop until the bytes are taken, and closes it. Quoting is not on that path: CsvField
 * works on a single field, so it has to be applied before a line is joined.
 */
#include "model/text/csvfile.h"

#include "model/save/platformfile.h"
#include "model/text/csvrows.h"

#include <cstring>

namespace quillmark {

std::string CsvField(const std::string &text, const std::string &separator)
{
    // An empty separator would be found at position 0 of any text and force quotes everywhere, so
    // it is ruled out before the search.
    const bool plain = text.find_first_of("\"\r\n") == std::string::npos &&
                       (separator.empty() || text.find(separator) == std::string::npos);
    if (plain)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string CsvText(const std::vector<std::string> &lines)
{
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

int writeAll(int fd, const char *data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // A write may take only part of the bytes; the next pass resumes at data + done.
        const int64_t w = WriteToFile(fd, data + done, size - done);
        if (w < 0 && WasInterrupted())
            continue;
        if (w < 0)
            return LastFileError();
        // A regular file that takes no bytes has no room left.
        if (w == 0)
            return kErrorDiskFull;
        done += static_cast<size_t>(w);
    }
    return 0;
}

} // namespace

TFileWrite WriteWholeFile(const std::string &fileName, const void *data, size_t size)
{
    TFileWrite result;
    const int fd = CreateFileForWrite(fileName);
    if (fd < 0) {
        result.Error = LastFileError();
        return result;
    }
    result.Created = true;
    // The descriptor is closed even when writing fails, and the write's error then takes
    // precedence over the one from closing.
    result.Error = writeAll(fd, static_cast<const char *>(data), size);
    // close reports what a network file system could only say once the data left.
    if (!CloseFile(fd) && result.Error == 0)
        result.Error = LastFileError();
    return result;
}

bool WriteCsvFile(const std::string &fileName, const std::vector<std::string> &lines,
                  int *errorCode)
{
    const std::string text = CsvText(lines);
    const int error = WriteWholeFile(fileName, text.data(), text.size()).Error;
    if (errorCode)
        *errorCode = error;
    return error == 0;
}

} // namespace quillmark
