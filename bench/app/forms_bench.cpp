// The Forms page on a save with 100,000 change forms: selecting "Change forms" until the list
// is painted, a header click until the list is re-sorted and painted, and "Export list" to a
// file. Runs on the offscreen platform unless another is set.

#include "benchapp.h"

#include "app/tfmain.h"
#include "browser/structuremodel.h"
#include "controls/styled/tglassbutton.h"
#include "model/save/fossample.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QTreeView>

#include <memory>

using namespace quillmark;

namespace {

constexpr uint32_t kForms = kSampleForms;

// One window with the sample loaded, kept for all benchmarks.
struct TFormsWindow : TShownWindow<>
{
    TFormsWindow() { w.OpenFile(Sample().file); }

    QTableView *list() { return w.findChild<QTableView *>("lvForms"); }
};

std::unique_ptr<TFormsWindow> &Window()
{
    static std::unique_ptr<TFormsWindow> window;
    if (!window)
        window = std::make_unique<TFormsWindow>();
    return window;
}

void BM_FormsPageShown(benchmark::State &state)
{
    TFormsWindow &fw = *Window();
    for (auto _ : state) {
        state.PauseTiming();
        fw.select(TNodePath::of({secHeader}));
        QApplication::processEvents();
        state.ResumeTiming();
        fw.select(TNodePath::of({secChangeForms}));
        fw.w.findChild<QWidget *>("pcEditors")->repaint();
    }
    state.counters["rows"] = double(fw.list()->model()->rowCount());
}

void Click(QWidget *widget, const QPoint &at)
{
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A header click on column range(0), every click alternating the direction or the column.
void BM_FormsHeaderClick(benchmark::State &state)
{
    TFormsWindow &fw = *Window();
    fw.select(TNodePath::of({secChangeForms}));
    QApplication::processEvents();
    QHeaderView *header = fw.list()->horizontalHeader();
    const int column = static_cast<int>(state.range(0));
    const QPoint at(header->sectionViewportPosition(column) + 10, header->height() / 2);
    for (auto _ : state) {
        Click(header->viewport(), at);
        fw.list()->viewport()->repaint();
    }
    state.counters["rows"] = double(fw.list()->model()->rowCount());
}

void BM_FormsExportList(benchmark::State &state)
{
    TFormsWindow &fw = *Window();
    fw.select(TNodePath::of({secChangeForms}));
    QApplication::processEvents();
    const QString csv = Sample().dir.filePath("forms.csv");
    fw.w.dialogs().csvFile = csv;
    auto *button = fw.w.findChild<TGlassButton *>("Export list");
    for (auto _ : state)
        button->click();
    fw.w.dialogs().csvFile.clear();
    state.counters["bytes"] = double(QFileInfo(csv).size());
}

} // namespace

BENCHMARK(BM_FormsPageShown)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FormsHeaderClick)
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Arg(5)
    ->Arg(7)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_FormsExportList)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, [] { Window().reset(); });
}
