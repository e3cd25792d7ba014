#include "model/insights/survey.h"

#include "model/papyrus/papyrusblock.h"
#include "model/save/fileresult.h"
#include "model/save/platformfile.h"
#include "model/save/refid.h"
#include "model/save/workpool.h"
#include "model/text/csvfile.h"
#include "model/text/vocabulary.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace quillmark {

namespace fs = std::filesystem;

namespace {

// The last extension is compared with its dot, so "a.fos" matches and "a.fos.bak" does not.
bool IsSaveName(const fs::path &file)
{
    const std::string extension = FileNameOf(file.extension());
    return SamePluginName(extension, ".fos");
}

void Describe(TSurveyRow &row, const TFOSFile &f, const TLoadOrderSource *loadOrder)
{
    row.Character = f.Header.PlayerName.Data();
    row.Level = f.Header.PlayerLevel;
    row.Location = f.Header.PlayerLocation.Data();
    row.GameDate = f.Header.GameDate.Data();
    row.ChangeForms = f.ChangeForms.size();
    row.Plugins = f.PluginInfo.Plugins.size() + f.PluginInfo.LightPlugins.size();
    // The count stays unset when there is no such entry or it is not understood. A failed read
    // returns an emptied index, whose size of 0 would pass for a real count.
    if (const TGlobalData *entry = FindPapyrusEntry(f)) {
        const TPapyrusRead read = ReadPapyrus(entry->Data.span(), f.FormVersion);
        if (read.Understood)
            row.ScriptInstances = read.Index.Instances.size();
    }
    if (loadOrder) {
        const TPluginReport report = loadOrder->compare(f);
        row.MissingPlugins =
            size_t(std::count_if(report.Rows.begin(), report.Rows.end(), [](const TPluginRow &r) {
                // Only rows marked InSave count, so a plugin that the report lists for another
                // reason is not taken for a missing one.
                return r.InSave &&
                       (r.State == TPluginState::Missing || r.State == TPluginState::Inactive);
            }));
    }
    // One pass over the change forms by owner gives the forms made in the save and the
    // largest plugin (groups come largest first).
    const std::string created = OwnerText(f, TOwner{TOwnerKind::Created, 0});
    // The first plugin group met is the largest, and the check for an empty name keeps later ones
    // from replacing it. The created forms' group has no flag of its own and is found by its
    // OwnerText name.
    for (const TSizeRow &group : ChangeFormSizes(f, TSizeGroup::Plugin)) {
        if (group.Plugin && row.LargestPlugin.empty()) {
            row.LargestPlugin = group.Name;
            row.LargestPluginBytes = group.Stored;
        } else if (!group.Plugin && group.Name == created) {
            row.CreatedForms = group.Forms;
        }
    }
}

} // namespace

std::vector<fs::path> SaveFilesIn(const fs::path &folder)
{
    std::vector<fs::path> saves;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(folder, error)) {
        // Anything by a save's name but a folder: a FIFO, a device or a broken link gets a
        // row that says why it was not read, rather than going unmentioned.
        std::error_code kind;
        if (IsSaveName(entry.path()) && !entry.is_directory(kind))
            saves.push_back(entry.path());
    }
    std::sort(saves.begin(), saves.end());
    return saves;
}

TSurveyRow SurveySave(const fs::path &file, const TLoadOrderSource *loadOrder)
{
    TSurveyRow row;
    row.File = file;
    std::error_code sized;
    // On failure file_size returns the largest value of its type, which must not reach the row as
    // a size.
    row.FileSize = fs::file_size(file, sized);
    if (sized)
        row.FileSize = 0;
    const std::string name = FileNameOf(file);
    TFOSFile f;
    int io = 0;
    int result = 0;
    try {
        result = LoadFOSFile(f, name, {}, &io);
        if (result == 0 && HoldsSave(f))
            Describe(row, f, loadOrder);
    } catch (const std::bad_alloc &) {
        // Running out of memory becomes a result code like any other load failure, so it ends in
        // this row's error text and the survey goes on.
        result = kResultOutOfMemory;
    }
    if (result != 0) {
        const TResultMessage message = LoadResultMessage(name, result, io, f.Magic);
        row.Error = message.Text;
    } else if (!HoldsSave(f)) {
        // The load itself succeeded here, but what it read is not a save, so there is no result
        // code to explain.
        row.Error = NotASaveText(name);
    }
    return row;
}

TByteBudget::TByteBudget(uint64_t limit) : m_limit(limit) {}

bool TByteBudget::acquire(uint64_t cost)
{
    std::unique_lock lock(m_mutex);
    m_freed.wait(lock, [&] { return m_stopped || m_inUse == 0 || m_inUse + cost <= m_limit; });
    if (m_stopped)
        return false;
    m_inUse += cost;
    return true;
}

void TByteBudget::release(uint64_t cost)
{
    {
        const std::lock_guard lock(m_mutex);
        m_inUse -= cost;
    }
    m_freed.notify_all();
}

void TByteBudget::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_freed.notify_all();
}

uint64_t TByteBudget::inUse() const
{
    const std::lock_guard lock(m_mutex);
    return m_inUse;
}

uint64_t SurveyMemoryBudget(const std::vector<uint64_t> &fileSizes)
{
    const uint64_t largest =
        fileSizes.empty() ? 0 : *std::max_element(fileSizes.begin(), fileSizes.end());
    return std::max(kSurveyMinBudget, kSurveyBytesPerFileByte * largest);
}

std::vector<TSurveyRow> SurveySaves(const std::vector<fs::path> &saves,
                                    const TLoadOrderSource *loadOrder,
                                    const TProgressEvent &onProgress, bool *stopped)
{
    std::vector<std::optional<TSurveyRow>> rows(saves.size());
    std::vector<uint64_t> sizes(saves.size());
    for (size_t i = 0; i < saves.size(); ++i)
        sizes[i] = uint64_t(std::max<int64_t>(0, RegularFileSizeAt(FileNameOf(saves[i]))));
    TByteBudget budget(SurveyMemoryBudget(sizes));
    // Largest first: the large saves go one or two at a time while the budget allows, and
    // the small ones fill the room they leave at the end instead of waiting behind them.
    std::vector<size_t> order(saves.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    std::atomic<size_t> next{0};
    std::atomic<bool> broken{false};
    std::mutex mutex;
    std::condition_variable doneOne;
    size_t done = 0;
    const auto work = [&] {
        for (size_t k; !broken && (k = next++) < order.size();) {
            const size_t i = order[k];
            // What a save holds while it is read grows with its file, so the files in work
            // at once are bounded by their bytes.
            const uint64_t cost = kSurveyBytesPerFileByte * sizes[i];
            if (!budget.acquire(cost))
                return;
            TSurveyRow row = SurveySave(saves[i], loadOrder);
            budget.release(cost);
            const std::lock_guard lock(mutex);
            rows[i] = std::move(row);
            ++done;
            doneOne.notify_one();
        }
    };
    const size_t threads = std::min<size_t>(WorkerThreads(), saves.size());
    std::vector<std::thread> workers;
    if (threads > 1)
        for (size_t t = 0; t < threads; ++t)
            workers.emplace_back(work);
    // Progress and a break are the calling thread's, as everywhere in the model; it waits
    // for the workers meanwhile, or does the work itself when there is one thread.
    const auto report = [&](int position) {
        bool breakFlag = false;
        if (onProgress)
            onProgress(position, breakFlag);
        if (breakFlag) {
            broken = true;
            budget.stop();
        }
    };
    report(0);
    if (threads <= 1) {
        for (size_t i = 0; !broken && i < saves.size(); ++i) {
            rows[i] = SurveySave(saves[i], loadOrder);
            report(int((i + 1) * 100 / saves.size()));
        }
    } else {
        std::unique_lock lock(mutex);
        // Until every save is reported: the workers may well be done before this thread
        // first looks.
        size_t shown = 0;
        while (shown < saves.size() && !broken) {
            doneOne.wait(lock, [&] { return done != shown; });
            shown = done;
            lock.unlock();
            report(int(shown * 100 / saves.size()));
            lock.lock();
        }
    }
    // A worker that sees the break ends after the save it is on; the rest stay unmade.
    for (std::thread &w : workers)
        w.join();
    if (stopped)
        *stopped = broken;
    std::vector<TSurveyRow> out;
    out.reserve(saves.size());
    for (std::optional<TSurveyRow> &row : rows)
        if (row)
            out.push_back(std::move(*row));
    return out;
}

TSizeCsv SurveyCsv(const std::vector<TSurveyRow> &rows, const std::string &separator)
{
    const std::string &sep = separator;
    TSizeCsv csv;
    // The captions must stay in the order in which the loop below appends its fields.
    for (const char *caption :
         {"File", "Character", "Level", "Location", "Game date", "File size", "Change forms",
          "Created forms", "Script instances", "Plugins", "Missing plugins", "Largest plugin",
          "Largest plugin bytes", "Error"})
        csv.Header += (csv.Header.empty() ? "" : sep) + caption;
    const auto number = [](std::optional<uint64_t> n) { return n ? std::to_string(*n) : ""; };
    for (const TSurveyRow &row : rows) {
        const bool read = row.Error.empty();
        // Blanks the plain counts of a row with an error, whose default 0 would otherwise read as
        // a measured value.
        const auto known = [&](uint64_t n) { return read ? number(n) : std::string(); };
        // File names and error texts are converted from UTF-8 because the save's own texts in the
        // same line are 8-bit.
        std::string line = CsvField(Utf8ToAnsi(FileNameOf(row.File.filename())), sep);
        line += sep + CsvField(row.Character, sep);
        line += sep + known(row.Level);
        line += sep + CsvField(row.Location, sep);
        line += sep + CsvField(row.GameDate, sep);
        line += sep + number(row.FileSize);
        line += sep + known(row.ChangeForms);
        line += sep + known(row.CreatedForms);
        line += sep + number(row.ScriptInstances);
        line += sep + known(row.Plugins);
        line += sep + number(row.MissingPlugins);
        line += sep + CsvField(row.LargestPlugin, sep);
        line += sep + (row.LargestPlugin.empty() ? std::string() : number(row.LargestPluginBytes));
        line += sep + CsvField(Utf8ToAnsi(row.Error), sep);
        csv.Rows.push_back(std::move(line));
    }
    return csv;
}

} // namespace quillmark
