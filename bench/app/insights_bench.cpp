// The save insights in the window on a save with 100,000 change forms: the Report button until
// its page is painted (also with script data of 16,000 instances, which the Report reads), a text
// typed into the Forms list's filter until the list is painted, and a comparison with the same save
// resaved in Max compress mode until its page is painted. Runs on the offscreen platform unless
// another is set.

#include "benchapp.h"

#include "app/tfmain.h"
#include "browser/structuremodel.h"
#include "controls/styled/tglassbutton.h"
#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrussample.h"
#include "model/save/fossample.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace quillmark;

namespace {

constexpr uint32_t kForms = 100000;

struct TFiles
{
    TSampleFile sample{MakeSampleSave({kForms, 1, 68})};
    QString maxFile;

    TFiles()
    {
        TFOSFile f;
        maxFile = sample.dir.filePath("max.fos");
        if (LoadFOSFile(f, QFile::encodeName(sample.file).toStdString()) != 0 ||
            SaveFOSFileCompressed(f, QFile::encodeName(maxFile).toStdString(), 9) != 0)
            qFatal("cannot write the Max compress copy");
    }
};

TFiles &Files()
{
    static TFiles files;
    return files;
}

// The sample with script data the size of a real save's, which the Report reads and lists.
TFOSFile WithScripts()
{
    TFOSFile f = MakeSampleSave({kForms, 1, 68});
    for (TGlobalData &g : f.GlobalDataTable3)
        if (g.Type == kPapyrusEntryType) {
            g.Data = TBytes(MakePapyrusBlock({16000, 1, 68}));
            g.Length = uint32_t(g.Data.size());
        }
    return f;
}

struct TInsightsWindow : TShownWindow<>
{
    explicit TInsightsWindow(const QString &file = Files().sample.file) { w.OpenFile(file); }
    QWidget *editors() { return w.findChild<QWidget *>("pcEditors"); }
};

std::unique_ptr<TInsightsWindow> &Window()
{
    static std::unique_ptr<TInsightsWindow> window;
    if (!window)
        window = std::make_unique<TInsightsWindow>();
    return window;
}

void BM_ReportPageShown(benchmark::State &state)
{
    TInsightsWindow &iw = *Window();
    auto *report = iw.w.findChild<TGlassButton *>("btnReport");
    for (auto _ : state) {
        state.PauseTiming();
        iw.select(TNodePath::of({secHeader}));
        QApplication::processEvents();
        state.ResumeTiming();
        report->click();
        iw.editors()->repaint();
    }
}

void BM_ReportPageShownWithScripts(benchmark::State &state)
{
    static TSampleFile file(WithScripts(), "scripts.fos");
    TInsightsWindow iw(file.file);
    auto *report = iw.w.findChild<TGlassButton *>("btnReport");
    for (auto _ : state) {
        state.PauseTiming();
        iw.select(TNodePath::of({secHeader}));
        QApplication::processEvents();
        state.ResumeTiming();
        report->click();
        iw.editors()->repaint();
    }
    const auto *scripts = iw.w.findChild<QTableView *>("lvReportScripts");
    state.counters["scripts"] = double(scripts->model()->rowCount());
}

// range(0) = 1: the first character typed after the list was made (the texts the filter looks
// in are made then); 0: one more character on a filtered list.
void BM_FormsFilterTyped(benchmark::State &state)
{
    TInsightsWindow &iw = *Window();
    auto *filter = iw.w.findChild<QLineEdit *>("edFormsFilter");
    auto *list = iw.w.findChild<QTableView *>("lvForms");
    const bool first = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        filter->clear();
        if (first) {
            iw.select(TNodePath::of({secHeader}));
            QApplication::processEvents();
        }
        iw.select(TNodePath::of({secChangeForms}));
        if (!first)
            QTest::keyClick(filter, Qt::Key_D);
        QApplication::processEvents();
        state.ResumeTiming();
        QTest::keyClick(filter, first ? Qt::Key_D : Qt::Key_L);
        list->viewport()->repaint();
    }
    state.counters["rows"] = double(list->model()->rowCount());
}

void BM_CompareWithMaxResave(benchmark::State &state)
{
    TInsightsWindow &iw = *Window();
    for (auto _ : state) {
        iw.w.CompareWithFile(Files().maxFile);
        iw.editors()->repaint();
    }
}

} // namespace

BENCHMARK(BM_ReportPageShown)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReportPageShownWithScripts)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FormsFilterTyped)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CompareWithMaxResave)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, [] { Window().reset(); });
}
