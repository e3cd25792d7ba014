// A folder of saves at a glance, as the user reaches it: "Survey folder…" in the window's
// context menu, the folder answered, the table of its saves with the unreadable ones marked,
// sorted by a header click, and a row opened in the main window, after the question about
// unsaved changes.

#include "app/surveywindow.h"
#include "fakegame.h"
#include "testwindow.h"

#include "browser/structuremodel.h"
#include "controls/styled/tglassbutton.h"
#include "edits/listviews.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/save/workpool.h"
#include "model/text/vocabulary.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace quillmark;

namespace {

// A short write counts as failure too. WriteOnly truncates a file already there, and the QFile's
// destructor flushes and closes it, so the bytes are on disk once this returns.
bool WriteFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that can't be opened gives the same empty array as an empty file. For Save7_Cut.fos such
// a failure would show up later, where its size is expected to be 20000.
QByteArray FileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Uses the default locale, group separators included, because the results are compared with cell
// texts as displayed: 20000 becomes "20,000" in an English locale.
QString Number(uint64_t n)
{
    return QLocale().toString(static_cast<qulonglong>(n));
}

} // namespace

class TestSurvey : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyFileOfTheFolderHasItsRow();
    void foundLoadOrderCountsTheMissingPlugins();
    void headerClickSortsByValueWithEmptyCellsLast();
    void aRowOpensItsSaveAndAnUnreadableOneDoesNot();
    void unsavedChangesAreAskedAboutFirst();
    void breakLeavesTheSurveyAsItWas();
    void nothingToShowShowsNoTable();

private:
    // Right-clicks the window and clicks "Survey folder…", the folder dialog answered with
    // `folder` (cancelled when empty) and `whileReading` run at the first progress report.
    bool surveyFromMenu(const QString &folder, const std::function<void()> &whileReading = {});
    // Null as long as no survey window exists. table() and everything built on it dereference the
    // result, so they may only be called once a survey has been shown.
    TSurveyWindow *surveyWindow();
    QTableView *table() { return surveyWindow()->findChild<QTableView *>("tvSurvey"); }
    // The row is a position in the table as it is sorted now, not a fixed number for a save. Look
    // it up again with rowOf after each sort.
    QString cell(int row, int column)
    {
        return table()->model()->index(row, column).data().toString();
    }
    QStringList column(int column);
    int rowOf(const QString &fileName);
    void clickHeader(int column);
    void doubleClickRow(int row);
    QString expectedFile(const QString &name) { return m_saves.filePath(name); }

    QTemporaryDir m_dir;
    QDir m_saves;
    TFakeGameSearch m_search;
    // Both models are loaded back from their files after saving, so they hold what a reader of the
    // file gets and can serve as the expected values.
    TFOSFile m_small; // Save2_Nora.fos
    TFOSFile m_large; // Save10_Nora.fos
    TTestWindow *w = nullptr;
};

void TestSurvey::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath("saves/sub.fos"));
    m_saves = QDir(m_dir.filePath("saves"));
    // Save10 after Save2 although its name sorts first byte by byte.
    const auto write = [this](TFOSFile &model, const QString &name, uint32_t forms, uint32_t seed) {
        model = MakeSampleSave({.Forms = forms, .Seed = seed, .FormVersion = 68});
        const std::string path = QFile::encodeName(m_saves.filePath(name)).toStdString();
        return SaveFOSFile(model, path) == 0 && LoadFOSFile(model, path) == 0;
    };
    QVERIFY(write(m_small, "Save2_Nora.fos", 300, 3));
    QVERIFY(write(m_large, "Save10_Nora.fos", 900, 4));
    QVERIFY(WriteFile(m_saves.filePath("Save7_Cut.fos"),
                      FileBytes(m_saves.filePath("Save10_Nora.fos")).left(20000)));
    QVERIFY(WriteFile(m_saves.filePath("notes.fos"), "notes\n"));
    QVERIFY(WriteFile(m_saves.filePath("readme.txt"), "not a save\n"));
    // The tests' own places, where no game has written a load order, unless a test puts one.
    QVERIFY(QDir(m_dir.path()).mkpath("nohome"));
    m_search.pointAt(m_dir.filePath("nohome"));
}

void TestSurvey::init()
{
    w = new TTestWindow;
    w->resize(1100, 700);
    w->show();
    // The tests click through the window system, so the window has to be on screen before the
    // first of them.
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestSurvey::cleanup()
{
    delete w;
    w = nullptr;
    SetWorkerThreads(0);
    m_search.pointAt(m_dir.filePath("nohome"));
}

// Queues a callback, then right-clicks, which blocks in the menu's event loop. The callback clicks
// the menu item there, the folder question is answered by the handler set here, and the survey
// runs before the right-click returns. The result only tells that the item was found and the
// folder asked for exactly once. It is true for a cancelled dialog too, so callers check for the
// table themselves.
bool TestSurvey::surveyFromMenu(const QString &folder, const std::function<void()> &whileReading)
{
    QStringList titles;
    // The handler refers to local variables of this function, so it has to be taken away again
    // before returning.
    w->testDialogs().folder = [&](QWidget *, const QString &title) {
        titles << title;
        // The next events are let in by the reading's first progress report.
        if (whileReading)
            QTimer::singleShot(0, w, whileReading);
        return folder;
    };
    // Stays false when no menu opened or the item is missing from it, which makes the whole
    // function return false.
    bool found = false;
    // The menu runs its own event loop: the test acts from inside it.
    QTimer::singleShot(0, w, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        if (auto *item = menu->findChild<QAction *>("miSurvey")) {
            found = true;
            // actionGeometry is in the menu's own coordinates, which is what a click sent to the
            // menu expects.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        }
        // Closes whatever popup is still open, also when the item was not found. A menu left open
        // would keep its event loop running, and the right-click below would never return.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    // The label only supplies a point to click. The event goes to the window's handle, hence the
    // mapping to the window's coordinates.
    auto *status = w->findChild<QLabel *>("pnStatus");
    // Through the window system, so that the window makes the context menu event itself.
    QTest::mouseClick(w->windowHandle(), Qt::RightButton, {},
                      status->mapTo(w, status->rect().center()));
    w->testDialogs().folder = nullptr;
    // Comparing the whole list catches a wrong title as well as a dialog shown twice or not at
    // all.
    return found && titles == QStringList{"Select the folder of saves:"};
}

// Searches the top-level widgets anew at each call, since the window may not exist yet. A hidden
// survey window is found too, so visibility has to be checked separately.
TSurveyWindow *TestSurvey::surveyWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *survey = qobject_cast<TSurveyWindow *>(top);
            survey && survey->objectName() == "dlgSurvey")
            return survey;
    return nullptr;
}

QStringList TestSurvey::column(int c)
{
    QStringList texts;
    for (int r = 0; r < table()->model()->rowCount(); ++r)
        texts << cell(r, c);
    return texts;
}

// Gives -1 when the file has no row.
int TestSurvey::rowOf(const QString &fileName)
{
    return column(scFile).indexOf(fileName);
}

// Scrolling comes first because a section outside the viewport can't be clicked. The click goes to
// the middle of the section, away from the borders that resize columns: a section at 300 that is
// 120 wide is clicked at 360.
void TestSurvey::clickHeader(int c)
{
    QTableView *view = table();
    view->scrollTo(view->model()->index(0, c));
    QHeaderView *header = view->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                             header->height() / 2));
}

// visualRect is in viewport coordinates and changes with scrolling, so it is asked for only after
// scrollTo. The single click before the double click makes the row current and selected.
void TestSurvey::doubleClickRow(int row)
{
    QTableView *view = table();
    const QModelIndex index = view->model()->index(row, scFile);
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

void TestSurvey::everyFileOfTheFolderHasItsRow()
{
    // No save open: the survey is there all the same.
    QVERIFY(!HoldsSave(w->fosFile()));
    QVERIFY(surveyFromMenu(m_saves.path()));
    TSurveyWindow *survey = surveyWindow();
    QVERIFY(survey);
    QVERIFY(survey->isVisible());
    QVERIFY(!w->isBusy());
    QVERIFY(w->messages.isEmpty());
    // The progress display gone, without a status line where no save is.
    QVERIFY(!w->findChild<QWidget *>("pbProgress"));
    QVERIFY(w->findChild<QLabel *>("pnStatus")->isHidden());

    QAbstractItemModel *model = table()->model();
    QStringList captions;
    for (int c = 0; c < model->columnCount(); ++c)
        captions << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(captions,
             QStringList({"File", "Character", "Level", "Location", "Game date", "File size",
                          "Change forms", "Created forms", "Script instances", "Plugins",
                          "Missing plugins", "Largest plugin", "Largest plugin bytes", "Error"}));
    // Neither the subfolder nor the text file; names in the order a player numbers them.
    QCOMPARE(column(scFile),
             QStringList({"notes.fos", "Save2_Nora.fos", "Save7_Cut.fos", "Save10_Nora.fos"}));

    const auto text = [](const wstring &s) {
        return QString::fromStdString(AnsiToUtf8(std::string(s.Data())));
    };
    struct TGood
    {
        const char *file;
        const TFOSFile &model;
    };
    for (const TGood &good :
         {TGood{"Save2_Nora.fos", m_small}, TGood{"Save10_Nora.fos", m_large}}) {
        const int r = rowOf(good.file);
        const TFOSFile &f = good.model;
        QCOMPARE(cell(r, scCharacter), text(f.Header.PlayerName));
        QCOMPARE(cell(r, scLevel), Number(f.Header.PlayerLevel));
        QCOMPARE(cell(r, scLocation), text(f.Header.PlayerLocation));
        QCOMPARE(cell(r, scGameDate), text(f.Header.GameDate));
        QCOMPARE(cell(r, scFileSize), Number(QFileInfo(m_saves.filePath(good.file)).size()));
        QCOMPARE(cell(r, scChangeForms), Number(f.ChangeForms.size()));
        QCOMPARE(cell(r, scPlugins),
                 Number(f.PluginInfo.Plugins.size() + f.PluginInfo.LightPlugins.size()));
        QVERIFY(!cell(r, scScriptInstances).isEmpty());
        QVERIFY(!cell(r, scLargestPlugin).isEmpty());
        QVERIFY(!cell(r, scLargestPluginBytes).isEmpty());
        // No load order here: nothing to judge the plugins by.
        QCOMPARE(cell(r, scMissingPlugins), QString());
        QCOMPARE(cell(r, scError), QString());
        QVERIFY(!model->index(r, scError).data(Qt::ForegroundRole).isValid());
    }
    QCOMPARE(cell(rowOf("Save2_Nora.fos"), scChangeForms), Number(300));

    // The unreadable files have their rows, marked, with the reason and no made-up numbers.
    struct TBad
    {
        const char *file;
        const char *reason;
        qint64 size;
    };
    for (const TBad &bad : {TBad{"Save7_Cut.fos", "cut short", 20000},
                            TBad{"notes.fos", "not a Fallout 4 save", 6}}) {
        const int r = rowOf(bad.file);
        QVERIFY2(cell(r, scError).contains(bad.reason), qPrintable(cell(r, scError)));
        QVERIFY2(cell(r, scError).startsWith("The file "), qPrintable(cell(r, scError)));
        // The whole path, in the system's own separators only.
        const QString tip = model->index(r, scError).data(Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(QDir::toNativeSeparators(m_saves.filePath(bad.file))),
                 qPrintable(tip));
        QCOMPARE(cell(r, scFileSize), Number(bad.size));
        for (int c : {scCharacter, scLevel, scChangeForms, scPlugins, scScriptInstances})
            QCOMPARE(cell(r, c), QString());
        QCOMPARE(model->index(r, scError).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(0xC0, 0x1C, 0x1C));
    }

    const QString line = survey->findChild<QLabel *>("lbSurveyFolder")->text();
    QVERIFY2(line.contains(QDir::toNativeSeparators(m_saves.path())), qPrintable(line));
    // Only the files that read are counted as saves.
    QVERIFY2(line.endsWith(": 2 saves; 2 .fos files could not be read"), qPrintable(line));
    const QString loadOrder = survey->findChild<QLabel *>("lbSurveyLoadOrder")->text();
    QVERIFY2(loadOrder.startsWith("Load order: none found"), qPrintable(loadOrder));
    QVERIFY2(loadOrder.contains("No plugins.txt found"), qPrintable(loadOrder));
}

void TestSurvey::foundLoadOrderCountsTheMissingPlugins()
{
    // A load order where the game keeps it, without the game's folder, with every plugin of
    // the samples active except one.
    const TFakeGamePlaces game = m_search.pointAt(m_dir.filePath("home"));
    QVERIFY(QDir().mkpath(game.Local));
    QByteArray plugins;
    bool switchedOff = false;
    for (const auto *list : {&m_small.PluginInfo.Plugins, &m_small.PluginInfo.LightPlugins})
        for (const auto &plugin : *list) {
            const QByteArray name =
                QByteArray(plugin.Data().data(), qsizetype(plugin.Data().size()));
            switchedOff = switchedOff || name == "Quillmark Test.esp";
            plugins += (name == "Quillmark Test.esp" ? "" : "*") + name + "\r\n";
        }
    QVERIFY(switchedOff);
    QVERIFY(WriteFile(game.pluginsTxt(), plugins));

    QVERIFY(surveyFromMenu(m_saves.path()));
    const QString loadOrder = surveyWindow()->findChild<QLabel *>("lbSurveyLoadOrder")->text();
    QCOMPARE(loadOrder, "Load order: " + QDir::toNativeSeparators(game.pluginsTxt()) +
                            "    Data folder: not found, every plugin counts as there");
    QCOMPARE(cell(rowOf("Save2_Nora.fos"), scMissingPlugins), QString("1"));
    QCOMPARE(cell(rowOf("Save10_Nora.fos"), scMissingPlugins), QString("1"));
    QCOMPARE(cell(rowOf("notes.fos"), scMissingPlugins), QString());
}

void TestSurvey::headerClickSortsByValueWithEmptyCellsLast()
{
    QVERIFY(surveyFromMenu(m_saves.path()));
    const QHeaderView *header = table()->horizontalHeader();
    const QString small = Number(QFileInfo(m_saves.filePath("Save2_Nora.fos")).size());
    const QString large = Number(QFileInfo(m_saves.filePath("Save10_Nora.fos")).size());
    // By text, "6" would come before "20,000" and "1,125,169" between them.
    struct TClick
    {
        int column;
        bool ascending;
        QStringList files;
        QStringList cells;
    };
    const TClick clicks[] = {
        {scFileSize,
         false,
         {"Save10_Nora.fos", "Save2_Nora.fos", "Save7_Cut.fos", "notes.fos"},
         {large, small, Number(20000), "6"}},
        {scFileSize,
         true,
         {"notes.fos", "Save7_Cut.fos", "Save2_Nora.fos", "Save10_Nora.fos"},
         {"6", Number(20000), small, large}},
        // Unreadable files have no count: last whichever way, in the order they stood.
        {scChangeForms,
         false,
         {"Save10_Nora.fos", "Save2_Nora.fos", "notes.fos", "Save7_Cut.fos"},
         {Number(900), Number(300), "", ""}},
        {scChangeForms,
         true,
         {"Save2_Nora.fos", "Save10_Nora.fos", "notes.fos", "Save7_Cut.fos"},
         {Number(300), Number(900), "", ""}},
        {scFile,
         true,
         {"notes.fos", "Save2_Nora.fos", "Save7_Cut.fos", "Save10_Nora.fos"},
         {"notes.fos", "Save2_Nora.fos", "Save7_Cut.fos", "Save10_Nora.fos"}},
        {scFile,
         false,
         {"Save10_Nora.fos", "Save7_Cut.fos", "Save2_Nora.fos", "notes.fos"},
         {"Save10_Nora.fos", "Save7_Cut.fos", "Save2_Nora.fos", "notes.fos"}},
        // Texts empty for the unreadable files: last as well.
        {scError,
         true,
         {"Save7_Cut.fos", "notes.fos", "Save10_Nora.fos", "Save2_Nora.fos"},
         {cell(rowOf("Save7_Cut.fos"), scError), cell(rowOf("notes.fos"), scError), "", ""}},
        {scError,
         false,
         {"notes.fos", "Save7_Cut.fos", "Save10_Nora.fos", "Save2_Nora.fos"},
         {cell(rowOf("notes.fos"), scError), cell(rowOf("Save7_Cut.fos"), scError), "", ""}},
    };
    for (const TClick &click : clicks) {
        clickHeader(click.column);
        const QByteArray what =
            QByteArray::number(click.column) + (click.ascending ? " up" : " down");
        QVERIFY2(column(scFile) == click.files, what.constData());
        QVERIFY2(column(click.column) == click.cells, what.constData());
        QCOMPARE(header->sortIndicatorSection(), click.column);
        // The lists' arrow points up for ascending, whichever order the platform's style
        // draws up (the forms page's test looks at the arrow's pixels).
        QCOMPARE(SortArrowAscending(header), click.ascending);
    }

    // The selected row stays the same save through a sort.
    doubleClickRow(rowOf("Save7_Cut.fos"));
    clickHeader(scFileSize);
    const QModelIndex current = table()->currentIndex();
    QCOMPARE(cell(current.row(), scFile), QString("Save7_Cut.fos"));
    QVERIFY(table()->selectionModel()->isRowSelected(current.row()));
}

void TestSurvey::aRowOpensItsSaveAndAnUnreadableOneDoesNot()
{
    QVERIFY(surveyFromMenu(m_saves.path()));
    doubleClickRow(rowOf("Save10_Nora.fos"));
    // Comparing as QFileInfo asks whether it is the same file, so another spelling of its path
    // passes too.
    QCOMPARE(QFileInfo(w->currentFileName()), QFileInfo(expectedFile("Save10_Nora.fos")));
    QCOMPARE(w->fosFile().ChangeForms.size(), size_t(900));
    QVERIFY(w->findChild<QTreeView *>("vtStructure")->isVisible());

    // Enter on the current row.
    table()->setCurrentIndex(table()->model()->index(rowOf("Save2_Nora.fos"), scLevel));
    // The current cell is in the Level column, so the key has to open the row's save from outside
    // the File column too.
    QTest::keyClick(table(), Qt::Key_Return);
    QCOMPARE(QFileInfo(w->currentFileName()), QFileInfo(expectedFile("Save2_Nora.fos")));
    QCOMPARE(w->fosFile().ChangeForms.size(), size_t(300));

    // An unreadable file's row: the error sound, and the open save stays.
    QCOMPARE(w->sounds, 0);
    doubleClickRow(rowOf("Save7_Cut.fos"));
    table()->setCurrentIndex(table()->model()->index(rowOf("notes.fos"), scFile));
    // The keypad's Enter is a different key from Return and has to be handled as well.
    QTest::keyClick(table(), Qt::Key_Enter, Qt::KeypadModifier);
    // One sound for the double click and one for the key. The check for 0 above shows that opening
    // the two good saves made none.
    QCOMPARE(w->sounds, 2);
    QCOMPARE(QFileInfo(w->currentFileName()), QFileInfo(expectedFile("Save2_Nora.fos")));
    QCOMPARE(w->fosFile().ChangeForms.size(), size_t(300));
    QVERIFY(w->messages.isEmpty());
    QVERIFY(w->testDialogs().saveChangesQuestions.isEmpty());
}

void TestSurvey::unsavedChangesAreAskedAboutFirst()
{
    w->OpenFile(expectedFile("Save2_Nora.fos"));
    QCOMPARE(w->currentFileName(), expectedFile("Save2_Nora.fos"));
    // One of the three visited worldspaces deleted.
    auto *tree = w->findChild<QTreeView *>("vtStructure");
    tree->setCurrentIndex(w->structureModel()->indexOf(TNodePath::of({16, 0})));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Delete);
    // Two left of three shows that the deletion took place. Without a real change there would be
    // nothing to ask about below.
    QCOMPARE(w->fosFile().VisitedWorldspaces.size(), size_t(2));
    QVERIFY(w->isWindowModified());

    // The survey itself leaves the open save alone.
    QVERIFY(surveyFromMenu(m_saves.path()));
    QVERIFY(w->testDialogs().saveChangesQuestions.isEmpty());
    // The reading's progress display has given way to the status line again, which is shown here
    // because a save is open.
    QVERIFY(w->findChild<QLabel *>("pnStatus")->isVisible());
    QCOMPARE(w->fosFile().VisitedWorldspaces.size(), size_t(2));

    w->testDialogs().saveChangesAnswers = {QMessageBox::Cancel};
    doubleClickRow(rowOf("Save10_Nora.fos"));
    // The question names the open save with the changes, not the one that was double-clicked.
    QCOMPARE(w->testDialogs().saveChangesQuestions, QStringList{"Save2_Nora.fos"});
    QCOMPARE(w->currentFileName(), expectedFile("Save2_Nora.fos"));
    QCOMPARE(w->fosFile().VisitedWorldspaces.size(), size_t(2));
    QVERIFY(w->isWindowModified());

    w->testDialogs().saveChangesAnswers = {QMessageBox::Discard};
    doubleClickRow(rowOf("Save10_Nora.fos"));
    // The list keeps the cancelled question, so 2 means that this double click asked exactly once
    // more.
    QCOMPARE(w->testDialogs().saveChangesQuestions.size(), 2);
    QCOMPARE(QFileInfo(w->currentFileName()), QFileInfo(expectedFile("Save10_Nora.fos")));
    QCOMPARE(w->fosFile().ChangeForms.size(), size_t(900));
    QVERIFY(!w->isWindowModified());
}

void TestSurvey::breakLeavesTheSurveyAsItWas()
{
    // One thread, so that the break is seen at the report after the first save, before the
    // rest are read.
    SetWorkerThreads(1);
    bool breakShown = false;
    const auto pressBreak = [&] {
        auto *button = w->findChild<TGlassButton *>("x");
        breakShown = button && button->isVisible() && w->isBusy();
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
    };
    QVERIFY(surveyFromMenu(m_saves.path(), pressBreak));
    QVERIFY(breakShown);
    QVERIFY(!surveyWindow() || surveyWindow()->isHidden());
    QVERIFY(!w->isBusy());
    QVERIFY(w->messages.isEmpty());

    QVERIFY(surveyFromMenu(m_saves.path()));
    QCOMPARE(table()->model()->rowCount(), 4);

    // Another folder, broken off: the survey shown stays whole.
    const QString other = m_dir.filePath("other");
    QVERIFY(QDir().mkpath(other));
    for (const char *name : {"a.fos", "b.fos"})
        QVERIFY(QFile::copy(expectedFile("Save2_Nora.fos"), other + "/" + name));
    breakShown = false;
    QVERIFY(surveyFromMenu(other, pressBreak));
    QVERIFY(breakShown);
    QVERIFY(surveyWindow()->isVisible());
    QCOMPARE(column(scFile),
             QStringList({"notes.fos", "Save2_Nora.fos", "Save7_Cut.fos", "Save10_Nora.fos"}));
    QVERIFY(surveyWindow()->findChild<QLabel *>("lbSurveyFolder")->text().contains(": 2 saves; "));

    // Not broken off, the other folder replaces it in the same window.
    TSurveyWindow *first = surveyWindow();
    QVERIFY(surveyFromMenu(other));
    QCOMPARE(surveyWindow(), first);
    QCOMPARE(column(scFile), QStringList({"a.fos", "b.fos"}));
    QVERIFY(surveyWindow()
                ->findChild<QLabel *>("lbSurveyFolder")
                ->text()
                .contains("2 saves, every one read"));
}

void TestSurvey::nothingToShowShowsNoTable()
{
    // The folder dialog cancelled.
    QVERIFY(surveyFromMenu(QString()));
    QVERIFY(!surveyWindow());
    QVERIFY(w->messages.isEmpty());

    // A folder without saves: told, and no table.
    const QString empty = m_dir.filePath("empty");
    QVERIFY(QDir().mkpath(empty));
    QVERIFY(surveyFromMenu(empty));
    QVERIFY(!surveyWindow());
    // The cancelled dialog above left no message, so this one comes from the empty folder.
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(w->messages.front().icon, QMessageBox::Information);
    QVERIFY2(w->messages.front().text.contains("holds no saves"),
             qPrintable(w->messages.front().text));
    QVERIFY(w->messages.front().text.contains(QDir::toNativeSeparators(empty)));
}

// Creates the application object and runs the test slots in the order they are declared. The moc
// file has to be included after the class because a Q_OBJECT class in a .cpp file has no header to
// generate it from.
QTEST_MAIN(TestSurvey)
#include "tst_survey.moc"
