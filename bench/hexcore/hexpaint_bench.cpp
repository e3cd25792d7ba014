// A full paint of an 800 x 600 editor over a 64 MiB buffer, at the start and at the end of the
// data, beside one over 64 KiB: the cost follows the visible lines, not the size.
#include "controls/thexeditor.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace quillmark;

namespace {

void paintAt(benchmark::State &state, int32_t size, bool atEnd)
{
    THexEditor editor;
    editor.resize(800, 600);
    editor.show();
    QByteArray data(size, '\0');
    for (int32_t i = 0; i < size; ++i)
        data[i] = char(i * 131);
    editor.SetData(data);
    if (atEnd)
        editor.ExecuteCommand(ecDataEnd);
    editor.core().viewport().scrollTo(atEnd ? editor.core().viewport().maxTopLine() : 0, 0);
    QImage image(editor.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        editor.viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["lines"] = editor.core().viewport().visibleLines();
}

void BM_Paint64MiBStart(benchmark::State &state)
{
    paintAt(state, 64 << 20, false);
}
BENCHMARK(BM_Paint64MiBStart)->Unit(benchmark::kMillisecond);

void BM_Paint64MiBEnd(benchmark::State &state)
{
    paintAt(state, 64 << 20, true);
}
BENCHMARK(BM_Paint64MiBEnd)->Unit(benchmark::kMillisecond);

void BM_Paint64KiB(benchmark::State &state)
{
    paintAt(state, 64 << 10, false);
}
BENCHMARK(BM_Paint64KiB)->Unit(benchmark::kMillisecond);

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
