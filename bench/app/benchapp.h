#pragma once

// What the window benchmarks share: a window for which any message means the measurement went
// wrong, a sample save on disk, and a main that runs them on the offscreen platform unless
// another is set.

#include "app/tfmain.h"
#include "app/windowdialogs.h"
#include "browser/structuremodel.h"
#include "model/save/fosfile.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTreeView>

#include <functional>

namespace quillmark {

// The dialogs of a measurement: a message would mean it went wrong, a CSV file is the one the
// benchmark names (none: cancelled), and unsaved edits are discarded.
class TBenchDialogs : public TWindowDialogs
{
public:
    QString csvFile;
    QString chooseCsvFile(QWidget *) override { return csvFile; }
    // A measurement opens the sample again over its own edits.
    QMessageBox::StandardButton askSaveChanges(QWidget *, const QString &) override
    {
        return QMessageBox::Discard;
    }
    void showMessage(QWidget *, QMessageBox::Icon, const QString &, const QString &text) override
    {
        qFatal("unexpected message: %s", qPrintable(text));
    }
};

// Made before the window, which asks through it from its first moment.
template <class D> struct TBenchDialogsHolder
{
    D benchDialogs;
};

// The window asking through dialogs of type D.
template <class D = TBenchDialogs>
class TBenchWindowWith : private TBenchDialogsHolder<D>, public TfMain
{
public:
    TBenchWindowWith() : TfMain(TBenchDialogsHolder<D>::benchDialogs) {}
    D &dialogs() { return TBenchDialogsHolder<D>::benchDialogs; }
};
using TBenchWindow = TBenchWindowWith<>;

// A shown window of type W, with its structure tree and model at hand.
template <class W = TBenchWindow> struct TShownWindow
{
    W w;
    QTreeView *tree = nullptr;
    TStructureModel *model = nullptr;

    TShownWindow()
    {
        w.resize(1000, 760);
        w.show();
        tree = w.template findChild<QTreeView *>("vtStructure");
        model = w.structureModel();
    }
    void select(const TNodePath &path) { tree->setCurrentIndex(model->indexOf(path)); }
};

// A save written into a folder of its own, removed with it. A save that cannot be written
// stops the run: every figure after it would measure a missing file.
struct TSampleFile
{
    QTemporaryDir dir;
    QString file;

    explicit TSampleFile(TFOSFile f, const QString &name = QStringLiteral("big.fos"))
        : file(dir.filePath(name))
    {
        if (SaveFOSFile(f, QFile::encodeName(file).toStdString()) != 0)
            qFatal("cannot write the sample save");
    }
};

// The sample most window benchmarks open: 100,000 change forms, written once per program.
constexpr uint32_t kSampleForms = 100000;
inline TSampleFile &Sample()
{
    static TSampleFile sample(MakeSampleSave({kSampleForms, 1, 68}));
    return sample;
}

// `beforeExit` runs while the application still exists, for fixtures that hold widgets.
inline int RunBenchmarks(int argc, char **argv, const std::function<void()> &beforeExit = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit)
        beforeExit();
    return 0;
}

} // namespace quillmark
