// Will this save load? The Report's Plugins tab as the user reaches it: the game's load order
// found in a fake game where this platform keeps it (Steam's Proton prefix, or Windows' own
// places), the states and their colours, another load order chosen, the rows sorted, and a
// plugin's change forms one double-click away.

#include "app/tfmain.h"
#include "fakegame.h"
#include "testwindow.h"

#include "controls/styled/tglassbutton.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/save/refid.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmark;

namespace {

constexpr int kPluginsTab = 4;
enum { colIndex, colPlugin, colForms, colScripts, colState, colLoadIndex };

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestLoadOrder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tabSetsEachPluginBesideTheGamesLoadOrder();
    void anotherLoadOrderCanBeChosen();
    void aFileThatIsNoLoadOrderIsRefused();
    void rowsSortAndLeadToThePluginsForms();

private:
    void showPluginsTab();
    QTableView *table() { return w->findChild<QTableView *>("lvReportLoadOrder"); }
    // The row whose Plugin cell reads `name`, or -1.
    int rowNamed(const QString &name);
    QString cell(int row, int column)
    {
        return table()->model()->index(row, column).data().toString();
    }

    QTemporaryDir m_dir;
    TFakeGameSearch m_search;
    TFakeGamePlaces m_game;
    QString m_sample;
    QString m_plugins; // the fake game's plugins.txt
    TFOSFile m_model;
    TTestWindow *w = nullptr;
};

void TestLoadOrder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_model = MakeSampleSave({.Forms = 2000, .Seed = 3});
    m_sample = m_dir.filePath("sample.fos");
    QCOMPARE(SaveFOSFile(m_model, QFile::encodeName(m_sample).toStdString()), 0);
    QCOMPARE(LoadFOSFile(m_model, QFile::encodeName(m_sample).toStdString()), 0);

    // The game: its Data folder with every plugin but two of the save's light ones and a new
    // one, and plugins.txt.
    m_game = m_search.pointAt(m_dir.filePath("home"));
    const QString data = m_game.gameFolder() + "/Data/";
    for (const char *name :
         {"Fallout4.esm", "DLCRobot.esm", "DLCworkshop01.esm", "DLCCoast.esm", "DLCworkshop02.esm",
          "DLCworkshop03.esm", "DLCNukaWorld.esm", "ArmorKeywords.esm", "SettlementTools.esm",
          "BetterNights.esp", "QuietWasteland.esp", "Quillmark Test.esp", "NewMod.esp",
          "ccSample001-Backpack.esl", "TinyFixes.esl"})
        WriteFile(data + name, "TES4");
    WriteFile(m_game.gameFolder() + "/Fallout4.ccc", "ccSample001-Backpack.esl\r\n");
    m_plugins = m_game.pluginsTxt();
    WriteFile(m_plugins, "# This file is used by the game.\r\n*ArmorKeywords.esm\r\n"
                         "*SettlementTools.esm\r\n*QuietWasteland.esp\r\n*BetterNights.esp\r\n"
                         "Quillmark Test.esp\r\n*NewMod.esp\r\n");
}

void TestLoadOrder::init()
{
    w = new TTestWindow;
    w->resize(1100, 700);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->openAnswers = {m_sample};
    QTest::mouseClick(w->findChild<TGlassButton *>("Open"), Qt::LeftButton);
    QVERIFY(HoldsSave(w->fosFile()));
}

void TestLoadOrder::cleanup()
{
    delete w;
    w = nullptr;
}

void TestLoadOrder::showPluginsTab()
{
    QTest::mouseClick(w->findChild<TGlassButton *>("btnReport"), Qt::LeftButton);
    auto *tabs = w->findChild<QTabWidget *>("pcReport");
    QCOMPARE(tabs->tabText(kPluginsTab), QString("Plugins"));
    QTabBar *bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(kPluginsTab).center());
    QCOMPARE(tabs->currentWidget()->objectName(), QString("tsReportLoadOrder"));
}

int TestLoadOrder::rowNamed(const QString &name)
{
    for (int r = 0; r < table()->model()->rowCount(); ++r)
        if (cell(r, colPlugin) == name)
            return r;
    return -1;
}

void TestLoadOrder::tabSetsEachPluginBesideTheGamesLoadOrder()
{
    showPluginsTab();
    // The save's sixteen plugins, then the one it does not know.
    QCOMPARE(table()->model()->rowCount(), 17);
    struct TExpected
    {
        const char *name;
        const char *index;
        const char *state;
        const char *loadIndex;
    };
    const TExpected expected[] = {
        {"Fallout4.esm", "00", "active", "00"},
        {"BetterNights.esp", "09", "moved", "0A"},
        {"QuietWasteland.esp", "0A", "moved", "09"},
        {"Quillmark Test.esp", "0B", "inactive", ""},
        {"ccSample001-Backpack.esl", "FE:000", "active", "FE:000"},
        {"ccSample002-PaintJob.esl", "FE:001", "missing", ""},
        {"TinyFixes.esl", "FE:003", "inactive", ""},
        {"NewMod.esp", "", "new", "0B"},
    };
    for (const TExpected &e : expected) {
        const int row = rowNamed(e.name);
        QVERIFY2(row >= 0, e.name);
        QCOMPARE(cell(row, colIndex), QString(e.index));
        QCOMPARE(cell(row, colState), QString(e.state));
        QCOMPARE(cell(row, colLoadIndex), QString(e.loadIndex));
    }
    QCOMPARE(cell(16, colPlugin), QString("NewMod.esp"));
    // Counts of the save's own: change forms as the model owns them, script instances read.
    const int robot = rowNamed("DLCRobot.esm");
    QCOMPARE(QLocale().toInt(cell(robot, colForms)),
             int(FormsOfPlugin(m_model, "DLCRobot.esm").size()));
    QVERIFY(QLocale().toInt(cell(robot, colScripts)) > 0);
    QVERIFY(cell(rowNamed("NewMod.esp"), colForms).isEmpty());

    // What needs attention stands out; the rest is plain.
    const auto colour = [this](const char *name) {
        return table()->model()->index(rowNamed(name), colPlugin).data(Qt::ForegroundRole);
    };
    QCOMPARE(colour("ccSample002-PaintJob.esl").value<QColor>(), QColor(0xC0, 0x1C, 0x1C));
    QCOMPARE(colour("BetterNights.esp").value<QColor>(), QColor(0xB3, 0x6B, 0x00));
    QVERIFY(!colour("Fallout4.esm").isValid());

    const QString where = w->findChild<QLabel *>("lbLoadOrder")->text();
    // Each path in the system's own separators, as the player finds it in a file manager.
    QVERIFY2(where.contains("Load order: " +
                            QDir::toNativeSeparators(QFileInfo(m_plugins).canonicalFilePath())),
             qPrintable(where));
    QVERIFY2(where.contains("Data folder: " +
                            QDir::toNativeSeparators(
                                QFileInfo(m_game.gameFolder() + "/Data").canonicalFilePath())),
             qPrintable(where));
    QCOMPARE(w->findChild<QLabel *>("lbPluginSlots")->text(),
             QString("Regular slots: 12 of 254    Light slots: 1 of 4096"));
}

void TestLoadOrder::anotherLoadOrderCanBeChosen()
{
    showPluginsTab();
    auto *choose = w->findChild<TGlassButton *>("btnLoadOrder");
    const QString robotScripts = cell(rowNamed("DLCRobot.esm"), colScripts);
    QVERIFY(!robotScripts.isEmpty());
    // Cancelled: nothing changes.
    QTest::mouseClick(choose, Qt::LeftButton);
    QCOMPARE(cell(rowNamed("BetterNights.esp"), colState), QString("moved"));

    // Every plugin of the save active in its place.
    QByteArray all;
    for (const auto *list : {&m_model.PluginInfo.Plugins, &m_model.PluginInfo.LightPlugins})
        for (const wstring &name : *list)
            all += "*" + QByteArray::fromStdString(std::string(name.Data())) + "\r\n";
    const QString chosen = m_dir.filePath("all plugins.txt");
    WriteFile(chosen, all);
    w->testDialogs().loadOrderAnswers = {chosen};
    QTest::mouseClick(choose, Qt::LeftButton);
    QCOMPARE(table()->model()->rowCount(), 16);
    for (int r = 0; r < 16; ++r)
        QCOMPARE(cell(r, colState), QString("active"));
    QVERIFY(w->findChild<QLabel *>("lbLoadOrder")->text().startsWith("Load order: " + chosen));
    // The save's own counts do not depend on the load order.
    QCOMPARE(cell(rowNamed("DLCRobot.esm"), colScripts), robotScripts);

    // The choice holds when the Report is shown again.
    showPluginsTab();
    QCOMPARE(cell(rowNamed("BetterNights.esp"), colState), QString("active"));
}

void TestLoadOrder::aFileThatIsNoLoadOrderIsRefused()
{
    showPluginsTab();
    auto *choose = w->findChild<TGlassButton *>("btnLoadOrder");
    auto *label = w->findChild<QLabel *>("lbLoadOrder");
    const QString before = label->text();
    QVERIFY2(before.startsWith("Load order: " + QDir::toNativeSeparators(m_plugins)),
             qPrintable(before));
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString why;
    } cases[] = {
        {"binary.dat", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         "it holds NUL bytes, which no text file does."},
        {"settings.ini", "[Display]\r\niSize W=1920\r\n",
         "none of its lines names a plugin (.esp, .esm or .esl)."},
    };
    for (const auto &c : cases) {
        const QString file = m_dir.filePath(c.name);
        WriteFile(file, c.bytes);
        w->testDialogs().loadOrderAnswers = {file};
        QTest::mouseClick(choose, Qt::LeftButton);
        // Refused by name, and the comparison in use stays as it was.
        QCOMPARE(label->text(), before + "\n" + file + " is not a load order: " + c.why +
                                    " The load order shown stays.");
        QCOMPARE(cell(rowNamed("BetterNights.esp"), colState), QString("moved"));
        QCOMPARE(cell(rowNamed("Quillmark Test.esp"), colState), QString("inactive"));
    }

    // Lines ended by a CR alone are lines: the save's plugins, each active in its place.
    QByteArray all;
    for (const auto *list : {&m_model.PluginInfo.Plugins, &m_model.PluginInfo.LightPlugins})
        for (const wstring &name : *list)
            all += "*" + QByteArray::fromStdString(std::string(name.Data())) + "\r";
    const QString cr = m_dir.filePath("old mac.txt");
    WriteFile(cr, all);
    w->testDialogs().loadOrderAnswers = {cr};
    QTest::mouseClick(choose, Qt::LeftButton);
    QVERIFY(label->text().startsWith("Load order: " + cr));
    QCOMPARE(table()->model()->rowCount(), 16);
    for (int r = 0; r < 16; ++r)
        QCOMPARE(cell(r, colState), QString("active"));
}

void TestLoadOrder::rowsSortAndLeadToThePluginsForms()
{
    showPluginsTab();
    QHeaderView *header = table()->horizontalHeader();
    const auto clickHeader = [&](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    const int rows = table()->model()->rowCount();
    // Change forms as numbers, smallest first, then largest first; the new plugin, which the
    // save does not hold, shows no count and comes last both ways.
    for (const bool ascending : {true, false}) {
        clickHeader(colForms);
        QCOMPARE(cell(rows - 1, colPlugin), QString("NewMod.esp"));
        QVERIFY(cell(rows - 1, colForms).isEmpty());
        for (int r = 1; r < rows - 1; ++r) {
            const int before = QLocale().toInt(cell(r - 1, colForms));
            const int forms = QLocale().toInt(cell(r, colForms));
            QVERIFY2(ascending ? forms >= before : forms <= before,
                     qPrintable(cell(r, colPlugin)));
        }
    }
    // In every column, both ways, the cells that show nothing come after all the others.
    for (const int column : {int(colIndex), int(colForms), int(colScripts), int(colLoadIndex)}) {
        for (int order = 0; order < 2; ++order) {
            clickHeader(column);
            bool emptySeen = false;
            for (int r = 0; r < rows; ++r) {
                const bool empty = cell(r, column).isEmpty();
                QVERIFY2(!emptySeen || empty,
                         qPrintable(QString("column %1, row %2").arg(column).arg(r)));
                emptySeen = emptySeen || empty;
            }
        }
    }

    // The new plugin owns nothing here: a double-click stays on the Report.
    const auto doubleClick = [&](int row) {
        const QRect rect = table()->visualRect(table()->model()->index(row, colPlugin));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, rect.center());
    };
    auto *pages = w->findChild<QStackedWidget *>("pcEditors");
    doubleClick(rowNamed("NewMod.esp"));
    QCOMPARE(pages->currentWidget()->objectName(), QString("tsReport"));

    doubleClick(rowNamed("QuietWasteland.esp"));
    QCOMPARE(pages->currentWidget()->objectName(), QString("tsForms"));
    QCOMPARE(w->findChild<QLineEdit *>("edFormsFilter")->text(), QString("QuietWasteland.esp"));
    QCOMPARE(size_t(w->findChild<QTableView *>("lvForms")->model()->rowCount()),
             FormsOfPlugin(m_model, "QuietWasteland.esp").size());
}

QTEST_MAIN(TestLoadOrder)
#include "tst_loadorder.moc"
