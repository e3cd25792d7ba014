// "Clean scripts…" on a save bloated with a million script instances, every other one attached
// to no form: making the dialog (what it reads before it shows), changing a choice (what the
// summary reads again), and the clean that OK runs, put back after each measurement.
//
//   cleanscripts_bench [benchmark flags]
#include "benchapp.h"
#include "edits/cleanscriptsdialog.h"
#include "edits/scriptcleaning.h"
#include "model/papyrus/papyrusblock.h"

#include <QCheckBox>

#include <cstdio>
#include <cstring>

using namespace quillmark;

namespace {

constexpr uint32_t kInstances = 1'000'000;

TFOSFile &BloatedSave()
{
    static TFOSFile f = [] {
        TFOSFile s = MakeSampleSave({2000, 1, 68, kInstances});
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
        return s;
    }();
    return f;
}

QCheckBox *Unattached(TCleanScriptsDialog &dialog)
{
    return dialog.findChild<QCheckBox *>("cbCleanUnattached");
}

void BM_DialogPrepare(benchmark::State &state)
{
    const TFOSFile &f = BloatedSave();
    for (auto _ : state) {
        TCleanScriptsDialog dialog(f);
        benchmark::DoNotOptimize(&dialog);
    }
}

void BM_DialogChangeChoice(benchmark::State &state)
{
    TCleanScriptsDialog dialog(BloatedSave());
    QCheckBox *box = Unattached(dialog);
    for (auto _ : state)
        box->toggle();
}

void BM_CleanUnattached(benchmark::State &state)
{
    TFOSFile &f = BloatedSave();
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

BENCHMARK(BM_DialogPrepare)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DialogChangeChoice)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CleanUnattached)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
