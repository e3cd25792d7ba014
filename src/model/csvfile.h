#pragma once

// CSV files as the program writes them: the lines built by csvrows, each ended by CR LF,
// bytes untouched (8-bit texts stay 8-bit).

#include <string>
#include <vector>

namespace quillmark {

// The lines, each followed by CR LF, as one block of bytes.
std::string CsvText(const std::vector<std::string> &lines);

// Writes CsvText(lines) to fileName (created or truncated). False on failure, with the
// system's error code in *errorCode (0 on success); a failure after the file was created may
// leave it holding part of the text.
bool WriteCsvFile(const std::string &fileName, const std::vector<std::string> &lines,
                  int *errorCode = nullptr);

} // namespace quillmark
