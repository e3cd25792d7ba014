#pragma once

// CSV files as the program writes them: the lines built by csvrows, each ended by CR LF,
// bytes untouched (8-bit texts stay 8-bit).

#include <string>
#include <vector>

namespace quillmark {

// `text` as one field of a row: as it is, or between double quotes (those in it doubled) when
// it holds the separator, a double quote or a line break, as spreadsheets read them. Names
// from a save (plugins, characters, places) may hold any of these.
std::string CsvField(const std::string &text, const std::string &separator);

// The lines, each followed by CR LF, as one block of bytes.
std::string CsvText(const std::vector<std::string> &lines);

// Writes CsvText(lines) to fileName (created or truncated). False on failure, with the
// system's error code in *errorCode (0 on success); a failure after the file was created may
// leave it holding part of the text.
bool WriteCsvFile(const std::string &fileName, const std::vector<std::string> &lines,
                  int *errorCode = nullptr);

// How writing a whole file ended: the system's error code (0 on success) and whether the file
// could be created at all (a later failure may leave it holding part of the bytes).
struct TFileWrite
{
    int Error = 0;
    bool Created = false;
};
// Writes `size` bytes at `data` to fileName, created or truncated.
TFileWrite WriteWholeFile(const std::string &fileName, const void *data, size_t size);

} // namespace quillmark
