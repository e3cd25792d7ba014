// The tree search over a save with 100,000 change forms (about 700,000 nodes): a search that
// matches nothing walks every node, one that stops at the last change form nearly as many.
// Both run through the window, as F3 would, and report the tree's node objects afterwards.

#include "app/tfmain.h"

#include "browser/structuremodel.h"
#include "model/fosio.h"
#include "model/fossample.h"
#include "model/treesearch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace quillmark;

namespace {

class TQuietWindow : public TfMain
{
public:
    int sounds = 0;

protected:
    void showMessage(QWidget *, QMessageBox::Icon, const QString &, const QString &) override {}
    void playErrorSound() override { ++sounds; }
};

struct TFixture
{
    QString fileName;
    std::unique_ptr<TQuietWindow> window;
    int changeForms = 0;
};

TFixture &Fixture()
{
    static TFixture fx = [] {
        TFixture f;
        TFOSFile save = MakeSampleSave({100000, 1, 68});
        f.changeForms = int(save.ChangeForms.size());
        f.fileName = QDir::temp().filePath("quillmark-search-bench.fos");
        if (SaveFOSFile(save, QFile::encodeName(f.fileName).toStdString()) != 0)
            std::abort();
        f.window = std::make_unique<TQuietWindow>();
        f.window->show();
        f.window->OpenFile(f.fileName);
        if (f.window->currentFileName() != f.fileName)
            std::abort();
        return f;
    }();
    return fx;
}

int TreeNodes(const TFOSFile &f)
{
    int n = 0;
    for (auto p = NextNode(f, std::nullopt); p; p = NextNode(f, p))
        ++n;
    return n;
}

// From the root, for a text that no caption holds.
void BM_SearchNoMatch(benchmark::State &state)
{
    TFixture &fx = Fixture();
    TQuietWindow &w = *fx.window;
    const int soundsBefore = w.sounds;
    for (auto _ : state)
        benchmark::DoNotOptimize(w.SearchTree(TNodePath::root(), "no caption holds this"));
    if (w.sounds - soundsBefore != int(state.iterations()))
        state.SkipWithError("a search matched");
    state.counters["tree nodes"] = TreeNodes(w.fosFile());
    state.counters["node objects"] = double(w.structureModel()->nodeObjectCount());
}
BENCHMARK(BM_SearchNoMatch)->Unit(benchmark::kMillisecond);

// From the root to the last change form, found by its entry number, and shown.
void BM_SearchHitAtLastChangeForm(benchmark::State &state)
{
    TFixture &fx = Fixture();
    TQuietWindow &w = *fx.window;
    const QString text = QString::number(fx.changeForms) + " [";
    const TNodePath last = TNodePath::of({secChangeForms, fx.changeForms - 1});
    auto *tree = w.findChild<QTreeView *>("vtStructure");
    for (auto _ : state) {
        if (!w.SearchTree(TNodePath::root(), text))
            state.SkipWithError("not found");
        state.PauseTiming();
        if (w.structureModel()->pathOf(tree->currentIndex()) != last)
            state.SkipWithError("another node was found");
        // Back to the state after opening, so each search reveals the node again.
        tree->collapse(w.structureModel()->indexOf(TNodePath::of({secChangeForms})));
        tree->selectionModel()->clear();
        state.ResumeTiming();
    }
    state.counters["node objects"] = double(w.structureModel()->nodeObjectCount());
}
BENCHMARK(BM_SearchHitAtLastChangeForm)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Fixture().window.reset();
    QFile::remove(Fixture().fileName);
    return 0;
}
