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
    if (!made.count(instances)) {
        TFOSFile s = MakeSampleSave({2000, 1, 68, instances});
        TGlobalData *entry = nullptr;
        for (TGlobalData &g : s.GlobalDataTable3)
            if (g.Type == kPapyrusEntryType)
                entry = &g;
        const TPapyrusRead r = ReadPapyrus(entry->Data.span(), 68);
        if (!r.Understood) {
            std::fprintf(stderr, "the bloated block does not read: %s\n", r.Reason.c_str());
            std::exit(1);
        }
        // ID, a 4-byte string index, flags and a 16-bit value come before the RefID.
        std::vector<uint8_t> &block = entry->Data.edit();
        for (size_t i = 1; i < r.Index.Instances.size(); i += 2)
            std::memset(block.data() + r.Index.Instances[i].Where.Offset + 16, 0, 3);
        made.emplace(instances, std::move(s));
    }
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
