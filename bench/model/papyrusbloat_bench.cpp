// A save bloated with script data: a million script instances, every other one attached to no
// form. Loading it and reading its block, beside loading alone; cleaning the unattached half
// and saving, beside a Normal save alone.
//
//   papyrusbloat_bench [benchmark flags]   runs the benchmarks
//   papyrusbloat_bench --write OUT         writes the save, for whole-process measurements
#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrusclean.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "../bloatedsave.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using namespace quillmark;

namespace {

constexpr uint32_t kInstances = 1'000'000;

// The save: a sample with a million script instances; every other one (the first kept as it
// is) loses its form.
TFOSFile BloatedSave()
{
    return bench::MakeHalfUnattachedSave(kInstances);
}

const std::string &SavePath()
{
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / "quillmark-bloated.fos").string();
        TFOSFile f = BloatedSave();
        if (SaveFOSFileInMode(f, p, TSaveMode::Normal) != 0) {
            std::fprintf(stderr, "cannot write %s\n", p.c_str());
            std::exit(1);
        }
        return p;
    }();
    return path;
}

const std::string OutPath()
{
    return (std::filesystem::temp_directory_path() / "quillmark-bloated-out.fos").string();
}

void BM_Load(benchmark::State &state)
{
    for (auto _ : state) {
        TFOSFile f;
        if (LoadFOSFile(f, SavePath()) != 0)
            state.SkipWithError("the save did not load");
        benchmark::DoNotOptimize(f.ChangeForms.data());
    }
}

void BM_LoadAndReadScripts(benchmark::State &state)
{
    for (auto _ : state) {
        TFOSFile f;
        if (LoadFOSFile(f, SavePath()) != 0)
            state.SkipWithError("the save did not load");
        const TPapyrusRead r = ReadPapyrus(FindPapyrusEntry(f)->Data.span(), f.FormVersion);
        if (!r.Understood)
            state.SkipWithError(r.Reason.c_str());
        benchmark::DoNotOptimize(r.Index.Instances.data());
    }
}

void BM_SaveNormal(benchmark::State &state)
{
    TFOSFile f;
    LoadFOSFile(f, SavePath());
    for (auto _ : state)
        if (SaveFOSFileInMode(f, OutPath(), TSaveMode::Normal) != 0)
            state.SkipWithError("the save was not written");
}

void BM_CleanUnattachedAndSave(benchmark::State &state)
{
    TFOSFile loaded;
    LoadFOSFile(loaded, SavePath());
    for (auto _ : state) {
        state.PauseTiming();
        TFOSFile f = loaded;
        state.ResumeTiming();
        TPapyrusCleanResult r = CleanPapyrus(f, {false, true, {}}, true);
        if (!r.Understood || r.Instances < kInstances / 2 - 1)
            state.SkipWithError("the unattached half was not removed");
        ApplyPapyrusClean(f, std::move(r));
        if (SaveFOSFileInMode(f, OutPath(), TSaveMode::Normal) != 0)
            state.SkipWithError("the save was not written");
    }
}

} // namespace

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LoadAndReadScripts)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_SaveNormal)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_CleanUnattachedAndSave)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        TFOSFile f = BloatedSave();
        return SaveFOSFileInMode(f, argv[2], TSaveMode::Normal) == 0 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove(OutPath());
    return 0;
}
