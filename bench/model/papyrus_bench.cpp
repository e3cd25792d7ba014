// Reading the script engine's block of the real save, beside loading the save: the block is
// half the file, and reading it must cost less than half the load.
#include "model/papyrus/papyrusblock.h"
#include "model/save/fosio.h"
#include "realsaves.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace quillmark;

namespace {

const std::string &RealSave()
{
    static const std::string path = realsaves::LaunchEraSample();
    return path;
}

void BM_LoadRealSave(benchmark::State &state)
{
    if (!std::filesystem::exists(RealSave())) {
        state.SkipWithError(realsaves::NotFound(RealSave()).c_str());
        return;
    }
    for (auto _ : state) {
        TFOSFile f;
        if (LoadFOSFile(f, RealSave()) != 0)
            state.SkipWithError("the real save did not load");
        benchmark::DoNotOptimize(f.ChangeForms.data());
    }
}

void BM_ReadPapyrusRealSave(benchmark::State &state)
{
    if (!std::filesystem::exists(RealSave())) {
        state.SkipWithError(realsaves::NotFound(RealSave()).c_str());
        return;
    }
    TFOSFile f;
    LoadFOSFile(f, RealSave());
    const TGlobalData *entry = FindPapyrusEntry(f);
    if (!entry) {
        state.SkipWithError("the real save has no script data");
        return;
    }
    for (auto _ : state) {
        const TPapyrusRead r = ReadPapyrus(entry->Data.span(), f.FormVersion);
        if (!r.Understood)
            state.SkipWithError(r.Reason.c_str());
        benchmark::DoNotOptimize(r.Index.Instances.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(entry->Data.size()));
}

} // namespace

BENCHMARK(BM_LoadRealSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadPapyrusRealSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
