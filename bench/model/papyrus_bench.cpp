// Reading the script engine's block of the real save, beside loading the save: the block is
// half the file, and reading it must cost less than half the load. And making a sample block
// of a million script instances, as `quillmark-cli sample --scripts 1000000` does, beside
// filling as many fresh bytes: a bloated sample is made in about the time its bytes take.
#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrushealth.h"
#include "model/papyrus/papyrussample.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "realsaves.h"

#include <benchmark/benchmark.h>

#include <cstring>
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

void BM_MakePapyrusBlock(benchmark::State &state)
{
    const auto instances = static_cast<uint32_t>(state.range(0));
    size_t size = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> block = MakePapyrusBlock({instances, 1, 68});
        size = block.size();
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// The baseline: as many bytes as the block above, written into fresh memory.
void BM_FillFreshBytes(benchmark::State &state)
{
    const size_t size = MakePapyrusBlock({static_cast<uint32_t>(state.range(0)), 1, 68}).size();
    for (auto _ : state) {
        std::vector<uint8_t> bytes(size);
        std::memset(bytes.data(), 0x5A, size);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// The whole `quillmark-cli sample OUT --scripts 1000000`: made and written in Normal mode.
void BM_WriteSampleWithScripts(benchmark::State &state)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / "quillmark-bench-scripts.fos").string();
    for (auto _ : state) {
        TFOSFile f = MakeSampleSave({.Scripts = static_cast<uint32_t>(state.range(0))});
        if (SaveFOSFile(f, path) != 0)
            state.SkipWithError("the sample was not written");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}

// The health that `quillmark-cli papyrus` and the Report print (members against variables,
// parents, stubs, unattached instances) on a block of a million instances, beside reading the
// block, which it follows: the counting is to cost a small part of the reading.
void BM_ReadPapyrusMillion(benchmark::State &state)
{
    const std::vector<uint8_t> block = MakePapyrusBlock({1'000'000, 1, 68});
    for (auto _ : state) {
        const TPapyrusRead r = ReadPapyrus(block, 68);
        if (!r.Understood)
            state.SkipWithError(r.Reason.c_str());
        benchmark::DoNotOptimize(r.Index.Instances.data());
    }
}

void BM_PapyrusHealthMillion(benchmark::State &state)
{
    const std::vector<uint8_t> block = MakePapyrusBlock({1'000'000, 1, 68});
    const TPapyrusRead r = ReadPapyrus(block, 68);
    if (!r.Understood) {
        state.SkipWithError(r.Reason.c_str());
        return;
    }
    for (auto _ : state) {
        const TPapyrusHealth h = PapyrusHealth(block, r.Index);
        if (h.MismatchedInstances != 0)
            state.SkipWithError("the sample's instances do not match their members");
        benchmark::DoNotOptimize(h);
    }
}

} // namespace

BENCHMARK(BM_ReadPapyrusMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PapyrusHealthMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakePapyrusBlock)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillFreshBytes)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSampleWithScripts)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRealSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadPapyrusRealSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
