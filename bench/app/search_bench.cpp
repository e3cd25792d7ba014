// The tree search over a save with 100,000 change forms (about 800,000 nodes): a search that
// matches nothing walks every node, one that stops at the last change form nearly as many.
// Both run through the window, as F3 would, and report the tree's node objects afterwards.

#include "benchapp.h"

#include "app/tfmain.h"
#include "browser/searchpanel.h"
#include "browser/structuremodel.h"
#include "model/save/fossample.h"
#include "model/structure/treesearch.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quillmark;

namespace {

// A search that finds nothing says so with the error sound alone: count it.
class TSoundDialogs : public TBenchDialogs
{
public:
    int sounds = 0;
    void playErrorSound() override { ++sounds; }
};

class TSoundWindow : public TBenchWindowWith<TSoundDialogs>
{
public:
    bool SearchTree(const std::optional<TNodePath> &start, const QString &text)
    {
        return findChild<TSearchPanel *>("pnSearch")->searchTree(start, text);
    }
    int sounds() { return dialogs().sounds; }
};

struct TFixture : TSampleFile
{
    std::unique_ptr<TSoundWindow> window;
    int changeForms = 0;

    TFixture() : TSampleFile(MakeSampleSave({100000, 1, 68}))
    {
        window = std::make_unique<TSoundWindow>();
        window->show();
        window->OpenFile(file);
        if (window->currentFileName() != file)
            qFatal("the sample save did not open");
        changeForms = int(window->fosFile().ChangeForms.size());
    }
};

TFixture &Fixture()
{
    static TFixture fx;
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
    TSoundWindow &w = *fx.window;
    const int soundsBefore = w.sounds();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.SearchTree(TNodePath::root(), "no caption holds this"));
    if (w.sounds() - soundsBefore != int(state.iterations()))
        state.SkipWithError("a search matched");
    state.counters["tree nodes"] = TreeNodes(w.fosFile());
    state.counters["node objects"] = double(w.structureModel()->nodeObjectCount());
}
BENCHMARK(BM_SearchNoMatch)->Unit(benchmark::kMillisecond);

// From the root to the last change form, found by its entry number, and shown.
void BM_SearchHitAtLastChangeForm(benchmark::State &state)
{
    TFixture &fx = Fixture();
    TSoundWindow &w = *fx.window;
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
    return RunBenchmarks(argc, argv, [] { Fixture().window.reset(); });
}
