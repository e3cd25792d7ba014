// What fills a save and what two saves differ in, as the user reaches them: the Report button
// and its page, the Forms list it filters, the removal of a plugin's change forms, and the
// comparison with a second save.

#include "app/tfmain.h"
#include "testwindow.h"

#include "browser/structuremodel.h"
#include "controls/styled/tglassbutton.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/save/payloads.h"
#include "model/save/refid.h"
#include "model/insights/sizereport.h"
#include "model/text/vocabulary.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace quillmark;

// Drives a real application window with simulated clicks and keys, and checks what it shows
// against the model functions run directly on the same save. One sample save is written and read
// back at the start, and its loaded form stays in m_model as the reference. Each test gets a fresh
// window, opens the sample in it and works through the Report, the Forms list or the comparison
// page. The helpers find widgets by object name, and queued answers on the window stand in for the
// file and yes/no dialogs, so answers must be set before the click that asks.
class TestInsights : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reportButtonShowsWhatFillsTheSave();
    void reportTablesSortByTheClickedColumn();
    void doubleClickOpensTheFormsListFiltered();
    void pluginFormsAreRemovedAfterConfirmation();
    void compareListsTheDifferencesAndSelectsTheirNodes();
    void compareRefusesWhatIsNotASave();
    void theEditedNodeIsWrittenBackFirst();

private:
    // Answers the file dialog with `path` and clicks Open. A failed check inside this helper
    // returns from the helper alone, so the calling test runs on with the failure recorded.
    void open(const QString &path);
    QWidget *shownPage() { return w->findChild<QStackedWidget *>("pcEditors")->currentWidget(); }
    QTableView *table(const char *name) { return w->findChild<QTableView *>(name); }
    // Tabs are numbered from 0 in the tab bar: the tests use 1 for the types and 2 for the
    // plugins.
    void showTab(int tab);
    // Right-clicks the window and clicks the context menu's item named `action`; false when the
    // menu has no such item.
    bool fromContextMenu(const char *action);
    // Returns the new file's path, or an empty string when the save could not be written, so
    // callers can check the result before using it.
    QString writeOther(const QString &name, const std::function<void(TFOSFile &)> &edit,
                       TSaveMode mode);
    // The row of `view` whose first cell reads `name`, or -1.
    static int rowNamed(QTableView *view, const QString &name);
    // Texts come in the order of the view's own model, so after a header click they follow the
    // sorted order.
    static QStringList columnTexts(QTableView *view, int column);
    static void clickCell(QTableView *view, int row, int column, bool twice = false);

    // Holds the sample and the files the tests write, and is deleted with its contents when the
    // test object goes.
    QTemporaryDir m_dir;
    QString m_sample;
    TFOSFile m_model; // what the sample holds
    TTestWindow *w = nullptr;
};

void TestInsights::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The fixed seed and the count of 2000 are relied on below: tests compare with 2000 directly
    // and expect DLCRobot.esm to own more than ten forms.
    m_model = MakeSampleSave({.Forms = 2000, .Seed = 14, .FormVersion = 68});
    m_sample = m_dir.filePath("sample.fos");
    QCOMPARE(SaveFOSFile(m_model, QFile::encodeName(m_sample).toStdString()), 0);
    // The model as loaded, so that derived fields are what the window sees.
    QCOMPARE(LoadFOSFile(m_model, QFile::encodeName(m_sample).toStdString()), 0);
}

void TestInsights::init()
{
    // A new window per test starts with no recorded messages, questions or deletes, which is what
    // lets the tests expect exact counts such as one message.
    w = new TTestWindow;
    w->resize(1100, 700);
    w->show();
    // Positions are taken from laid-out widgets and one click goes through the native window, so
    // the window has to be on screen before a test begins.
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestInsights::cleanup()
{
    // QtTest calls this after a failed test too, so one test's window and its open save do not
    // reach the next.
    delete w;
    w = nullptr;
}

void TestInsights::open(const QString &path)
{
    w->openAnswers = {path};
    QTest::mouseClick(w->findChild<TGlassButton *>("Open"), Qt::LeftButton);
    QVERIFY(HoldsSave(w->fosFile()));
}

void TestInsights::showTab(int tab)
{
    auto *tabs = w->findChild<QTabWidget *>("pcReport");
    QTabBar *bar = tabs->tabBar();
    // Clicks the tab itself instead of setting the index, so the change of page takes the same
    // route as a user's.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    QCOMPARE(tabs->currentIndex(), tab);
}

int TestInsights::rowNamed(QTableView *view, const QString &name)
{
    // The match is exact and case-sensitive, and the first one wins. A row number found here is
    // good until the next sort or change of the table, so the tests look rows up again by name.
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, 0).data().toString() == name)
            return r;
    return -1;
}

QStringList TestInsights::columnTexts(QTableView *view, int column)
{
    QStringList texts;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        texts << view->model()->index(r, column).data().toString();
    return texts;
}

void TestInsights::clickCell(QTableView *view, int row, int column, bool twice)
{
    const QModelIndex index = view->model()->index(row, column);
    // visualRect gives viewport coordinates, so a row further down has to be scrolled into view
    // first or the click would fall outside the viewport. The row must exist: a -1 from rowNamed
    // gives no valid index to aim at.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Queues a callback, then opens the menu with a right-click; the callback runs while the menu is
// up and clicks the item. True means the item was there and was clicked, not that its command
// succeeded, so callers check the outcome themselves.
bool TestInsights::fromContextMenu(const char *action)
{
    bool found = false;
    // The menu runs its own event loop: the test acts from inside it.
    QTimer::singleShot(0, w, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Items are found by object name, not by caption. An absent item leaves `found` false,
        // which is how the tests check that a command is not offered.
        if (auto *item = menu->findChild<QAction *>(action)) {
            found = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        }
        // Whatever popup is still up is closed, item found or not; a menu left open would keep its
        // event loop running and the right-click below would not return.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    auto *status = w->findChild<QLabel *>("pnStatus");
    // Through the window system, so that the window makes the context menu event itself.
    QTest::mouseClick(w->windowHandle(), Qt::RightButton, {},
                      status->mapTo(w, status->rect().center()));
    return found;
}

QString TestInsights::writeOther(const QString &name, const std::function<void(TFOSFile &)> &edit,
                                 TSaveMode mode)
{
    // Works on a copy, so m_model stays equal to the sample whatever `edit` changes.
    TFOSFile f = m_model;
    edit(f);
    const QString path = m_dir.filePath(name);
    if (SaveFOSFileInMode(f, QFile::encodeName(path).toStdString(), mode) != 0)
        return {};
    return path;
}

void TestInsights::reportButtonShowsWhatFillsTheSave()
{
    auto *report = w->findChild<TGlassButton *>("btnReport");
    QVERIFY(report);
    // The button is hidden as long as no save is open.
    QVERIFY(report->isHidden());
    open(m_sample);
    QVERIFY(report->isVisible());
    // Beside "Player NPC", in the top bar.
    auto *npc = w->findChild<TGlassButton *>("Player NPC");
    QCOMPARE(report->y(), npc->y());
    // x + width - 1 is the left button's last pixel column, so the buttons may touch but not
    // overlap: with x 100 and width 80 that column is 179, and 180 is the first position that
    // passes.
    QVERIFY(report->x() > npc->x() + npc->width() - 1);

    QTest::mouseClick(report, Qt::LeftButton);
    QCOMPARE(shownPage()->objectName(), QString("tsReport"));
    QVERIFY(shownPage()->isVisible());
    // The Report belongs to no node of the tree, so showing it clears the selection there.
    QVERIFY(!w->findChild<QTreeView *>("vtStructure")->selectionModel()->hasSelection());

    const std::vector<TSizeRow> sections = SectionSizes(m_model);
    uint64_t total = 0;
    for (const TSizeRow &r : sections)
        total += r.Stored;
    // The stored sizes of the sections add up to the file's length exactly, so a byte counted
    // twice or left out fails here.
    QCOMPARE(total, static_cast<uint64_t>(QFileInfo(m_sample).size()));
    const QString line = w->findChild<QLabel *>("lbReportTotal")->text();
    // The page writes numbers with the locale's digit grouping, so the expected text is made by
    // the same QLocale: 2000 may read "2,000".
    QVERIFY2(line.contains(QLocale().toString(static_cast<qulonglong>(total))), qPrintable(line));
    QVERIFY2(line.contains(QLocale().toString(2000)), qPrintable(line));

    QTableView *bySection = table("lvReportSections");
    QCOMPARE(bySection->model()->rowCount(), static_cast<int>(sections.size()));
    QCOMPARE(bySection->model()->index(0, 0).data().toString(), QString("Header"));
    // This row number also indexes `sections` below, which works because the table has not been
    // sorted and still stands in the vector's order.
    const int forms = rowNamed(bySection, "Change forms");
    QCOMPARE(bySection->model()->index(forms, 1).data().toString(),
             QLocale().toString(static_cast<qulonglong>(sections[size_t(forms)].Stored)));

    // The type tab: one row per type, largest first, counting every form.
    showTab(1);
    QTableView *byType = table("lvReportTypes");
    QVERIFY(byType->isVisible());
    const std::vector<TSizeRow> types = ChangeFormSizes(m_model, TSizeGroup::Type);
    QCOMPARE(byType->model()->rowCount(), static_cast<int>(types.size()));
    QCOMPARE(byType->model()->index(0, 0).data().toString(), QString::fromStdString(types[0].Name));
    int counted = 0;
    // Cells hold grouped text, so they are read back through the locale; a plain toInt would give
    // 0 for "1,024".
    for (const QString &n : columnTexts(byType, 1))
        counted += QLocale().toInt(n);
    QCOMPARE(counted, 2000);

    // Opening another save leaves nothing of this one on the page.
    open(m_sample);
    QVERIFY(shownPage()->objectName() != QString("tsReport"));
    // The view is the same object as before, now with an empty model, so no row of the earlier
    // save can be double-clicked.
    QCOMPARE(byType->model()->rowCount(), 0);
}

void TestInsights::reportTablesSortByTheClickedColumn()
{
    open(m_sample);
    QTest::mouseClick(w->findChild<TGlassButton *>("btnReport"), Qt::LeftButton);
    showTab(2);
    QTableView *byPlugin = table("lvReportPlugins");
    QHeaderView *header = byPlugin->horizontalHeader();
    // Clicks the middle of the section, away from its edges, where a press would start a resize
    // instead of a sort.
    const auto clickHeader = [&](int c) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                                 header->height() / 2));
    };
    const auto numbers = [&](int c) {
        QList<qulonglong> values;
        for (const QString &t : columnTexts(byPlugin, c))
            values << QLocale().toULongLong(t);
        return values;
    };
    // Takes the list by value and returns the expected order. Only values are compared, so rows
    // with equal numbers may stand in either order.
    const auto sorted = [](QList<qulonglong> v, bool ascending) {
        std::sort(v.begin(), v.end());
        if (!ascending)
            std::reverse(v.begin(), v.end());
        return v;
    };
    QVERIFY(numbers(2).size() > 5);
    QCOMPARE(numbers(2), sorted(numbers(2), false)); // stored bytes, largest first
    // The selected row is the same plugin's through every sort below.
    clickCell(byPlugin, rowNamed(byPlugin, "DLCRobot.esm"), 1);
    // Gives the selected row's first cell, or an empty string unless exactly one row is selected.
    // Comparing the name instead of the row number shows that the selection moved with its plugin.
    const auto selectedName = [&] {
        const QModelIndexList rows = byPlugin->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().data().toString() : QString();
    };
    clickHeader(1); // change forms: largest first
    QCOMPARE(numbers(1), sorted(numbers(1), false));
    // Without this a click that sorted nothing could pass, because the table would already be in
    // the order asked for.
    QVERIFY(numbers(2) != sorted(numbers(2), false)); // the sample's counts and sizes disagree
    QCOMPARE(selectedName(), QString("DLCRobot.esm"));
    // A second click on the same header turns the order round.
    clickHeader(1);
    QCOMPARE(numbers(1), sorted(numbers(1), true));
    QCOMPARE(selectedName(), QString("DLCRobot.esm"));
    clickHeader(0); // names from A, in any case
    QCOMPARE(selectedName(), QString("DLCRobot.esm"));
    QStringList names = columnTexts(byPlugin, 0);
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QCOMPARE(names, expected);
}

void TestInsights::doubleClickOpensTheFormsListFiltered()
{
    open(m_sample);
    QTest::mouseClick(w->findChild<TGlassButton *>("btnReport"), Qt::LeftButton);
    showTab(1);
    QTableView *byType = table("lvReportTypes");
    const QString type = byType->model()->index(1, 0).data().toString();
    // The count is read from the Report's own row, so the check below ties the two pages together:
    // a type shown with 37 forms must give a list of 37 rows.
    const int count = QLocale().toInt(byType->model()->index(1, 1).data().toString());
    clickCell(byType, 1, 0, true);

    QCOMPARE(shownPage()->objectName(), QString("tsForms"));
    QCOMPARE(w->findChild<QLineEdit *>("edFormsFilter")->text(), type);
    QTableView *forms = w->findChild<QTableView *>("lvForms");
    QCOMPARE(forms->model()->rowCount(), count);
    // The Report's type text may be longer than the one in the list's column 5, so the cell need
    // only be its beginning.
    for (const QString &name : columnTexts(forms, 5))
        QVERIFY(type.startsWith(name));
    // The tree shows where the list comes from.
    const QModelIndex selected = w->findChild<QTreeView *>("vtStructure")->currentIndex();
    QCOMPARE(w->structureModel()->pathOf(selected), TNodePath::of({secChangeForms}));

    // A plugin row lists that plugin's forms, found through the Form ID array as well.
    QTest::mouseClick(w->findChild<TGlassButton *>("btnReport"), Qt::LeftButton);
    showTab(2);
    QTableView *byPlugin = table("lvReportPlugins");
    const int robot = rowNamed(byPlugin, "DLCRobot.esm");
    QVERIFY(robot >= 0);
    clickCell(byPlugin, robot, 0, true);
    QCOMPARE(w->findChild<QLineEdit *>("edFormsFilter")->text(), QString("DLCRobot.esm"));
    QCOMPARE(static_cast<size_t>(forms->model()->rowCount()),
             FormsOfPlugin(m_model, "DLCRobot.esm").size());
}

void TestInsights::pluginFormsAreRemovedAfterConfirmation()
{
    open(m_sample);
    QTest::mouseClick(w->findChild<TGlassButton *>("btnReport"), Qt::LeftButton);
    showTab(2);
    QTableView *byPlugin = table("lvReportPlugins");
    auto *strip = w->findChild<TGlassButton *>("btnReportStrip");
    QVERIFY(strip->isVisible());
    QVERIFY(!strip->isEnabled());
    // Forms made in the save have no plugin to remove.
    clickCell(byPlugin, rowNamed(byPlugin, "Created in the save"), 0);
    QVERIFY(!strip->isEnabled());

    // The indexes are taken from m_model, which was loaded from the file the window has open, so
    // they name the same forms there.
    const std::vector<int32_t> owned = FormsOfPlugin(m_model, "DLCRobot.esm");
    QVERIFY(owned.size() > 10);
    clickCell(byPlugin, rowNamed(byPlugin, "DLCRobot.esm"), 2);
    QVERIFY(strip->isEnabled());
    // No: nothing happens.
    QTest::mouseClick(strip, Qt::LeftButton);
    // No answer was queued, and the question then counts as answered No.
    QCOMPARE(w->yesNoQuestions.size(), 1);
    QVERIFY2(w->yesNoQuestions[0].startsWith(
                 QString("Confirm|Remove the %1 change forms of DLCRobot.esm").arg(owned.size())),
             qPrintable(w->yesNoQuestions[0]));
    QVERIFY(w->formDeletes.isEmpty());
    QCOMPARE(w->fosFile().ChangeForms.size(), size_t(2000));

    // Yes: the same delete as the Forms list's, of exactly those forms.
    w->yesNoAnswers = {true};
    QTest::mouseClick(strip, Qt::LeftButton);
    QCOMPARE(w->formDeletes.size(), 1);
    // A sorted copy, because the order in which the window deletes is not part of the check.
    std::vector<int32_t> indexes = w->formDeletes[0];
    std::sort(indexes.begin(), indexes.end());
    // The recorded indexes count from 1 and those of FormsOfPlugin from 0, so ChangeForms[7] is
    // recorded as 8. A delete of more forms than these would show in the size checked next.
    for (size_t i = 0; i < owned.size(); ++i)
        QCOMPARE(indexes[i], owned[i] + 1);
    const TFOSFile &f = w->fosFile();
    QCOMPARE(f.ChangeForms.size(), 2000 - owned.size());
    QVERIFY(FormsOfPlugin(f, "DLCRobot.esm").empty());
    // Only change forms go: the save's plugin list keeps its length.
    QCOMPARE(f.PluginInfo.Plugins.size(), m_model.PluginInfo.Plugins.size());
    QCOMPARE(w->structureModel()->rowCount(
                 w->structureModel()->indexOf(TNodePath::of({secChangeForms}))),
             static_cast<int>(f.ChangeForms.size()));
    // The report follows: the plugin's row is gone and the count is down.
    QCOMPARE(shownPage()->objectName(), QString("tsReport"));
    QCOMPARE(rowNamed(byPlugin, "DLCRobot.esm"), -1);
    QVERIFY(w->findChild<QLabel *>("lbReportTotal")
                ->text()
                .contains(QLocale().toString(static_cast<qulonglong>(f.ChangeForms.size()))));
    // The selected row went with the plugin, so there is nothing left for the button to act on.
    QVERIFY(!strip->isEnabled());
}

void TestInsights::compareListsTheDifferencesAndSelectsTheirNodes()
{
    // Another level, the fifth statistic changed and one change form fewer, every other form
    // recompressed.
    std::vector<TMiscStat> stats;
    QCOMPARE(ParseMiscStats(m_model.GlobalDataTable1[0].Data.span(), stats), TParseOutcome::Ok);
    QVERIFY(stats.size() > 5);
    // Copied before any edit, so its Value is that of the open save and its ValueOffset says where
    // the value lies in the entry's data.
    const TMiscStat fifth = stats[4];
    const QString other = writeOther(
        "other.fos",
        [&fifth](TFOSFile &f) {
            ++f.Header.PlayerLevel;
            // Flipping the lowest bit changes the byte whatever it holds (12 becomes 13, 13
            // becomes 12) and leaves the data's length alone, so this is one difference and no
            // more.
            f.GlobalDataTable1[0].Data.edit()[fifth.ValueOffset] ^= 1;
            // Every later form moves down by one: ChangeForms[8] of the sample is ChangeForms[7]
            // here. A comparison by position would report them all, so the single line expected
            // below shows that forms are matched otherwise.
            f.ChangeForms.erase(f.ChangeForms.begin() + 7);
        },
        TSaveMode::MaxCompress);
    QVERIFY(!other.isEmpty());
    open(m_sample);
    QVERIFY(!fromContextMenu("miShowComparison")); // nothing compared yet
    w->openAnswers = {other};
    QVERIFY(fromContextMenu("miCompare"));
    // Waits, running the event loop, because the comparison need not be finished when the menu
    // command returns.
    QTRY_COMPARE(shownPage()->objectName(), QString("tsCompare"));
    QTableView *list = table("lvCompare");
    const QStringList lines = columnTexts(list, 1);
    // Three edits give three lines; the recompression of the other forms adds none.
    QCOMPARE(lines.size(), 3);
    // The open save's value stands left of the arrow and the second save's right: a level of 20
    // here reads "20 -> 21".
    QCOMPARE(lines[0], QString("summary Player level: %1 -> %2")
                           .arg(m_model.Header.PlayerLevel)
                           .arg(m_model.Header.PlayerLevel + 1));
    QVERIFY2(lines[1].startsWith("stat " + QString::fromStdString(WStringToStr(fifth.Name))),
             qPrintable(lines[1]));
    // A is the open save, which still has the form that was erased from the other.
    QVERIFY2(lines[2].startsWith(
                 QString("form only in A: %1 ")
                     .arg(QString::fromStdString(FormIDToStr(m_model.ChangeForms[7].FormID)))),
             qPrintable(lines[2]));
    QCOMPARE(columnTexts(list, 0), QStringList({"Header", "Global data table 1", "Change forms"}));
    QVERIFY(w->findChild<QLabel *>("lbCompare")->text().contains("3 differences"));
    // The open save is untouched by the comparison.
    QCOMPARE(w->fosFile().ChangeForms.size(), size_t(2000));

    // A double-click selects the node the line is about.
    QTreeView *tree = w->findChild<QTreeView *>("vtStructure");
    clickCell(list, 2, 1, true);
    // The path uses the form's index in the open save, counted from 0, where the form still
    // exists.
    QCOMPARE(w->structureModel()->pathOf(tree->currentIndex()), TNodePath::of({secChangeForms, 7}));
    QVERIFY(fromContextMenu("miShowComparison"));
    QCOMPARE(shownPage()->objectName(), QString("tsCompare"));
    // The result is kept while other nodes are visited, so showing it again gives the same lines
    // without a new file being asked for.
    QCOMPARE(columnTexts(list, 1), lines);
    clickCell(list, 0, 1, true);
    // Child 3 of the header is the player's level, which opens on the page for integers.
    QCOMPARE(w->structureModel()->pathOf(tree->currentIndex()), TNodePath::of({secHeader, 3}));
    QCOMPARE(shownPage()->objectName(), QString("tsInteger"));
    // A statistic: its entry's list, on the tab of all statistics, at its row.
    QVERIFY(fromContextMenu("miShowComparison"));
    clickCell(list, 1, 1, true);
    QCOMPARE(shownPage()->objectName(), QString("tsGD01"));
    auto *all = w->findChild<QTreeView *>("lvGD01All");
    QVERIFY(all->isVisible());
    const QModelIndex current = all->currentIndex();
    QVERIFY(current.isValid());
    QCOMPARE(current.siblingAtColumn(2).data().toString(),
             QString::fromStdString(WStringToStr(fifth.Name)));
    // The list shows the open save's value, not the flipped one in the other file.
    QCOMPARE(current.siblingAtColumn(0).data().toString(), QString::number(fifth.Value));

    // The same save written in another mode has no differences.
    const QString same = writeOther(
        "same.fos", [](TFOSFile &) {}, TSaveMode::Uncompressed);
    w->openAnswers = {same};
    QVERIFY(fromContextMenu("miCompare"));
    // The page shown until now is tsGD01, so this wait cannot be met by the earlier comparison
    // still being on screen.
    QTRY_COMPARE(shownPage()->objectName(), QString("tsCompare"));
    QCOMPARE(list->model()->rowCount(), 0);
    QVERIFY(w->findChild<QLabel *>("lbCompare")->text().endsWith("no differences"));

    // Another save opened: the comparison was of the one before.
    open(m_sample);
    QCOMPARE(list->model()->rowCount(), 0);
    QVERIFY(!fromContextMenu("miShowComparison"));
}

void TestInsights::compareRefusesWhatIsNotASave()
{
    const QString junk = m_dir.filePath("junk.fos");
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a save at all");
    // Closed before the comparison so that the bytes are on disk when the window reads them.
    f.close();
    open(m_sample);
    w->openAnswers = {junk};
    QVERIFY(fromContextMenu("miCompare"));
    QTRY_COMPARE(w->messages.size(), 1);
    QCOMPARE(w->messages[0].icon, QMessageBox::Critical);
    // Named as the open command names it, in the system's separators, with the step the load
    // stopped at.
    QCOMPARE(w->messages[0].text, QDir::toNativeSeparators(junk) +
                                      " is not a Fallout 4 save: it does not start with "
                                      "FO4_SAVEGAME.\nRead error in step: 5");
    QVERIFY(shownPage()->objectName() != QString("tsCompare"));
    // A refused file must also end the busy state, or the window would stay locked for further
    // commands.
    QVERIFY(!w->isBusy());
    // Cancelled: nothing at all.
    QVERIFY(fromContextMenu("miCompare"));
    // The one queued answer was used up by the first attempt, so this second dialog counts as
    // cancelled and the message count stays at 1.
    QCOMPARE(w->messages.size(), 1);
    // Neither the refusal nor the cancel leaves a result that could be shown.
    QVERIFY(!fromContextMenu("miShowComparison"));
}

void TestInsights::theEditedNodeIsWrittenBackFirst()
{
    open(m_sample);
    QTreeView *tree = w->findChild<QTreeView *>("vtStructure");
    const TNodePath location = TNodePath::of({secHeader, 4});
    // Selects the node, which brings up its string page, and types `text` after what is there. End
    // comes first so that the text is appended and does not replace a selection.
    const auto typeAtEnd = [&](const QString &text) {
        tree->setCurrentIndex(w->structureModel()->indexOf(location));
        auto *edit = w->findChild<QLineEdit *>("edWString");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        for (const QChar c : text) {
            // The character travels as the event's text, which is what the line edit inserts, so
            // letters without a key code of their own can be typed too.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    };
    auto *report = w->findChild<TGlassButton *>("btnReport");
    typeAtEnd("x");
    QTest::mouseClick(report, Qt::LeftButton);
    QCOMPARE(shownPage()->objectName(), QString("tsReport"));
    // The typed text was only in the edit until the click on Report; finding it in the save shows
    // that it was written back on the way to the page.
    QVERIFY(WStringToStr(w->fosFile().Header.PlayerLocation).ends_with("x"));

    // "Ł" has no byte in Windows-1252: the string page refuses it and stays on its node.
    typeAtEnd(QString::fromUtf8("\xC5\x81"));
    QTest::mouseClick(report, Qt::LeftButton);
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(shownPage()->objectName(), QString("tsString"));
    // The edited node and the tree's selection are checked separately, since the tree may return
    // to the node a little later, hence the wait on the next line.
    QCOMPARE(*w->editedNode(), location);
    QTRY_COMPARE(w->structureModel()->pathOf(tree->currentIndex()), location);
    // Nor is a comparison started, nor its dialog shown.
    w->openAnswers = {m_sample};
    QVERIFY(fromContextMenu("miCompare"));
    // The refused text is still in the edit, so the command tries to write it back again and gives
    // a second message.
    QCOMPARE(w->messages.size(), 2);
    // The queued answer is still there, which proves that no file dialog asked for it.
    QCOMPARE(w->openAnswers.size(), 1);
    QCOMPARE(shownPage()->objectName(), QString("tsString"));
}

// Supplies main() with a QApplication, which widgets need. The moc file is included after it
// because a Q_OBJECT class declared in a .cpp file needs its generated code in the same source.
QTEST_MAIN(TestInsights)
#include "tst_insights.moc"
