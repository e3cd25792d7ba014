// The window's costs on a large save: what the user waits for after the loader returns,
// expanding and scrolling the change-form list, and how many tree nodes that creates.
// Runs on the offscreen platform unless another is set.

#include "benchapp.h"

#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "browser/structuremodel.h"
#include "app/tfmain.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QScrollBar>
#include <QTreeView>

using namespace quillmark;

namespace {

TSampleFile &Fixture()
{
    return Sample();
}

// The loader alone, the baseline for the window's Open.
void BM_LoadOnly(benchmark::State &state)
{
    const std::string name = QFile::encodeName(Fixture().file).toStdString();
    TFOSFile f;
    for (auto _ : state) {
        if (LoadFOSFile(f, name, [](int, bool &) {}) != 0)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(f.ChangeForms.data());
    }
}

// Open as the user runs it: progress display, load with the window handling events,
// refresh, tree built, root selected and painted.
void BM_OpenInWindow(benchmark::State &state)
{
    const QString file = Fixture().file; // written before the clock runs
    TBenchWindow w;
    w.show();
    auto *tree = w.findChild<QTreeView *>("vtStructure");
    for (auto _ : state) {
        w.OpenFile(file);
        tree->viewport()->repaint();
    }
    state.counters["change_forms"] = double(w.fosFile().ChangeForms.size());
}

// The window's part of Open: everything after the loader has returned.
void BM_RefreshAfterLoad(benchmark::State &state)
{
    TBenchWindow w;
    w.show();
    w.OpenFile(Fixture().file);
    auto *tree = w.findChild<QTreeView *>("vtStructure");
    for (auto _ : state) {
        w.Refresh();
        tree->viewport()->repaint();
    }
}

void BM_ExpandChangeFormsAndScrollToEnd(benchmark::State &state)
{
    TBenchWindow w;
    w.show();
    w.OpenFile(Fixture().file);
    auto *tree = w.findChild<QTreeView *>("vtStructure");
    TStructureModel *model = w.structureModel();
    const QModelIndex forms = model->indexOf(TNodePath::of({secChangeForms}));
    for (auto _ : state) {
        tree->collapse(forms);
        tree->expand(forms);
        tree->scrollToBottom();
        tree->viewport()->repaint();
    }
    // Scroll through every change form a page at a time, as a user holding Page Down would.
    QScrollBar *bar = tree->verticalScrollBar();
    for (int v = 0; v <= bar->maximum(); v += bar->pageStep()) {
        bar->setValue(v);
        tree->viewport()->repaint();
    }
    state.counters["tree_node_objects"] = double(model->nodeObjectCount());
    state.counters["rows"] = double(model->rowCount(forms));
}

} // namespace

BENCHMARK(BM_LoadOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenInWindow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RefreshAfterLoad)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ExpandChangeFormsAndScrollToEnd)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
