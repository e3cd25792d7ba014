// "Clean scripts…" on a save bloated with script instances (a million, and six million for a
// script block of about 390 MB), every other one attached to no form: making the dialog (what it
// reads before it shows), changing a choice (what the summary reads again), and the clean that OK
// runs, put back after each measurement.
//
//   cleanscripts_bench [benchmark flags]
#include "benchapp.h"
#include "edits/cleanscriptsdialog.h"
#include "edits/scriptcleaning.h"
#include "model/papyrus/papyrusblock.h"
#include "../bloatedsave.h"

#include <QCheckBox>

#include <cstdio>
#include <cstring>
#include <map>

using namespace quillmark;

namespace {

// The save with `instances` script instances, made once per program.
TFOSFile &BloatedSave(uint32_t instances)
{
    static std::map<uint32_t, TFOSFile> made;
    if (!made.count(instances))
        made.emplace(instances, bench::MakeHalfUnattachedSave(instances));
    return made.at(instances);
}

QCheckBox *Unattached(TCleanScriptsDialog &dialog)
{
    return dialog.findChild<QCheckBox *>("cbCleanUnattached");
}

void BM_DialogPrepare(benchmark::State &state)
{
    const TFOSFile &f = BloatedSave(uint32_t(state.range(0)));
    for (auto _ : state) {
        TCleanScriptsDialog dialog(f);
        benchmark::DoNotOptimize(&dialog);
    }
}

void BM_DialogChangeChoice(benchmark::State &state)
{
    TCleanScriptsDialog dialog(BloatedSave(uint32_t(state.range(0))));
    QCheckBox *box = Unattached(dialog);
    for (auto _ : state)
        box->toggle();
}

void BM_CleanUnattached(benchmark::State &state)
{
    TFOSFile &f = BloatedSave(uint32_t(state.range(0)));
    TCleanScriptsDialog dialog(f);
    Unattached(dialog)->setChecked(true);
    for (auto _ : state) {
        TScriptCleaning cleaning(f, dialog.choice());
        if (!cleaning.apply())
            state.SkipWithError("the clean removed nothing");
        state.PauseTiming();
        cleaning.revert();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_DialogPrepare)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Arg(1'000'000)
    ->Arg(6'000'000);
BENCHMARK(BM_DialogChangeChoice)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Arg(1'000'000)
    ->Arg(6'000'000);
BENCHMARK(BM_CleanUnattached)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->Arg(1'000'000)
    ->Arg(6'000'000);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
