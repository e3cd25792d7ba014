#pragma once

// What the window benchmarks share: a window for which any message means the measurement went
// wrong, a sample save on disk, and a main that runs them on the offscreen platform unless
// another is set.

#include "app/tfmain.h"
#include "browser/structuremodel.h"
#include "model/save/fosfile.h"
#include "model/save/fosio.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTreeView>

#include <functional>

namespace quillmark {

// The window answers no dialog here; a message would mean the measurement went wrong.
class TBenchWindow : public TfMain
{
protected:
    void showMessage(QWidget *, QMessageBox::Icon, const QString &, const QString &text) override
    {
        qFatal("unexpected message: %s", qPrintable(text));
    }
};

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
