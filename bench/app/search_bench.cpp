// The tree search over a save with 100,000 change forms (about 800,000 nodes), and over one
// with a million script instances (some five million nodes, nearly all below the script
// data's node): a search that matches nothing walks every node, one that stops at the last
// change form or the last script instance nearly as many. They run through the window, as F3
// would, and report the tree's node objects afterwards.

#include "benchapp.h"

#include "app/tfmain.h"
#include "browser/searchpanel.h"
#include "browser/structuremodel.h"
#include "model/save/fossample.h"
#include "model/structure/papyrusnodes.h"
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

// Made when a benchmark first asks, so that a run of the others does not write this save.
std::unique_ptr<TFixture> g_fixture;
TFixture &Fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<TFixture>();
    return *g_fixture;
}

// A save as `quillmark-cli sample OUT --scripts 1000000` writes it.
struct TScriptsFixture : TSampleFile
{
    std::unique_ptr<TSoundWindow> window;
    TNodePath lastInstance;
    std::string lastCaption;

    TScriptsFixture()
        : TSampleFile(MakeSampleSave([] {
              TSampleOptions o;
              o.Scripts = 1000000;
              return o;
          }()))
    {
        window = std::make_unique<TSoundWindow>();
        window->show();
        window->OpenFile(file);
        if (window->currentFileName() != file)
            qFatal("the sample save did not open");
        TFOSFile &f = window->fosFile();
        int entry = -1;
        for (size_t i = 0; i < f.GlobalDataTable3.size(); ++i)
            if (f.GlobalDataTable3[i].Type == kPapyrusEntryType)
                entry = int(i);
        const TNodePath instances = TNodePath::of({secGlobalData3, entry, gdPapyrus, pgInstances});
        const int count = ChildCount(f, instances);
        if (count < 1000000)
            qFatal("the sample holds %d script instances", count);
        lastInstance = instances.child(count - 1);
        lastCaption = NodeInfo(f, lastInstance).Caption;
    }
};

std::unique_ptr<TScriptsFixture> g_scriptsFixture;
TScriptsFixture &ScriptsFixture()
{
    if (!g_scriptsFixture)
        g_scriptsFixture = std::make_unique<TScriptsFixture>();
    return *g_scriptsFixture;
}

// With readings kept: without, every step below the script data's node reads its block again.
int TreeNodes(const TFOSFile &f)
{
    TPapyrusCache papyrus;
    int n = 0;
    for (auto p = NextNode(f, std::nullopt, &papyrus); p; p = NextNode(f, p, &papyrus))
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
BENCHMARK(BM_SearchNoMatch)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// A miss over the million script instances, from the root.
void BM_SearchNoMatchMillionInstances(benchmark::State &state)
{
    TSoundWindow &w = *ScriptsFixture().window;
    const int soundsBefore = w.sounds();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.SearchTree(TNodePath::root(), "no caption holds this"));
    if (w.sounds() - soundsBefore != int(state.iterations()))
        state.SkipWithError("a search matched");
    state.counters["node objects"] = double(w.structureModel()->nodeObjectCount());
}
// Wall time: the long lists are tested on worker threads.
BENCHMARK(BM_SearchNoMatchMillionInstances)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// From the root to the last script instance, found by its whole caption, and shown.
void BM_SearchHitAtLastScriptInstance(benchmark::State &state)
{
    TScriptsFixture &fx = ScriptsFixture();
    TSoundWindow &w = *fx.window;
    const QString text = QString::fromStdString(fx.lastCaption);
    auto *tree = w.findChild<QTreeView *>("vtStructure");
    for (auto _ : state) {
        if (!w.SearchTree(TNodePath::root(), text))
            state.SkipWithError("not found");
        state.PauseTiming();
        if (w.structureModel()->pathOf(tree->currentIndex()) != fx.lastInstance)
            state.SkipWithError("another node was found");
        tree->collapse(w.structureModel()->indexOf(TNodePath::of({secGlobalData3})));
        tree->selectionModel()->clear();
        state.ResumeTiming();
    }
    state.counters["node objects"] = double(w.structureModel()->nodeObjectCount());
}
BENCHMARK(BM_SearchHitAtLastScriptInstance)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, [] {
        g_fixture.reset();
        g_scriptsFixture.reset();
    });
}
