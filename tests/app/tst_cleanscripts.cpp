// "Clean scripts…" on a save whose script data is large enough to take a while: the dialog's
// counts from its one reading, driven by the mouse and the keyboard, and the clean that then
// runs with the progress display, where Break leaves the save as it was.
#include "app/tfmain.h"
#include "browser/counttext.h"
#include "controls/styled/tglassbutton.h"
#include "edits/savehistory.h"
#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrusclean.h"
#include "model/papyrus/papyrussample.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/text/vocabulary.h"
#include "testwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace quillmark;

namespace {

// Enough instances that the clean reports its progress several times before it is done.
constexpr uint32_t kInstances = 40000;

std::vector<uint8_t> BlockOf(const TFOSFile &f)
{
    const TGlobalData *entry = FindPapyrusEntry(f);
    return entry ? entry->Data.toVector() : std::vector<uint8_t>();
}

} // namespace

class TestCleanScripts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void breakLeavesTheSaveAsItWas();
    void breakWhileTheBlockIsReadAsksNothing();
    void choicesByKeyboardAreCountedAndCleaned();

private:
    void openAndShowScriptsTab();
    // Lets the real dialog answer "Clean scripts…", and runs `act` on it once it is open.
    void whenCleanDialogOpens(const std::function<void(QDialog *)> &act);
    // Clicks Break as soon as a progress display shows, once `after` is true when given (the
    // dialog's reading of the block has its own); `seen` tells whether it did while the window
    // was busy.
    void breakWhenProgressShows(bool &seen, const bool *after = nullptr);
    static void clickCheck(QCheckBox *box);
    QLabel *summary(QDialog *dialog) { return dialog->findChild<QLabel *>("lbCleanSummary"); }

    QTemporaryDir m_dir;
    QString m_sample;
    TFOSFile m_model; // what the sample holds, as loaded
    std::string m_base;
    TTestWindow *w = nullptr;
};

void TestCleanScripts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    TFOSFile f = MakeSampleSave({.Forms = 400, .Seed = 3, .FormVersion = 68});
    for (TGlobalData &g : f.GlobalDataTable3)
        if (g.Type == kPapyrusEntryType) {
            g.Data = TBytes(MakePapyrusBlock({.Instances = kInstances, .Seed = 9}));
            g.Length = uint32_t(g.Data.size());
        }
    m_sample = m_dir.filePath("scripts.fos");
    QCOMPARE(SaveFOSFile(f, QFile::encodeName(m_sample).toStdString()), 0);
    QCOMPARE(LoadFOSFile(m_model, QFile::encodeName(m_sample).toStdString()), 0);
    m_base = WStringToStr(m_model.PluginInfo.Plugins.at(0));
}

void TestCleanScripts::init()
{
    w = new TTestWindow;
    w->resize(1100, 760);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestCleanScripts::cleanup()
{
    delete w;
    w = nullptr;
}

void TestCleanScripts::openAndShowScriptsTab()
{
    w->openAnswers = {m_sample};
    QTest::mouseClick(w->findChild<TGlassButton *>("Open"), Qt::LeftButton);
    QVERIFY(HoldsSave(w->fosFile()));
    QTest::mouseClick(w->findChild<TGlassButton *>("btnReport"), Qt::LeftButton);
    auto *tabs = w->findChild<QTabWidget *>("pcReport");
    QVERIFY(tabs && tabs->isVisible());
    QTabBar *bar = tabs->tabBar();
    for (int t = 0; t < bar->count(); ++t)
        if (bar->tabText(t) == "Scripts")
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
    QCOMPARE(bar->tabText(tabs->currentIndex()), QString("Scripts"));
    QTRY_VERIFY(w->findChild<TGlassButton *>("btnCleanScripts")->isEnabled());
}

void TestCleanScripts::whenCleanDialogOpens(const std::function<void(QDialog *)> &act)
{
    w->testDialogs().realScriptCleanDialog = true;
    auto *poll = new QTimer(w);
    poll->setInterval(10);
    connect(poll, &QTimer::timeout, w, [poll, act] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(dialog);
        // A failed check above must not leave the dialog waiting for a user.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start();
}

void TestCleanScripts::breakWhenProgressShows(bool &seen, const bool *after)
{
    // The clean lets events in only through its progress reports: a timer fires in one.
    auto *poll = new QTimer(w);
    poll->setInterval(0);
    connect(poll, &QTimer::timeout, w, [this, poll, &seen, after] {
        if (QApplication::activeModalWidget() || (after && !*after))
            return; // the dialog is still up, or still to come
        auto *bar = w->findChild<QWidget *>("pbProgress");
        auto *stop = w->findChild<TGlassButton *>("x");
        if (!bar || !stop || !bar->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        seen = w->isBusy();
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    poll->start();
}

void TestCleanScripts::clickCheck(QCheckBox *box)
{
    QVERIFY(box && box->isVisible() && box->isEnabled());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

void TestCleanScripts::breakLeavesTheSaveAsItWas()
{
    openAndShowScriptsTab();
    const std::vector<uint8_t> before = BlockOf(w->fosFile());
    const int steps = w->history().count();
    TPapyrusCleanChoice base;
    base.Plugins = {m_base};
    QVERIFY(CleanPapyrus(m_model, base, false).Instances > 1000);

    bool asked = false;
    whenCleanDialogOpens([&](QDialog *dialog) {
        // The base game's instances only: the stubs off, the plugin on by its box.
        clickCheck(dialog->findChild<QCheckBox *>("cbCleanUndefined"));
        auto *combo = dialog->findChild<QComboBox *>("cmbCleanPlugin");
        QCOMPARE(combo->currentIndex(), 0);
        clickCheck(dialog->findChild<QCheckBox *>("cbCleanPlugin"));
        QVERIFY(summary(dialog)->text().startsWith("Would remove 0 undefined scripts\n"));
        asked = true;
        auto *buttons = dialog->findChild<QDialogButtonBox *>("bbCleanScripts");
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    bool broke = false;
    breakWhenProgressShows(broke, &asked);
    QTest::mouseClick(w->findChild<TGlassButton *>("btnCleanScripts"), Qt::LeftButton);
    QVERIFY(asked);
    QVERIFY(broke);

    // Nothing changed: the block byte for byte, no step to undo, nothing to save.
    QVERIFY(!w->isBusy());
    QVERIFY(!w->findChild<QWidget *>("pbProgress"));
    QVERIFY(BlockOf(w->fosFile()) == before);
    QCOMPARE(FindPapyrusEntry(w->fosFile())->Length, uint32_t(before.size()));
    QCOMPARE(w->history().count(), steps);
    QVERIFY(!w->history().isModified());
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(w->messages[0].icon, QMessageBox::Information);
    QCOMPARE(w->messages[0].text,
             QString("The clean was broken off: the script data stays as it is."));
}

// The dialog's counts come from one reading of the block, made with the progress display:
// Break there brings no dialog up and changes nothing.
void TestCleanScripts::breakWhileTheBlockIsReadAsksNothing()
{
    openAndShowScriptsTab();
    const std::vector<uint8_t> before = BlockOf(w->fosFile());
    const int steps = w->history().count();
    w->testDialogs().realScriptCleanDialog = true;
    bool broke = false;
    breakWhenProgressShows(broke);
    QTest::mouseClick(w->findChild<TGlassButton *>("btnCleanScripts"), Qt::LeftButton);
    QVERIFY(broke);
    QCOMPARE(w->testDialogs().scriptCleanDialogs, 0);
    QVERIFY(!w->isBusy());
    QVERIFY(!w->findChild<QWidget *>("pbProgress"));
    QVERIFY(BlockOf(w->fosFile()) == before);
    QCOMPARE(w->history().count(), steps);
    QVERIFY(w->messages.isEmpty());
}

void TestCleanScripts::choicesByKeyboardAreCountedAndCleaned()
{
    openAndShowScriptsTab();
    TPapyrusCleanChoice expected;
    expected.Undefined = true;
    expected.Plugins = {WStringToStr(m_model.PluginInfo.Plugins.at(1))};
    const TPapyrusCleanResult dry = CleanPapyrus(m_model, expected, false);
    QVERIFY(dry.Instances > 0);

    bool asked = false;
    whenCleanDialogOpens([&](QDialog *dialog) {
        auto *undefinedBox = dialog->findChild<QCheckBox *>("cbCleanUndefined");
        auto *unattachedBox = dialog->findChild<QCheckBox *>("cbCleanUnattached");
        auto *combo = dialog->findChild<QComboBox *>("cmbCleanPlugin");
        // Space toggles the focused box, and the summary follows each change.
        unattachedBox->setFocus();
        QTest::keyClick(unattachedBox, Qt::Key_Space);
        QVERIFY(unattachedBox->isChecked());
        TPapyrusCleanChoice both;
        both.Undefined = both.Unattached = true;
        QCOMPARE(
            summary(dialog)->text().split('\n').value(1),
            QString::fromStdString(
                PapyrusCleanLines(CleanPapyrus(m_model, both, false), true, WindowNumbers())[1]));
        QTest::keyClick(unattachedBox, Qt::Key_Space);
        QVERIFY(!unattachedBox->isChecked());
        QVERIFY(undefinedBox->isChecked());
        // Down in the plugin list picks the second plugin, and picking one means using it.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), 1);
        QVERIFY(dialog->findChild<QCheckBox *>("cbCleanPlugin")->isChecked());
        QStringList lines;
        // Every count grouped as the byte counts after them are.
        for (const std::string &line : PapyrusCleanLines(dry, true, WindowNumbers()))
            lines << QString::fromStdString(line);
        QVERIFY2(summary(dialog)->text().startsWith(lines.join('\n')),
                 qPrintable(summary(dialog)->text()));
        // Where the locale groups thousands, no count is left ungrouped beside the others.
        if (QLocale().toString(1000) != "1000")
            QVERIFY2(!summary(dialog)->text().contains(QRegularExpression("\\d{4}")),
                     qPrintable(summary(dialog)->text()));
        asked = true;
        // Enter is OK.
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QTest::mouseClick(w->findChild<TGlassButton *>("btnCleanScripts"), Qt::LeftButton);
    QVERIFY(asked);

    QVERIFY(!w->isBusy());
    const TPapyrusRead after = ReadPapyrus(BlockOf(w->fosFile()), w->fosFile().FormVersion);
    QVERIFY2(after.Understood, after.Reason.c_str());
    QCOMPARE(after.Index.Instances.size(), size_t(kInstances) - dry.Instances);
    QCOMPARE(FindPapyrusEntry(w->fosFile())->Length, uint32_t(dry.BytesAfter));
    QVERIFY(w->history().isModified());
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(w->messages[0].text.split('\n').front(),
             QString::fromStdString(PapyrusCleanLines(dry, false, WindowNumbers()).front()));
}

QTEST_MAIN(TestCleanScripts)
#include "tst_cleanscripts.moc"
