#pragma once

// Reading and writing whole saves. Results follow one rule: 0 success, -1 the progress
// callback asked to stop, -2 (writers only) the model does not hold a save, -3 (writers only)
// the save would not fit the format, any positive value the step number of the operation that
// failed. Beside the result each call reports the last I/O result code: 0, the system's error
// code (see platformfile.h), kIOShortRead or kIOShortWrite.

#include "model/save/fosfile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillmark {

constexpr int kIOShortRead = 100;
constexpr int kIOShortWrite = 101;

constexpr int kResultBreak = -1;
constexpr int kResultNoSave = -2;
// The save would be larger than kMaxSaveSize, so some offset, size or length would not fit its
// 32-bit field. Refused before the target is touched, with the last I/O result code 0; Normal
// and Uncompressed saves know this before they write anything.
constexpr int kResultTooLarge = -3;

// Position 0..100; set `breakFlag` to true to ask the running operation to stop.
using TProgressEvent = std::function<void(int position, bool &breakFlag)>;

// Reads the whole file into `f` (cleared first). On failure or break the model holds what was
// read so far and can still be cleared or saved. Memory is allocated only for what the file
// has shown it holds, so a damaged count or length cannot make the load allocate wildly.
int LoadFOSFile(TFOSFile &f, const std::string &fileName, const TProgressEvent &onProgress = {},
                int *lastIOResult = nullptr);

// The same reading over bytes already in memory (step 2, the open, cannot fail).
int LoadFOSFileFromMemory(TFOSFile &f, std::vector<uint8_t> bytes,
                          const TProgressEvent &onProgress = {}, int *lastIOResult = nullptr);

// The few fields the open dialog's preview shows. Texts are the wstring bytes as 8-bit text.
struct TFOSFileInfo
{
    uint32_t SaveNumber = 0;
    std::string PlayerName;
    uint32_t PlayerLevel = 0;
    std::string PlayerLocation;
    std::string GameDate;
    std::string PlayerRaceEditorID;
    uint32_t ShotWidth = 0;
    uint32_t ShotHeight = 0;
    TBytes Screenshot;
};

void ClearFOSFileInfo(TFOSFileInfo &info);
int ReadFOSFileInfo(TFOSFileInfo &info, const std::string &fileName, int *lastIOResult = nullptr);

// The three writers. They recompute every derived field into the model as they go and write
// to a temporary file beside `fileName` that replaces it only once every byte is on disk:
// a failed or broken save leaves an existing target exactly as it was, and no temporary file.
int SaveFOSFile(TFOSFile &f, const std::string &fileName, const TProgressEvent &onProgress = {},
                int *lastIOResult = nullptr);
int SaveFOSFileUncompressed(TFOSFile &f, const std::string &fileName,
                            const TProgressEvent &onProgress = {}, int *lastIOResult = nullptr);
int SaveFOSFileCompressed(TFOSFile &f, const std::string &fileName, int level,
                          const TProgressEvent &onProgress = {}, int *lastIOResult = nullptr);

// The three ways a user can save: as loaded, every change form inflated, every change form
// deflated at kMaxCompression.
enum class TSaveMode { Normal, Uncompressed, MaxCompress };

// The writer for `mode`: SaveFOSFile, SaveFOSFileUncompressed or SaveFOSFileCompressed at
// kMaxCompression, with their results.
int SaveFOSFileInMode(TFOSFile &f, const std::string &fileName, TSaveMode mode,
                      const TProgressEvent &onProgress = {}, int *lastIOResult = nullptr);

// The calls the writers put their bytes into the file with; null means the file layer's
// WriteToFile and WriteToFileAt. Tests install calls that come up short or are interrupted, as the
// system's may be on any write.
struct TWriteCalls
{
    int64_t (*Write)(int fd, const void *data, size_t n) = nullptr;
    int64_t (*PWrite)(int fd, const void *data, size_t n, uint64_t offset) = nullptr;
};

// Makes every later save use `calls` and returns the calls it replaces. Not while a save runs.
TWriteCalls SetWriteCalls(const TWriteCalls &calls);

// The system's text for a last I/O result code (empty for 0).
std::string IOResultText(int code);

// Percentage reported after change form i of n (0 for n <= 1), rounded half to even.
int ProgressPosition(size_t i, size_t n);

} // namespace quillmark
