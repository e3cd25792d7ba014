// A step of the caret over a 64 MiB block, and what the event loop paints after it, with and
// without the data inspector beside the editor: what the inspector adds to each step is the
// difference.
#include "browser/datainspector.h"
#include "controls/thexeditor.h"
#include "model/save/fossample.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace quillmark;

namespace {

void caretSteps(benchmark::State &state, bool inspector)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *editor = new THexEditor;
    layout->addWidget(editor, 1);
    const TFOSFile save = MakeSampleSave({.Forms = 200});
    // The editor is as wide either way: an empty panel stands where the inspector would.
    QWidget *panel = nullptr;
    if (inspector) {
        auto *shown = new TDataInspector(*editor);
        shown->setFile(&save);
        panel = shown;
    } else {
        panel = new QWidget;
    }
    panel->setFixedWidth(260);
    layout->addWidget(panel);
    window.resize(1060, 600);
    window.show();
    QByteArray data(64 << 20, '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 131);
    editor->SetData(data);
    editor->setFocus();
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        // Back and forth over a line, so that every step is a move and no scroll.
        editor->ExecuteCommand(step++ % 32 < 16 ? ecRight : ecLeft);
        // What the event loop does next: paints what the step made dirty, and only that.
        QApplication::processEvents();
    }
    state.counters["caret"] = editor->Caret().Pos;
}

void BM_CaretStep64MiB(benchmark::State &state)
{
    caretSteps(state, false);
}
BENCHMARK(BM_CaretStep64MiB)->Unit(benchmark::kMillisecond);

void BM_CaretStep64MiBWithInspector(benchmark::State &state)
{
    caretSteps(state, true);
}
BENCHMARK(BM_CaretStep64MiBWithInspector)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
