// Selecting a value node in a large save until its page is filled and painted: the integer,
// float, string and flags pages. Each selection also leaves the node selected before, as the
// tree does, so the previous page's commit is part of what is measured.
// Runs on the offscreen platform unless another is set.

#include "benchapp.h"

#include "app/tfmain.h"
#include "browser/structuremodel.h"
#include "model/save/fossample.h"
#include "model/structure/nodetable.h"

#include <benchmark/benchmark.h>

#include <QStackedWidget>
#include <QTreeView>

#include <memory>

using namespace quillmark;

namespace {

constexpr uint32_t kForms = 100000;

struct TFixture : TSampleFile
{
    std::unique_ptr<TBenchWindow> window;

    TFixture() : TSampleFile(MakeSampleSave({kForms, 1, 68}))
    {
        window = std::make_unique<TBenchWindow>();
        window->show();
        window->OpenFile(file);
        if (window->fosFile().ChangeForms.size() != kForms)
            qFatal("the sample save did not open");
    }
};

TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

// Alternates between two nodes of the same page, so every iteration refills it from
// another node; the last change form's fields are the farthest from the tree's start.
void SelectAndFill(benchmark::State &state, TNodePath a, TNodePath b, const char *page)
{
    TBenchWindow &w = *Fixture().window;
    auto *tree = w.findChild<QTreeView *>("vtStructure");
    auto *pages = w.findChild<QStackedWidget *>("pcEditors");
    TStructureModel *model = w.structureModel();
    const QModelIndex first = model->indexOf(a);
    const QModelIndex second = model->indexOf(b);
    if (!first.isValid() || !second.isValid()) {
        state.SkipWithError("node missing");
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        tree->setCurrentIndex(flip ? second : first);
        pages->currentWidget()->repaint();
        flip = !flip;
    }
    if (pages->currentWidget()->objectName() != page)
        state.SkipWithError("wrong page opened");
}

const int kLast = int(kForms) - 1;

void BM_SelectInteger(benchmark::State &state)
{
    SelectAndFill(state, TNodePath::of({secChangeForms, kLast, cfVersion}),
                  TNodePath::of({secHeader, 3}), "tsInteger");
}

void BM_SelectFloat(benchmark::State &state)
{
    SelectAndFill(state, TNodePath::of({secHeader, 8}), TNodePath::of({secHeader, 9}), "tsFloat");
}

void BM_SelectString(benchmark::State &state)
{
    SelectAndFill(state, TNodePath::of({secHeader, 2}), TNodePath::of({secHeader, 4}), "tsString");
}

void BM_SelectFlags(benchmark::State &state)
{
    SelectAndFill(state, TNodePath::of({secChangeForms, kLast, cfChangeFlags}),
                  TNodePath::of({secChangeForms, 0, cfChangeFlags}), "tsFlags");
}

} // namespace

BENCHMARK(BM_SelectInteger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectFlags)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, [] { Fixture().window.reset(); });
}
