// The structure tree over a script-engine block of a million script instances: expanding the
// list of instances and scrolling to its end, as the user does, and the first expand after
// Open, which reads the block. Runs on the offscreen platform unless another is set.

#include "benchapp.h"

#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrussample.h"
#include "model/save/fossample.h"
#include "model/structure/papyrusnodes.h"

#include <benchmark/benchmark.h>

#include <QScrollBar>
#include <QTreeView>

using namespace quillmark;

namespace {

constexpr uint32_t kInstances = 1000000;

// The save sample with the synthetic block in its script-engine entry, whatever the sample
// puts there itself.
TFOSFile ScriptSave()
{
    TFOSFile f = MakeSampleSave({1000, 1, 68});
    for (TGlobalData &e : f.GlobalDataTable3) {
        if (e.Type != kPapyrusEntryType)
            continue;
        std::vector<uint8_t> block = MakePapyrusBlock({kInstances, 1, 68});
        e.Length = uint32_t(block.size());
        e.Data = TBytes(std::move(block));
    }
    return f;
}

TSampleFile &Fixture()
{
    static TSampleFile fixture(ScriptSave());
    return fixture;
}

int EntryPosition(const TFOSFile &f)
{
    for (size_t i = 0; i < f.GlobalDataTable3.size(); ++i)
        if (f.GlobalDataTable3[i].Type == kPapyrusEntryType)
            return int(i);
    qFatal("the sample has no script-engine entry");
    return -1;
}

TNodePath InstancesPath(const TFOSFile &f)
{
    return TNodePath::of({secGlobalData3, EntryPosition(f), gdPapyrus}).child(pgInstances);
}

// The branches above the list opened, as the user opens them.
void OpenAbove(QTreeView *tree, TStructureModel *model, const QModelIndex &node)
{
    for (QModelIndex up = model->parent(node); up.isValid(); up = model->parent(up))
        tree->expand(up);
}

void BM_ExpandScriptInstancesAndScrollToEnd(benchmark::State &state)
{
    TShownWindow<> shown;
    shown.w.OpenFile(Fixture().file);
    const QModelIndex instances = shown.model->indexOf(InstancesPath(shown.w.fosFile()));
    OpenAbove(shown.tree, shown.model, instances);
    if (shown.model->rowCount(instances) != int(kInstances))
        state.SkipWithError("the block did not read as a million instances");
    for (auto _ : state) {
        shown.tree->collapse(instances);
        shown.tree->expand(instances);
        shown.tree->scrollToBottom();
        shown.tree->viewport()->repaint();
    }
    state.counters["rows"] = double(shown.model->rowCount(instances));
    state.counters["tree_node_objects"] = double(shown.model->nodeObjectCount());
}

// The same after a fresh Open: the block is read when the Papyrus node is first asked about.
void BM_FirstExpandAfterOpen(benchmark::State &state)
{
    TShownWindow<> shown;
    for (auto _ : state) {
        state.PauseTiming();
        shown.w.OpenFile(Fixture().file);
        state.ResumeTiming();
        const QModelIndex instances = shown.model->indexOf(InstancesPath(shown.w.fosFile()));
        OpenAbove(shown.tree, shown.model, instances);
        shown.tree->expand(instances);
        shown.tree->scrollToBottom();
        shown.tree->viewport()->repaint();
    }
}

} // namespace

BENCHMARK(BM_ExpandScriptInstancesAndScrollToEnd)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FirstExpandAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
