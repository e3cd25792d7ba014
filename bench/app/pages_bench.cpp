// The summary pages and the open dialog's preview on large saves: what the user waits for
// between selecting the root or the screenshot node (or highlighting a file) and seeing it.
// Runs on the offscreen platform unless another is set.

#include "benchapp.h"

#include "app/mainpage.h"
#include "app/opendialog.h"
#include "app/screenpage.h"
#include "app/screenshot.h"
#include "app/tfmain.h"
#include "browser/structuremodel.h"
#include "model/save/fossample.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTreeView>

#include <algorithm>
#include <cstring>

using namespace quillmark;

namespace {

constexpr uint32_t kForms = 100000;
constexpr uint32_t kShotWidth = 1024;
constexpr uint32_t kShotHeight = 576;
constexpr qint64 kPreviewFileSize = 100 * 1000 * 1000;

std::vector<uint8_t> ShotBytes()
{
    std::vector<uint8_t> bytes(size_t{kShotWidth} * kShotHeight * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 31 + (i >> 12));
    return bytes;
}

// 100,000 change forms and a 1024 x 576 shot.
TFOSFile SaveWithShot()
{
    TFOSFile f = MakeSampleSave({kForms, 1, 68});
    f.Header.ShotWidth = kShotWidth;
    f.Header.ShotHeight = kShotHeight;
    f.Screenshot = TBytes(ShotBytes());
    return f;
}

struct TFixture : TSampleFile
{
    QString bigFile; // the same save, padded to 100 MB

    TFixture() : TSampleFile(SaveWithShot())
    {
        // Bytes after the last section are never looked at by the preview; they make the
        // file as large as a late-game save, so that reading all of it would show.
        bigFile = dir.filePath("padded.fos");
        QFile::copy(file, bigFile);
        QFile padded(bigFile);
        if (!padded.open(QIODevice::Append))
            qFatal("cannot pad the sample save");
        const QByteArray block(1 << 20, '\x5A');
        while (padded.size() < kPreviewFileSize)
            padded.write(block.constData(),
                         std::min<qint64>(block.size(), kPreviewFileSize - padded.size()));
    }
};

TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

// Selecting a node and painting the page it opens. With range(0) = 1 the screenshot was
// changed by hand before each selection, so the picture is converted again, as on the first
// visit after a load; with 0 the page revisits a shot it has converted.
void PageShown(benchmark::State &state, const TNodePath &node, const TNodePath &elsewhere)
{
    TBenchWindow w;
    w.resize(1000, 760);
    w.show();
    w.OpenFile(Fixture().file);
    auto *tree = w.findChild<QTreeView *>("vtStructure");
    TStructureModel *model = w.structureModel();
    const bool edited = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        tree->setCurrentIndex(model->indexOf(elsewhere));
        if (edited)
            ++w.fosFile().Screenshot.edit()[0];
        QApplication::processEvents();
        state.ResumeTiming();
        tree->setCurrentIndex(model->indexOf(node));
        w.findChild<QWidget *>("pcEditors")->repaint();
    }
    state.counters["change_forms"] = double(w.fosFile().ChangeForms.size());
}

void BM_MainPageShown(benchmark::State &state)
{
    PageShown(state, TNodePath::root(), TNodePath::of({secScreenshot}));
}

void BM_ScreenPageShown(benchmark::State &state)
{
    PageShown(state, TNodePath::of({secScreenshot}), TNodePath::root());
}

void BM_ScreenshotToBitmap(benchmark::State &state)
{
    const std::vector<uint8_t> bytes = ShotBytes();
    for (auto _ : state) {
        std::optional<QImage> image =
            ScreenshotToBitmap(kShotWidth, kShotHeight, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(image->constBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// What a page would pay on every visit to notice a hand edit by hashing the shot (64-bit
// FNV-1a over 8-byte words), the check the cache avoids by holding the model's storage.
void BM_HashOfShotBytes(benchmark::State &state)
{
    const std::vector<uint8_t> bytes = ShotBytes();
    for (auto _ : state) {
        uint64_t h = 0xcbf29ce484222325ull;
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            h = (h ^ word) * 0x100000001b3ull;
        }
        benchmark::DoNotOptimize(h);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Highlight to preview painted, for a 100 MB save (the file is in the page cache after the
// first iteration: this measures the program, not the disk).
void BM_PreviewOf100MBSave(benchmark::State &state)
{
    TExOpenDialog dialog;
    dialog.setDirectory(Fixture().dir.path());
    dialog.show();
    QApplication::processEvents();
    const QString file = Fixture().bigFile;
    for (auto _ : state) {
        state.PauseTiming();
        dialog.previewFile(Fixture().dir.path()); // cleared between highlights
        dialog.waitForPreview();
        state.ResumeTiming();
        dialog.previewFile(file);
        if (!dialog.waitForPreview(5000))
            state.SkipWithError("no preview");
        dialog.pnPreview->repaint();
    }
    if (dialog.imPreview->width() != 284)
        state.SkipWithError("the preview has the wrong width");
    state.counters["file_MB"] = double(QFileInfo(file).size()) / 1e6;
}

} // namespace

BENCHMARK(BM_MainPageShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ScreenPageShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ScreenshotToBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashOfShotBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewOf100MBSave)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
