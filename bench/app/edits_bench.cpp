// Structure edits in the window on a save with 100,000 change forms: every other row of the
// Forms list deleted (the tree and the list brought up to date included), and one change form
// or one plugin added through the Add button's path. Runs on the offscreen platform unless
// another is set.

#include "benchapp.h"

#include "app/tfmain.h"
#include "browser/structuremodel.h"
#include "edits/formspage.h"
#include "edits/structureedits.h"
#include "model/save/fossample.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelection>
#include <QTableView>
#include <QTreeView>

#include <chrono>
#include <memory>

using namespace quillmark;

namespace {

constexpr uint32_t kForms = kSampleForms;

// Answers the Add dialogs with a new element each time.
class TEditsDialogs : public TBenchDialogs
{
public:
    uint32_t next = 0;

    std::optional<TChangeForm> askChangeForm(QWidget *, const TFOSFile &) override
    {
        TChangeForm cf;
        // Above what the sample uses, so never a duplicate.
        cf.FormID = {0xFE, static_cast<uint8_t>(next >> 8), static_cast<uint8_t>(next)};
        ++next;
        cf.Data = TBytes(std::vector<uint8_t>(64, 7));
        cf.Length1 = 64;
        return cf;
    }
    QString askText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return QString("Bench%1.esp").arg(next++);
    }
};

class TEditsWindow : public TBenchWindowWith<TEditsDialogs>
{
public:
    void AddToStructure() { structureEdits().addToSelected(); }
};

struct TEditsFixture : TShownWindow<TEditsWindow>
{
    void open()
    {
        w.OpenFile(Sample().file);
        // The branch open as a user who looks at it has it.
        tree->expand(model->indexOf(TNodePath::of({secChangeForms})));
    }
};

std::unique_ptr<TEditsFixture> &Fixture()
{
    static std::unique_ptr<TEditsFixture> fixture;
    if (!fixture)
        fixture = std::make_unique<TEditsFixture>();
    return fixture;
}

void BM_DeleteEveryOtherForm(benchmark::State &state)
{
    TEditsFixture &fx = *Fixture();
    std::vector<int32_t> indexes;
    for (int32_t i = 1; i <= static_cast<int32_t>(kForms); i += 2)
        indexes.push_back(i);
    for (auto _ : state) {
        state.PauseTiming();
        fx.open();
        fx.select(TNodePath::of({secChangeForms}));
        auto *list = fx.w.findChild<QTableView *>("lvForms");
        // The rows of those Indexes as the list shows them (file order), selected.
        QItemSelection rows;
        for (int32_t i : indexes)
            rows.select(list->model()->index(i - 1, 0), list->model()->index(i - 1, 8));
        list->selectionModel()->select(rows, QItemSelectionModel::Select);
        QApplication::processEvents();
        state.ResumeTiming();
        fx.w.structureEdits().deleteForms(fx.w.findChild<TFormsPage *>("tsForms")->selectedIndexes());
        QApplication::processEvents(); // the tree and the list laid out and painted
        state.PauseTiming();
        if (fx.w.fosFile().ChangeForms.size() != kForms - indexes.size())
            state.SkipWithError("the forms were not deleted");
        state.ResumeTiming();
    }
    state.counters["deleted"] = double(indexes.size());
}

void BM_AddChangeForm(benchmark::State &state)
{
    TEditsFixture &fx = *Fixture();
    fx.open();
    fx.select(TNodePath::of({secChangeForms}));
    QApplication::processEvents();
    for (auto _ : state) {
        fx.w.AddToStructure();
        QApplication::processEvents();
    }
    if (fx.w.fosFile().ChangeForms.size() != kForms + size_t(state.iterations()))
        state.SkipWithError("the forms were not added");
}

void BM_AddPlugin(benchmark::State &state)
{
    TEditsFixture &fx = *Fixture();
    fx.open();
    const TNodePath list = TNodePath::of({secPluginInfo, 1});
    fx.tree->expand(fx.model->indexOf(list));
    fx.select(list);
    QApplication::processEvents();
    const size_t before = fx.w.fosFile().PluginInfo.Plugins.size();
    double tAdd = 0, tEv = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        fx.w.AddToStructure();
        auto t1 = std::chrono::steady_clock::now();
        QApplication::processEvents();
        auto t2 = std::chrono::steady_clock::now();
        tAdd += std::chrono::duration<double, std::milli>(t1 - t0).count();
        tEv += std::chrono::duration<double, std::milli>(t2 - t1).count();
        state.PauseTiming();
        // Taken away again: the list holds at most 255.
        const bool added = fx.w.fosFile().PluginInfo.Plugins.size() == before + 1;
        fx.model->DeleteNode(fx.model->indexOf(list.child(static_cast<int>(before))),
                             [&] { fx.w.fosFile().PluginInfo.Plugins.pop_back(); });
        QApplication::processEvents(); // the view's own work for the removal, untimed
        if (!added)
            state.SkipWithError("the plugin was not added");
        state.ResumeTiming();
    }
    state.counters["edit_ms"] = tAdd / double(state.iterations());
    state.counters["view_ms"] = tEv / double(state.iterations());
}

} // namespace

BENCHMARK(BM_DeleteEveryOtherForm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AddChangeForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddPlugin)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, [] { Fixture().reset(); });
}
