// The save's history in the window on a save with 100,000 change forms: undo and redo of the
// Forms list's delete of every other form (50,000), the tree and the list brought up to date and
// painted, and undo of one value commit. The delete's figures also say how much memory the
// process holds after the delete and its undo, and its peak. Runs on the offscreen platform
// unless another is set.

#include "benchapp.h"

#include "app/tfmain.h"
#include "browser/structuremodel.h"
#include "edits/formspage.h"
#include "edits/savehistory.h"
#include "edits/structureedits.h"
#include "model/save/fossample.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTreeView>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

using namespace quillmark;

namespace {

constexpr uint32_t kForms = kSampleForms;

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM"); 0 where there is none.
double StatusMB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    return 0;
}

struct THistoryFixture : TShownWindow<>
{
    double rssOpen = 0;

    void open()
    {
        w.OpenFile(Sample().file);
        // The branch open as a user who looks at it has it.
        tree->expand(model->indexOf(TNodePath::of({secChangeForms})));
        QApplication::processEvents();
    }
    // Every other change form deleted from the Forms list, as the user's Delete does it.
    void deleteHalf()
    {
        select(TNodePath::of({secChangeForms}));
        QApplication::processEvents();
        rssOpen = StatusMB("VmRSS");
        std::vector<int32_t> indexes;
        for (int32_t i = 1; i <= static_cast<int32_t>(kForms); i += 2)
            indexes.push_back(i);
        w.structureEdits().deleteForms(indexes);
        QApplication::processEvents();
    }
    // Where the steps' time goes: the step itself, and the events after it (layout, painting).
    double stepMs = 0;
    double eventsMs = 0;
    bool step(bool back)
    {
        auto t0 = std::chrono::steady_clock::now();
        const bool done = back ? w.history().undo() : w.history().redo();
        auto t1 = std::chrono::steady_clock::now();
        QApplication::processEvents(); // the tree and the list laid out and painted
        auto t2 = std::chrono::steady_clock::now();
        stepMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        eventsMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        return done;
    }
};

std::unique_ptr<THistoryFixture> &Fixture()
{
    static std::unique_ptr<THistoryFixture> fixture;
    if (!fixture)
        fixture = std::make_unique<THistoryFixture>();
    return fixture;
}

// `back`: the undo is timed and the redo that follows it is not; else the other way round.
void StepOverDelete(benchmark::State &state, bool back)
{
    THistoryFixture &fx = *Fixture();
    fx.open();
    fx.deleteHalf();
    if (fx.w.fosFile().ChangeForms.size() != kForms / 2) {
        state.SkipWithError("the forms were not deleted");
        return;
    }
    for (auto _ : state) {
        if (!back) {
            state.PauseTiming();
            fx.step(true);
            state.ResumeTiming();
        }
        const bool done = fx.step(back);
        state.PauseTiming();
        const size_t expected = back ? kForms : kForms / 2;
        if (!done || fx.w.fosFile().ChangeForms.size() != expected)
            state.SkipWithError("the step did not restore the forms");
        if (back)
            fx.step(false);
        state.ResumeTiming();
    }
    // Undone at the end: what the history holds then is the deleted forms, moved back.
    fx.step(true);
    state.counters["rss_open_MB"] = fx.rssOpen;
    state.counters["rss_undone_MB"] = StatusMB("VmRSS");
    state.counters["peak_MB"] = StatusMB("VmHWM");
}

void BM_UndoDeleteHalf(benchmark::State &state)
{
    StepOverDelete(state, true);
}

void BM_RedoDeleteHalf(benchmark::State &state)
{
    StepOverDelete(state, false);
}

// One value written from the Integer page (the player's level), then undone: the model, the
// tree's caption and the page shown again.
void BM_UndoValueCommit(benchmark::State &state)
{
    THistoryFixture &fx = *Fixture();
    fx.open();
    fx.stepMs = fx.eventsMs = 0;
    const TNodePath level = TNodePath::of({secHeader, 3});
    auto *dec = fx.w.findChild<QLineEdit *>("edIntDec");
    const uint32_t original = fx.w.fosFile().Header.PlayerLevel;
    uint32_t step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fx.select(level);
        dec->setText(QString::number(original + 1 + ++step % 50));
        fx.select(level.parent()); // leaving the node commits it
        QApplication::processEvents();
        state.ResumeTiming();
        const bool done = fx.step(true);
        state.PauseTiming();
        if (!done || fx.w.fosFile().Header.PlayerLevel != original)
            state.SkipWithError("the value was not undone");
        state.ResumeTiming();
    }
    state.counters["step_ms"] = fx.stepMs / double(state.iterations());
    state.counters["events_ms"] = fx.eventsMs / double(state.iterations());
}

} // namespace

BENCHMARK(BM_UndoDeleteHalf)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RedoDeleteHalf)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UndoValueCommit)->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, [] { Fixture().reset(); });
}
