#pragma once

// A whole folder of saves at a glance: one row per save with who and where, how large, how
// many change forms and script instances, and which of its plugins the load order no longer
// loads. A file that cannot be read gets a row that says why; it never stops the others.

#include "model/insights/gameplaces.h"
#include "model/insights/sizereport.h"
#include "model/save/fosio.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

struct TSurveyRow
{
    std::filesystem::path File;
    std::string Error; // why the file could not be read; empty when it was
    // Texts are 8-bit, as the save stores them.
    std::string Character;
    uint32_t Level = 0;
    std::string Location;
    std::string GameDate;
    uint64_t FileSize = 0;
    size_t ChangeForms = 0;
    size_t CreatedForms = 0; // change forms of forms made in the save (FF)
    // Script instances; none when the save's script data does not read exactly.
    std::optional<size_t> ScriptInstances;
    size_t Plugins = 0; // regular and light
    // The save's plugins the load order does not load (missing or inactive); none without a
    // load order.
    std::optional<size_t> MissingPlugins;
    std::string LargestPlugin; // the plugin whose change forms take the most bytes
    uint64_t LargestPluginBytes = 0;
};

// The `.fos` files of `folder` (any case of the extension, not its subfolders), sorted by name.
std::vector<std::filesystem::path> SaveFilesIn(const std::filesystem::path &folder);

// The row of one save; `loadOrder`, when given, judges its plugins.
TSurveyRow SurveySave(const std::filesystem::path &file, const TLoadOrderSource *loadOrder);

// What reading a save in memory costs at most, per byte of its file, as the survey counts it:
// the loaded save views its read buffer, and the script index and size groups come on top.
constexpr uint64_t kSurveyBytesPerFileByte = 2;
// The survey never holds back to less than this: room for several saves of common size.
constexpr uint64_t kSurveyMinBudget = 1000000000;

// Bytes that threads take and give back, no more than `limit` in use at once; a cost alone is
// let through whatever its size, so that nothing waits for room that can never come.
class TByteBudget
{
public:
    explicit TByteBudget(uint64_t limit);
    TByteBudget(const TByteBudget &) = delete;
    TByteBudget &operator=(const TByteBudget &) = delete;

    // Waits until `cost` fits beside what is in use (or nothing is), then takes it: true. False
    // at once, taking nothing, after stop().
    bool acquire(uint64_t cost);
    void release(uint64_t cost);
    // Wakes every waiter with false, and refuses all later acquires.
    void stop();
    uint64_t inUse() const;

private:
    const uint64_t m_limit;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    uint64_t m_inUse = 0;
    bool m_stopped = false;
};

// The bytes the survey lets the saves in work take together, counted as
// kSurveyBytesPerFileByte per byte of each file: at least kSurveyMinBudget, and room for the
// largest of `fileSizes` on its own.
uint64_t SurveyMemoryBudget(const std::vector<uint64_t> &fileSizes);

// The rows of `saves` in their order, read over the worker threads (WorkerThreads), the
// largest files first, and no more at once than SurveyMemoryBudget of their sizes allows. Progress
// goes from 0 to 100 as saves are done, reported on the calling thread; a break stops before
// the saves not yet begun, and `stopped` then says so and the rows hold those done.
std::vector<TSurveyRow> SurveySaves(const std::vector<std::filesystem::path> &saves,
                                    const TLoadOrderSource *loadOrder,
                                    const TProgressEvent &onProgress = {}, bool *stopped = nullptr);

// The rows as CSV: "File" (the name alone), "Character", "Level", "Location", "Game date",
// "File size", "Change forms", "Created forms", "Script instances", "Plugins", "Missing
// plugins", "Largest plugin", "Largest plugin bytes" and "Error". A field not known is empty;
// a row with an error has its file, its size when known, and the error.
TSizeCsv SurveyCsv(const std::vector<TSurveyRow> &rows, const std::string &separator);

} // namespace quillmark
