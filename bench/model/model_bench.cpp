// Load, save and compress a large generated save, each beside the baseline that costs the
// same bytes with zlib or plain file I/O alone.
//
//   build-bench/bin/model_bench [--benchmark_filter=...]
// The save is made once (100,000 change forms) in $TMPDIR unless QUILLMARK_BENCH_FORMS says
// otherwise.

#include "model/save/compression.h"
#include "model/structure/formviews.h"
#include "model/edits/fosedits.h"
#include "model/save/fosio.h"
#include "model/text/csvrows.h"
#include "model/save/fossample.h"
#include "model/save/refid.h"
#include "model/insights/savediff.h"
#include "model/insights/sizereport.h"
#include "model/save/workpool.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

using namespace quillmark;

namespace {

uint32_t formCount()
{
    const char *env = std::getenv("QUILLMARK_BENCH_FORMS");
    return env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) : 100000;
}

std::string tempPath(const std::string &name)
{
    return (std::filesystem::temp_directory_path() / ("quillmark-bench-" + name)).string();
}

// The sample as the game would write it, and the same save uncompressed.
const std::string &samplePath(bool uncompressed)
{
    static const std::string normal = [] {
        const std::string path = tempPath(std::to_string(formCount()) + ".fos");
        TFOSFile f = MakeSampleSave({.Forms = formCount(), .Seed = 1, .FormVersion = 68});
        if (SaveFOSFile(f, path) != 0)
            std::abort();
        return path;
    }();
    static const std::string plain = [] {
        const std::string path = tempPath(std::to_string(formCount()) + "-u.fos");
        TFOSFile f;
        if (LoadFOSFile(f, normal) != 0 || SaveFOSFileUncompressed(f, path) != 0)
            std::abort();
        return path;
    }();
    return uncompressed ? plain : normal;
}

void setBytes(benchmark::State &state, const std::string &path)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}

void BM_Load(benchmark::State &state)
{
    const std::string &path = samplePath(false);
    for (auto _ : state) {
        TFOSFile f;
        benchmark::DoNotOptimize(LoadFOSFile(f, path));
    }
    setBytes(state, path);
}

// Baseline: the file's bytes read into fresh memory, as `dd bs=256M of=/dev/null` does.
void BM_ReadIntoFreshMemory(benchmark::State &state)
{
    const std::string &path = samplePath(false);
    const size_t size = std::filesystem::file_size(path);
    for (auto _ : state) {
        std::unique_ptr<char[]> buf(new char[size]);
        const int fd = ::open(path.c_str(), O_RDONLY);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd, buf.get() + done, size - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buf.get());
    }
    setBytes(state, path);
}

// Loads the sample (as written, or its Uncompressed copy) and saves it in `mode` with
// `threads` threads, each iteration; timed by the clock, as the workers' time is not the
// calling thread's.
void loadAndSave(benchmark::State &state, bool fromUncompressed, TSaveMode mode, unsigned threads)
{
    SetWorkerThreads(threads);
    const std::string &path = samplePath(fromUncompressed);
    const std::string out = tempPath("saved.fos");
    for (auto _ : state) {
        TFOSFile f;
        LoadFOSFile(f, path);
        benchmark::DoNotOptimize(SaveFOSFileInMode(f, out, mode));
    }
    setBytes(state, path);
    std::filesystem::remove(out);
    SetWorkerThreads(0);
}

void BM_NormalSave(benchmark::State &state)
{
    loadAndSave(state, false, TSaveMode::Normal, 0);
}

// Baseline: the same bytes read and written durably, as `dd conv=fsync` does.
void BM_CopyDurably(benchmark::State &state)
{
    const std::string &path = samplePath(false);
    const std::string out = tempPath("copy.fos");
    const size_t size = std::filesystem::file_size(path);
    for (auto _ : state) {
        std::unique_ptr<char[]> buf(new char[size]);
        int fd = ::open(path.c_str(), O_RDONLY);
        const ssize_t n = ::read(fd, buf.get(), size);
        ::close(fd);
        fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, buf.get(), static_cast<size_t>(n)));
        ::fsync(fd);
        ::close(fd);
    }
    setBytes(state, path);
    std::filesystem::remove(out);
}

// range(0) threads deflate the change forms.
void BM_MaxCompressSave(benchmark::State &state)
{
    loadAndSave(state, true, TSaveMode::MaxCompress, static_cast<unsigned>(state.range(0)));
}

// Baseline: zlib alone deflating every change form's bytes at level 9, one call each.
void BM_ZlibAloneLevel9(benchmark::State &state)
{
    TFOSFile f;
    LoadFOSFile(f, samplePath(true));
    std::vector<uint8_t> out;
    for (auto _ : state) {
        for (const TChangeForm &cf : f.ChangeForms) {
            if (cf.Data.empty())
                continue;
            uLongf n = compressBound(cf.Data.size());
            out.resize(n);
            compress2(out.data(), &n, cf.Data.data(), cf.Data.size(), 9);
            benchmark::DoNotOptimize(out.data());
        }
    }
    setBytes(state, samplePath(true));
}

// The stricter baseline: one level-9 stream reset for each change form, so that none of the
// time goes to setting streams up.
void BM_ZlibAloneLevel9OneStream(benchmark::State &state)
{
    TFOSFile f;
    LoadFOSFile(f, samplePath(true));
    std::vector<uint8_t> out;
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    for (auto _ : state) {
        for (const TChangeForm &cf : f.ChangeForms) {
            if (cf.Data.empty())
                continue;
            deflateReset(&z);
            out.resize(compressBound(cf.Data.size()));
            z.next_in = const_cast<Bytef *>(cf.Data.data());
            z.avail_in = static_cast<uInt>(cf.Data.size());
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, Z_FINISH);
            benchmark::DoNotOptimize(out.data());
        }
    }
    deflateEnd(&z);
    setBytes(state, samplePath(true));
}

// An Uncompressed save of the save as the game wrote it: range(0) threads inflate.
void BM_UncompressedSave(benchmark::State &state)
{
    loadAndSave(state, false, TSaveMode::Uncompressed, static_cast<unsigned>(state.range(0)));
}

// From the moment a progress report asks a Max compress to stop, half-way, until the save
// has returned with every worker joined and the temporary file removed.
void BM_MaxCompressBreak(benchmark::State &state)
{
    SetWorkerThreads(static_cast<unsigned>(state.range(0)));
    const std::string &path = samplePath(true);
    const std::string out = tempPath("break.fos");
    for (auto _ : state) {
        TFOSFile f;
        LoadFOSFile(f, path);
        std::chrono::steady_clock::time_point asked;
        const int rc = SaveFOSFileCompressed(f, out, kMaxCompression, [&](int p, bool &brk) {
            if (p >= 50 && !brk) {
                brk = true;
                asked = std::chrono::steady_clock::now();
            }
        });
        const auto stopped = std::chrono::steady_clock::now();
        if (rc != kResultBreak)
            state.SkipWithError("the save did not stop");
        state.SetIterationTime(std::chrono::duration<double>(stopped - asked).count());
    }
    SetWorkerThreads(0);
}

// The change-forms list's rows: the snapshot taken each time the Forms page is shown, and a
// sort by column range(0) from file order, as a header click does.
const TFOSFile &sampleModel()
{
    static const TFOSFile f = MakeSampleSave({.Forms = formCount(), .Seed = 1, .FormVersion = 68});
    return f;
}

void BM_MakeFormViews(benchmark::State &state)
{
    const TFOSFile &f = sampleModel();
    for (auto _ : state) {
        std::vector<TFormView> rows = MakeFormViews(f);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(f.ChangeForms.size());
}

void BM_SortFormViews(benchmark::State &state)
{
    const std::vector<TFormView> fileOrder = MakeFormViews(sampleModel());
    const int column = static_cast<int>(state.range(0));
    std::vector<TFormView> rows;
    for (auto _ : state) {
        state.PauseTiming();
        rows = fileOrder;
        state.ResumeTiming();
        SortFormViews(rows, 0, static_cast<int>(rows.size()) - 1, column, false);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(rows.size());
}

// Every other change form removed in one pass, as a delete of that many Forms-list rows asks.
void BM_RemoveChangeForms(benchmark::State &state)
{
    const TFOSFile &original = sampleModel();
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < static_cast<int32_t>(original.ChangeForms.size()); i += 2)
        positions.push_back(i);
    for (auto _ : state) {
        state.PauseTiming();
        TFOSFile f = original;
        state.ResumeTiming();
        benchmark::DoNotOptimize(RemoveChangeForms(f, positions));
        state.PauseTiming();
        f = TFOSFile(); // its release is not part of the removal
        state.ResumeTiming();
    }
    state.counters["removed"] = double(positions.size());
}

// The sample resaved in Max compress mode: every compressed form's bytes differ from the
// sample's, so a comparison of the two inflates them all.
const std::string &maxPath()
{
    static const std::string path = [] {
        const std::string out = tempPath(std::to_string(formCount()) + "-max.fos");
        TFOSFile f;
        if (LoadFOSFile(f, samplePath(false)) != 0 || SaveFOSFileCompressed(f, out, 9) != 0)
            std::abort();
        return out;
    }();
    return path;
}

// What `quillmark-cli check` of both files costs: the baseline of a comparison.
void BM_LoadBoth(benchmark::State &state)
{
    for (auto _ : state) {
        TFOSFile a, b;
        benchmark::DoNotOptimize(LoadFOSFile(a, samplePath(false)));
        benchmark::DoNotOptimize(LoadFOSFile(b, maxPath()));
    }
}

// The inflating a comparison needs at best: every compressed form of both saves, on range(0)
// threads, the results dropped in order.
void BM_InflateBoth(benchmark::State &state)
{
    TFOSFile a, b;
    if (LoadFOSFile(a, samplePath(false)) != 0 || LoadFOSFile(b, maxPath()) != 0)
        std::abort();
    std::vector<const TChangeForm *> forms;
    for (const TFOSFile *f : {&a, &b})
        for (const TChangeForm &cf : f->ChangeForms)
            if (cf.isCompressed())
                forms.push_back(&cf);
    for (auto _ : state) {
        TOrderedWork<size_t> work(
            forms.size(), static_cast<unsigned>(state.range(0)),
            [&forms](size_t i) { return ChangeFormExportBytes(*forms[i]).size(); },
            [&forms](size_t i) { return ChangeFormExportCost(*forms[i]); });
        size_t bytes = 0;
        for (size_t i = 0; i < forms.size(); ++i)
            bytes += work.take(i);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["forms"] = double(forms.size());
}

// `quillmark-cli diff` of the two files on range(0) threads, loads included.
void BM_DiffFiles(benchmark::State &state)
{
    SetWorkerThreads(static_cast<unsigned>(state.range(0)));
    size_t lines = 0;
    for (auto _ : state) {
        TFOSFile a, b;
        if (LoadFOSFile(a, samplePath(false)) != 0 || LoadFOSFile(b, maxPath()) != 0)
            std::abort();
        lines = CompareSaves(a, b).size();
    }
    SetWorkerThreads(0);
    state.counters["lines"] = double(lines);
}

// The size report's three tables, on a loaded save.
void BM_SizeReport(benchmark::State &state)
{
    TFOSFile f;
    if (LoadFOSFile(f, samplePath(false)) != 0)
        std::abort();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SectionSizes(f).size());
        benchmark::DoNotOptimize(ChangeFormSizes(f, TSizeGroup::Type).size());
        benchmark::DoNotOptimize(ChangeFormSizes(f, TSizeGroup::Plugin).size());
    }
}

} // namespace

BENCHMARK(BM_LoadBoth)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InflateBoth)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DiffFiles)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SizeReport)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RemoveChangeForms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeFormViews)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortFormViews)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadIntoFreshMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NormalSave)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CopyDurably)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MaxCompressSave)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ZlibAloneLevel9)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ZlibAloneLevel9OneStream)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_UncompressedSave)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MaxCompressBreak)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
