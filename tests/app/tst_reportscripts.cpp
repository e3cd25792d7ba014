// The script data as the user reaches it: the Report's Scripts tab with its health figures and
// tables, "Clean scripts…" from the tab and from the tree, the dialog driven by the mouse and the
// keyboard, and the save that results.

#include "app/tfmain.h"
#include "testwindow.h"

#include "browser/structuremodel.h"
#include "controls/styled/tglassbutton.h"
#include "edits/cleanscriptsdialog.h"
#include "model/insights/sizereport.h"
#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrusclean.h"
#include "model/papyrus/papyrushealth.h"
#include "model/papyrus/papyrussample.h"
#include "model/papyrus/papyrussizes.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/structure/papyrusnodes.h"
#include "model/text/vocabulary.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace quillmark;

// Makes the function type known to Qt's meta type system, so that a test data column can carry it.
// The macro specialises a Qt template and therefore stands outside every namespace.
Q_DECLARE_METATYPE(std::function<void(TFOSFile &)>)

namespace {

// Formats with the default locale, as the labels do: 1234 becomes "1,234" in an English one. The
// cast picks a single overload of toString, as uint64_t may be a different integer type from
// qulonglong.
QString Number(uint64_t n)
{
    return QLocale().toString(static_cast<qulonglong>(n));
}

// The position of the 1001 entry in global data table 3.
int PapyrusPosition(const TFOSFile &f)
{
    // Gives the first match, or -1 when the table has no such entry.
    for (size_t i = 0; i < f.GlobalDataTable3.size(); ++i)
        if (f.GlobalDataTable3[i].Type == kPapyrusEntryType)
            return int(i);
    return -1;
}

// Replaces the script data in place. The save must already have a script entry, since the position
// found is used directly as an index.
void SetPapyrusBlock(TFOSFile &f, std::vector<uint8_t> block)
{
    TGlobalData &g = f.GlobalDataTable3[size_t(PapyrusPosition(f))];
    // Taken before the block is moved from below; afterwards its size would no longer be the one
    // wanted.
    g.Length = uint32_t(block.size());
    g.Data = TBytes(std::move(block));
}

// Sets the two flags and leaves whatever else the choice holds at its default.
TPapyrusCleanChoice Choice(bool undefined, bool unattached)
{
    TPapyrusCleanChoice c;
    c.Undefined = undefined;
    c.Unattached = unattached;
    return c;
}

// Reads with the save's own form version. A save without a script entry gives a default result, so
// the missing entry is never dereferenced.
TPapyrusRead ReadBlock(const TFOSFile &f)
{
    const TGlobalData *entry = FindPapyrusEntry(f);
    return entry ? ReadPapyrus(entry->Data.span(), f.FormVersion) : TPapyrusRead();
}

} // namespace

// Most expected figures are worked out by the model's functions on m_model and compared with what
// the window shows, so they follow the samples when those change. The window always loads from a
// file, and each test has a window of its own.
class TestReportScripts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scriptsTabShowsTheHealthAndTheTables();
    void brokenParentsAndMembersStandOut();
    void cleaningUndefinedScriptsFromTheReport();
    void aChoiceThatRemovesNothingChangesNothing();
    void unreadableScriptDataIsExplained_data();
    void unreadableScriptDataIsExplained();
    void treeMenuCleansAndTheShownBlockFollows();
    void cleaningIsUndoneAndDoneAgain();

private:
    QString write(const QString &name, const std::function<void(TFOSFile &)> &edit);
    void open(const QString &path);
    // The Report, on its tab captioned "Scripts", clicked as a user would.
    void showScriptsTab();
    QLabel *label(const char *name) { return w->findChild<QLabel *>(name); }
    QTableView *table(const char *name) { return w->findChild<QTableView *>(name); }
    QWidget *shownPage() { return w->findChild<QStackedWidget *>("pcEditors")->currentWidget(); }
    // Lets the real dialog answer "Clean scripts…", and runs `act` on it once it is open.
    void whenCleanDialogOpens(const std::function<void(QDialog *)> &act);
    // Right-clicks the tree on the node at `path` and clicks the menu's item `action`; false
    // when the menu has no such item.
    bool fromTreeMenu(const TNodePath &path, const char *action);
    static void clickCheck(QCheckBox *box);
    static int rowNamed(QTableView *view, const QString &name);

    QTemporaryDir m_dir;
    QString m_sample;
    // Kept unchanged as the source of expected values; write() edits a copy of it.
    TFOSFile m_model; // what the sample holds, as loaded
    TTestWindow *w = nullptr;
};

void TestReportScripts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The seeds are fixed, so each run works on the same data. The 300 instances of the block
    // recur as a literal in the tests below and have to be changed together with them.
    TFOSFile f = MakeSampleSave({.Forms = 400, .Seed = 5, .FormVersion = 68});
    QVERIFY(PapyrusPosition(f) >= 0);
    SetPapyrusBlock(f, MakePapyrusBlock({.Instances = 300, .Seed = 7, .FormVersion = 68}));
    m_sample = m_dir.filePath("sample.fos");
    QCOMPARE(SaveFOSFile(f, QFile::encodeName(m_sample).toStdString()), 0);
    // Loaded back from the file instead of keeping the one just built, so that expected values
    // come from the same bytes the window will read.
    QCOMPARE(LoadFOSFile(m_model, QFile::encodeName(m_sample).toStdString()), 0);
    const TPapyrusRead read = ReadBlock(m_model);
    QVERIFY2(read.Understood, read.Reason.c_str());
    QCOMPARE(read.Index.Instances.size(), size_t(300));
}

void TestReportScripts::init()
{
    w = new TTestWindow;
    w->resize(1100, 760);
    w->show();
    // Clicks sent through the window system and the checks for visible widgets need a window that
    // is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestReportScripts::cleanup()
{
    delete w;
    w = nullptr;
}

// Applies the edit to a copy of the loaded sample and saves it under the given name in the
// temporary folder. Returns the path, or an empty string when saving fails, which callers check
// before opening.
QString TestReportScripts::write(const QString &name, const std::function<void(TFOSFile &)> &edit)
{
    TFOSFile f = m_model;
    edit(f);
    const QString path = m_dir.filePath(name);
    return SaveFOSFile(f, QFile::encodeName(path).toStdString()) == 0 ? path : QString();
}

void TestReportScripts::open(const QString &path)
{
    // The answer for the file dialog has to be in place before the click that asks for it.
    w->openAnswers = {path};
    QTest::mouseClick(w->findChild<TGlassButton *>("Open"), Qt::LeftButton);
    // Stops here when the file did not load, instead of letting later checks run against an empty
    // window.
    QVERIFY(HoldsSave(w->fosFile()));
}

// Needs a save opened first. The tab is found by its caption and then checked to be the fourth, so
// both a renamed and a moved tab are noticed.
void TestReportScripts::showScriptsTab()
{
    QTest::mouseClick(w->findChild<TGlassButton *>("btnReport"), Qt::LeftButton);
    QCOMPARE(shownPage()->objectName(), QString("tsReport"));
    auto *tabs = w->findChild<QTabWidget *>("pcReport");
    QTabBar *bar = tabs->tabBar();
    int scripts = -1;
    for (int t = 0; t < bar->count(); ++t)
        if (bar->tabText(t) == "Scripts")
            scripts = t;
    // After the three tabs of sizes.
    QCOMPARE(scripts, 3);
    // The rectangle is in the tab bar's own coordinates, so the click goes to the bar and not to
    // the tab widget.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(scripts).center());
    QCOMPARE(tabs->currentIndex(), scripts);
}

// Has to be called before the click that opens the dialog, because that click does not return
// until the dialog is closed. This method only starts a timer; the given function runs later, from
// within the click.
void TestReportScripts::whenCleanDialogOpens(const std::function<void(QDialog *)> &act)
{
    w->testDialogs().realScriptCleanDialog = true;
    // The dialog runs its own event loop: the test acts from inside it, once it is shown.
    auto *poll = new QTimer(w);
    // Asks again every 10 ms, since the dialog becomes the active modal widget some time after the
    // click. The timer is a child of the window and goes with it if no dialog ever comes.
    poll->setInterval(10);
    // Timer and function are captured by value, because this method has returned by the time the
    // timer fires.
    connect(poll, &QTimer::timeout, w, [poll, act] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the function runs: its clicks may process events, and a timer still
        // running could then start the function a second time on the same dialog.
        poll->stop();
        // Deleted later, not at once, because this code runs inside the timer's own signal.
        poll->deleteLater();
        act(dialog);
        // A failed check above must not leave the dialog waiting for a user.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start();
}

// The click on the menu is prepared before the menu exists: an open menu keeps the right click
// from returning, so the shot queued here runs in the menu's event loop. That is also why its
// captures by reference are still alive and why the result can be read straight after the click.
bool TestReportScripts::fromTreeMenu(const TNodePath &path, const char *action)
{
    auto *tree = w->findChild<QTreeView *>("vtStructure");
    const QModelIndex node = w->structureModel()->indexOf(path);
    // A row outside the visible part has no place to click, so it is scrolled into view before its
    // rectangle is taken.
    tree->scrollTo(node);
    const QPoint at = tree->visualRect(node).center();
    bool found = false;
    QTimer::singleShot(0, w, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Looked up by object name, not by caption; the click goes to the middle of the item's
        // rectangle, as the mouse would.
        if (auto *item = menu->findChild<QAction *>(action)) {
            found = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        }
        // Closes whatever is still open, whether the item was found or not, as a menu left open
        // would block the test.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    // Through the window system, so that the window makes the context menu event itself.
    QTest::mouseClick(w->windowHandle(), Qt::RightButton, {}, tree->viewport()->mapTo(w, at));
    return found;
}

void TestReportScripts::clickCheck(QCheckBox *box)
{
    // A click on a hidden or disabled box would do nothing, and the fault would only show later as
    // a wrong count.
    QVERIFY(box && box->isVisible() && box->isEnabled());
    // On the box itself, which the label's far end is not.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Compares the whole displayed text of column 0, so a name with a suffix such as "(undefined)"
// does not match the bare name. Returns the first such row, or -1.
int TestReportScripts::rowNamed(QTableView *view, const QString &name)
{
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, 0).data().toString() == name)
            return r;
    return -1;
}

// Compares each figure on the tab with the model's own health reading of the same save, then
// checks the two tables by their sums, their order and a sort by mouse.
void TestReportScripts::scriptsTabShowsTheHealthAndTheTables()
{
    open(m_sample);
    showScriptsTab();
    const TGlobalData &entry = *FindPapyrusEntry(m_model);
    const TPapyrusRead read = ReadBlock(m_model);
    const TPapyrusFileHealth health = PapyrusFileHealth(m_model, entry.Data.span(), read.Index);
    // The sample has the stubs of a removed mod, one instance of each attached to nothing
    // and two active scripts.
    QCOMPARE(health.UndefinedScripts, size_t(kSampleUndefinedScripts));
    QVERIFY(health.UnattachedInstances >= 1);
    QCOMPARE(health.ActiveScripts, size_t(kSampleActiveScripts));
    // Pairs each label's object name with its expected figure; the name is also the failure text,
    // so a failing row can be told from the others.
    const struct
    {
        const char *label;
        size_t value;
    } figures[] = {
        {"lbScriptsScripts", kSampleScripts},
        {"lbScriptsInstances", 300},
        {"lbScriptsUndefined", health.UndefinedScripts},
        {"lbScriptsUndefinedInstances", health.UndefinedInstances},
        {"lbScriptsUnattached", health.UnattachedInstances},
        {"lbScriptsMissingForms", health.MissingCreatedForms},
        {"lbScriptsMissingParents", health.MissingParentScripts},
        {"lbScriptsMismatched", health.MismatchedInstances},
        {"lbScriptsActive", health.ActiveScripts},
        {"lbScriptsSuspended", health.SuspendedStacks},
    };
    for (const auto &figure : figures) {
        QLabel *value = label(figure.label);
        QVERIFY2(value && value->isVisible(), figure.label);
        QCOMPARE(value->text(), Number(figure.value));
    }
    // The share is taken of the sum of all sections as stored, so the expected text uses the same
    // total instead of the file's size on disk.
    uint64_t fileSize = 0;
    for (const TSizeRow &r : SectionSizes(m_model))
        fileSize += r.Stored;
    QCOMPARE(label("lbScriptsSize")->text(),
             QString("%1 bytes, %2 % of the file")
                 .arg(Number(entry.Data.size()),
                      QString::fromStdString(SharePercent(entry.Data.size(), fileSize))));
    // This label explains script data that cannot be read, so it must be hidden when the block
    // reads well.
    QVERIFY(!label("lbScriptsState")->isVisible());

    // By script: every instance and reference counted once, the stubs marked, largest first.
    QTableView *byScript = table("lvReportScripts");
    QVERIFY(byScript->isVisible());
    QAbstractItemModel *rows = byScript->model();
    uint64_t instances = 0;
    int marked = 0;
    QList<qulonglong> bytes;
    // Numbers are parsed back from the displayed text through the locale, so "1,234" counts as
    // 1234. Text that is no number gives 0 and spoils the sum below. The last line adds 1 for each
    // marked row, as true converts to 1.
    for (int r = 0; r < rows->rowCount(); ++r) {
        instances += QLocale().toULongLong(rows->index(r, 1).data().toString());
        bytes << QLocale().toULongLong(rows->index(r, 2).data().toString());
        marked += rows->index(r, 0).data().toString().endsWith("(undefined)");
    }
    // References are counted here together with instances, so a row dropped or counted twice
    // changes the sum.
    QCOMPARE(instances, uint64_t(300 + kSampleReferences));
    QCOMPARE(marked, int(kSampleUndefinedScripts));
    // A sorted copy is compared with the order shown. Only sizes are compared, so scripts of equal
    // size may come in any order.
    QList<qulonglong> descending = bytes;
    std::sort(descending.begin(), descending.end(), std::greater<>());
    QCOMPARE(bytes, descending);
    QCOMPARE(rows->headerData(3, Qt::Horizontal).toString(), QString("Share of script data (%)"));

    // By plugin: the script instances alone, the one attached to nothing in a row of its own.
    QTableView *byPlugin = table("lvReportScriptPlugins");
    QVERIFY(byPlugin->isVisible());
    uint64_t byPluginCount = 0;
    for (int r = 0; r < byPlugin->model()->rowCount(); ++r)
        byPluginCount += QLocale().toULongLong(byPlugin->model()->index(r, 1).data().toString());
    QCOMPARE(byPluginCount, uint64_t(300));
    QVERIFY(rowNamed(byPlugin, kUnattachedGroup) >= 0);

    // Sorted by a click on a header, as the other tabs are: names from A.
    QHeaderView *header = byScript->horizontalHeader();
    // Ten pixels into the first column, clear of its border, where a press would begin resizing
    // instead of sorting.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    QStringList names;
    // Read from the user role and not the displayed text, which carries the "(undefined)" mark on
    // some rows.
    for (int r = 0; r < rows->rowCount(); ++r)
        names << rows->index(r, 0).data(Qt::UserRole).toString();
    QStringList sorted = names;
    // Ignores case, so "apple" comes before "Banana", which a plain comparison would put first.
    // Two names differing only in case would have no fixed order here.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QCOMPARE(names, sorted);

    auto *clean = w->findChild<TGlassButton *>("btnCleanScripts");
    QVERIFY(clean->isVisible());
    QVERIFY(clean->isEnabled());
}

// A script whose parent is gone, and one given a parent whose members its instances lack:
// both figures count them, in the warning's colour; the sound sample has none of either.
void TestReportScripts::brokenParentsAndMembersStandOut()
{
    // The baseline: with 0 mismatches in the sample, whatever is counted after the edit comes from
    // the two parents changed below.
    QCOMPARE(PapyrusHealth(FindPapyrusEntry(m_model)->Data.span(), ReadBlock(m_model).Index)
                 .MismatchedInstances,
             size_t(0));
    // Filled inside the edit, which write() runs before it returns, so the value is ready for the
    // checks that follow.
    size_t mismatched = 0;
    const QString path = write("parents.fos", [&](TFOSFile &f) {
        TGlobalData &g = f.GlobalDataTable3[size_t(PapyrusPosition(f))];
        std::vector<uint8_t> block = g.Data.toVector();
        // The offsets found here stay valid during the edit, because parents are overwritten in
        // place and the block keeps its size.
        const TPapyrusIndex x = ReadPapyrus(block, f.FormVersion).Index;
        // A parent is stored as an index into the string table, so the test needs a string that is
        // already there but names no script.
        uint32_t hello = 0;
        for (uint32_t i = 0; i < x.Strings.size(); ++i)
            if (PapyrusString(block, x, i) == "Hello")
                hello = i;
        // The parent's string index follows the name's, 32 bits each at form version 68.
        const auto setParent = [&](const TPapyrusScript &script, uint32_t parent) {
            // Copied bytewise, as the record may start at any offset. For a record at offset 100,
            // bytes 100 to 103 hold the name and bytes 104 to 107 are replaced.
            std::memcpy(block.data() + script.Where.Offset + 4, &parent, 4);
        };
        setParent(x.Scripts[6], hello);            // SampleMod:Script2 : Hello, no script
        setParent(x.Scripts[9], x.Scripts[7].Name); // SampleMod:Script5 : SampleMod:Script3
        // Read again after the edit, because the earlier index still describes the old parents.
        const TPapyrusRead edited = ReadPapyrus(block, f.FormVersion);
        QVERIFY(edited.Understood);
        const TPapyrusHealth h = PapyrusHealth(block, edited.Index);
        // One and not two: the second parent does exist as a script, so it adds to the mismatched
        // instances and not to the missing parents.
        QCOMPARE(h.MissingParentScripts, size_t(1));
        mismatched = h.MismatchedInstances;
        SetPapyrusBlock(f, std::move(block));
    });
    QVERIFY(!path.isEmpty());
    // Makes sure the second figure is not an expected 0, which a label that never counted anything
    // would show as well.
    QVERIFY(mismatched > 0);
    open(path);
    showScriptsTab();
    const struct
    {
        const char *label;
        size_t value;
    } figures[] = {{"lbScriptsMissingParents", 1}, {"lbScriptsMismatched", mismatched}};
    for (const auto &figure : figures) {
        QLabel *value = label(figure.label);
        QVERIFY2(value && value->isVisible(), figure.label);
        QCOMPARE(value->text(), Number(figure.value));
        // The text alone could be right in the normal colour, so the warning's colour is checked
        // separately.
        QVERIFY2(value->styleSheet().contains("#B00000"), figure.label);
    }
}

// Follows one clean through the dialog, the save, the message, the report, the tree and a saved
// file, each compared with a result worked out beforehand.
void TestReportScripts::cleaningUndefinedScriptsFromTheReport()
{
    open(m_sample);
    showScriptsTab();
    // Each choice is worked out by itself on m_model, since the dialog gives the figures for each
    // box alone. The first result also supplies the expected sizes and counts after the clean.
    const TPapyrusCleanResult undefined = CleanPapyrus(m_model, Choice(true, false), false);
    const TPapyrusCleanResult unattached = CleanPapyrus(m_model, Choice(false, true), false);
    // With nothing to remove, the comparisons before and after the clean would agree without
    // proving anything.
    QVERIFY(undefined.UndefinedScripts > 0);

    // The tree's reading of the script data, made before the clean, must follow it.
    const TNodePath scripts =
        TNodePath::of({secGlobalData3, PapyrusPosition(w->fosFile()), gdPapyrus, pgScripts});
    const auto treeText = [this, &scripts] {
        // The index is looked up on every call, as one kept from before the clean might no longer
        // belong to the rebuilt rows.
        return w->structureModel()->data(w->structureModel()->indexOf(scripts)).toString();
    };
    QCOMPARE(treeText(), QString("Scripts (%1)").arg(kSampleScripts));

    bool seen = false;
    whenCleanDialogOpens([&](QDialog *dialog) {
        QCOMPARE(dialog->objectName(), QString("dlgCleanScripts"));
        auto *undefinedBox = dialog->findChild<QCheckBox *>("cbCleanUndefined");
        auto *unattachedBox = dialog->findChild<QCheckBox *>("cbCleanUnattached");
        auto *pluginBox = dialog->findChild<QCheckBox *>("cbCleanPlugin");
        // Each choice with what it alone removes, before anything changes.
        QCOMPARE(undefinedBox->text(),
                 QString("Remove undefined scripts (%1 scripts, %2 instances)")
                     .arg(Number(undefined.UndefinedScripts),
                          Number(undefined.Instances + undefined.References)));
        QCOMPARE(unattachedBox->text(),
                 QString("Remove unattached instances (%1)").arg(Number(unattached.Instances)));
        // The game keeps some on purpose: off unless asked for, as is a plugin.
        QVERIFY(!unattachedBox->isChecked());
        QVERIFY(!pluginBox->isChecked());
        // Toggled by the mouse: off, then on again; the summary follows the choice.
        QVERIFY(undefinedBox->isChecked());
        clickCheck(undefinedBox);
        QVERIFY(!undefinedBox->isChecked());
        QCOMPARE(dialog->findChild<QLabel *>("lbCleanSummary")->text(),
                 QString("Nothing is chosen."));
        clickCheck(undefinedBox);
        QVERIFY(undefinedBox->isChecked());
        QVERIFY(dialog->findChild<QLabel *>("lbCleanSummary")
                    ->text()
                    .startsWith(QString::fromStdString(PapyrusCleanLines(undefined, true)[0])));
        // Set only after the checks above. A failed check leaves this function early, so the flag
        // stays false and the test stops after the click too.
        seen = true;
        auto *buttons = dialog->findChild<QDialogButtonBox *>("bbCleanScripts");
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Returns once the dialog has been answered and closed, so the save can be examined right
    // away.
    QTest::mouseClick(w->findChild<TGlassButton *>("btnCleanScripts"), Qt::LeftButton);
    QVERIFY(seen);

    // The save's block reads exactly, without the stubs and their instances.
    const TFOSFile &f = w->fosFile();
    const TPapyrusRead after = ReadBlock(f);
    QVERIFY2(after.Understood, after.Reason.c_str());
    // Subtracting from the sample's known counts shows that nothing besides the undefined scripts
    // and their instances was removed.
    QCOMPARE(after.Index.Scripts.size(), kSampleScripts - undefined.UndefinedScripts);
    QCOMPARE(after.Index.Instances.size(), 300 - undefined.Instances);
    // The length field and the actual data are separate, and both have to follow the clean.
    QCOMPARE(FindPapyrusEntry(f)->Length, uint32_t(undefined.BytesAfter));
    QCOMPARE(FindPapyrusEntry(f)->Data.size(), size_t(undefined.BytesAfter));

    // The result, line by line.
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(w->messages[0].icon, QMessageBox::Information);
    const QStringList lines = w->messages[0].text.split('\n');
    const std::vector<std::string> expected = PapyrusCleanLines(undefined, false);
    // Strictly more lines than expected here: the message goes on after the result's own lines,
    // and only those are compared.
    QVERIFY(lines.size() > int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(lines[int(i)], QString::fromStdString(expected[i]));

    // The tab follows: no stub left in the table, the health counts them as gone.
    QCOMPARE(shownPage()->objectName(), QString("tsReport"));
    QTableView *byScript = table("lvReportScripts");
    for (int r = 0; r < byScript->model()->rowCount(); ++r)
        QVERIFY(!byScript->model()->index(r, 0).data().toString().endsWith("(undefined)"));
    // Gives 0 when the clean removed every undefined script, and otherwise the number that had to
    // stay.
    QCOMPARE(label("lbScriptsUndefined")->text(),
             Number(kSampleUndefinedScripts - undefined.UndefinedScripts));
    QCOMPARE(label("lbScriptsInstances")->text(), Number(300 - undefined.Instances));
    // So do the tree's length of the entry and the file's size on the Report.
    const TNodePath length = TNodePath::of({secGlobalData3, PapyrusPosition(f), gdLength});
    QCOMPARE(w->structureModel()->data(w->structureModel()->indexOf(length)).toString(),
             QString("Length: %1").arg(undefined.BytesAfter));
    // Waits for the text instead of checking it once, because the tree reads the new block only
    // when events are processed.
    QTRY_COMPARE(treeText(),
                 QString("Scripts (%1)").arg(kSampleScripts - undefined.UndefinedScripts));
    // The total shrinks by exactly what the block lost: a file of 100000 bytes whose block goes
    // from 40000 to 38000 is shown as 98000.
    QVERIFY(label("lbReportTotal")
                ->text()
                .contains(Number(QFileInfo(m_sample).size() -
                                 (undefined.BytesBefore - undefined.BytesAfter))));

    // Saved as usual, in Normal mode, the result loads with the cleaned block.
    const QString saved = m_dir.filePath("cleaned.fos");
    w->saveAnswers = {saved};
    w->findChild<QAction *>("pmiNormal")->trigger();
    // Still the one message from the clean, so saving raised none of its own.
    QCOMPARE(w->messages.size(), 1);
    TFOSFile loaded;
    QCOMPARE(LoadFOSFile(loaded, QFile::encodeName(saved).toStdString()), 0);
    const TPapyrusRead reloaded = ReadBlock(loaded);
    QVERIFY2(reloaded.Understood, reloaded.Reason.c_str());
    QCOMPARE(reloaded.Index.Scripts.size(), after.Index.Scripts.size());
    QCOMPARE(reloaded.Index.Instances.size(), after.Index.Instances.size());
    // Equal counts could hide changed bytes, so the whole block is compared with the one in the
    // window.
    QVERIFY(std::ranges::equal(FindPapyrusEntry(loaded)->Data.span(),
                               FindPapyrusEntry(f)->Data.span()));
}

// Goes through three ways to end the dialog without a change: nothing chosen, a choice that
// matches nothing, and cancelling. The block is compared once at the end, so a change made by any
// of them is caught.
void TestReportScripts::aChoiceThatRemovesNothingChangesNothing()
{
    open(m_sample);
    showScriptsTab();
    const std::vector<uint8_t> before = FindPapyrusEntry(w->fosFile())->Data.toVector();
    auto *clean = w->findChild<TGlassButton *>("btnCleanScripts");
    // Reads the list at the time of the call, and gives an empty string while there is no message.
    const auto lastMessage = [&] {
        return w->messages.isEmpty() ? QString() : w->messages.back().text;
    };

    // Nothing chosen: said so.
    whenCleanDialogOpens([](QDialog *dialog) {
        // This box starts checked and the others do not, so a single click leaves nothing chosen.
        clickCheck(dialog->findChild<QCheckBox *>("cbCleanUndefined"));
        QTest::keyClick(dialog, Qt::Key_Return); // OK is the default button
    });
    QTest::mouseClick(clean, Qt::LeftButton);
    QCOMPARE(lastMessage(), QString("Nothing was chosen: the script data stays as it is."));

    // A plugin that owns no script instance: the dry run in the combo says 0, and so does the
    // result.
    int emptyPlugin = -1;
    // The combo lists the plugins in this same order, so the position found here is also the row
    // to choose.
    const std::vector<TPluginInstances> plugins = PluginScriptInstances(w->fosFile());
    for (size_t i = 0; i < plugins.size(); ++i)
        if (plugins[i].Instances == 0 && emptyPlugin < 0)
            emptyPlugin = int(i);
    QVERIFY(emptyPlugin >= 0);
    whenCleanDialogOpens([&](QDialog *dialog) {
        // Unchecked again, because the new dialog starts with its default choice and not with the
        // previous answer; left on, it would remove the undefined scripts.
        clickCheck(dialog->findChild<QCheckBox *>("cbCleanUndefined"));
        auto *combo = dialog->findChild<QComboBox *>("cmbCleanPlugin");
        QCOMPARE(combo->count(), int(plugins.size()));
        combo->setFocus();
        // Home makes the starting row certain, whichever one was selected: for position 3, three
        // presses of Down follow from row 0.
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < emptyPlugin; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), emptyPlugin);
        QVERIFY(combo->currentText().endsWith(" (0)"));
        // Choosing a plugin checks its box.
        QVERIFY(dialog->findChild<QCheckBox *>("cbCleanPlugin")->isChecked());
        auto *buttons = dialog->findChild<QDialogButtonBox *>("bbCleanScripts");
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(clean, Qt::LeftButton);
    QCOMPARE(lastMessage(), QString("The choice removes nothing: the script data stays as it is."));

    // Cancelled: not a word.
    whenCleanDialogOpens([](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    QTest::mouseClick(clean, Qt::LeftButton);
    // Two messages for three dialogs: the cancelled one added none.
    QCOMPARE(w->messages.size(), 2);
    QCOMPARE(w->testDialogs().scriptCleanDialogs, 3);
    QVERIFY(FindPapyrusEntry(w->fosFile())->Data.toVector() == before);
}

// Supplies one row per kind of save, and the test runs once for each with a new window. A row
// holds the edit that makes the save and whether it still has a script entry.
void TestReportScripts::unreadableScriptDataIsExplained_data()
{
    QTest::addColumn<std::function<void(TFOSFile &)>>("edit");
    QTest::addColumn<bool>("hasEntry");
    QTest::newRow("damaged block") << std::function<void(TFOSFile &)>([](TFOSFile &f) {
        std::vector<uint8_t> block = FindPapyrusEntry(f)->Data.toVector();
        // Only the block is cut short. Its length field is set to match, so the save itself still
        // loads and just the reading of the script data fails.
        block.resize(block.size() / 2);
        SetPapyrusBlock(f, std::move(block));
    }) << true;
    QTest::newRow("no script data") << std::function<void(TFOSFile &)>([](TFOSFile &f) {
        f.GlobalDataTable3.erase(f.GlobalDataTable3.begin() + PapyrusPosition(f));
    }) << false;
}

// Checks that the tab explains itself in place of its figures, and that cleaning is not offered.
void TestReportScripts::unreadableScriptDataIsExplained()
{
    QFETCH(std::function<void(TFOSFile &)>, edit);
    QFETCH(bool, hasEntry);
    const QString path = write("unreadable.fos", edit);
    QVERIFY(!path.isEmpty());
    open(path);
    showScriptsTab();
    QLabel *state = label("lbScriptsState");
    QVERIFY(state->isVisible());
    if (hasEntry) {
        // Read from the window's save, as m_model holds the undamaged one. The tab has to give the
        // same reason and the same offset at which this reading stopped.
        const TPapyrusRead read = ReadBlock(w->fosFile());
        QVERIFY(!read.Understood);
        QVERIFY2(state->text().contains(QString::fromStdString(read.Reason)),
                 qPrintable(state->text()));
        QVERIFY2(state->text().contains("at offset " + Number(read.StoppedAt)),
                 qPrintable(state->text()));
    } else {
        QCOMPARE(state->text(), QString("The save has no script data."));
    }
    // Nothing of a save before is left standing.
    QVERIFY(!table("lvReportScripts")->isVisible());
    QCOMPARE(table("lvReportScripts")->model()->rowCount(), 0);
    QVERIFY(!label("lbScriptsUndefined")->isVisible());
    auto *clean = w->findChild<TGlassButton *>("btnCleanScripts");
    QVERIFY(clean->isVisible());
    QVERIFY(!clean->isEnabled());
    // Clicked although disabled, to show that no dialog is asked for.
    QTest::mouseClick(clean, Qt::LeftButton);
    QCOMPARE(w->testDialogs().scriptCleanDialogs, 0);
}

void TestReportScripts::treeMenuCleansAndTheShownBlockFollows()
{
    open(m_sample);
    const int position = PapyrusPosition(m_model);
    const TNodePath entry = TNodePath::of({secGlobalData3, position});
    const TNodePath data = entry.child(gdData);
    auto *tree = w->findChild<QTreeView *>("vtStructure");
    // Both parents have to be open, or the entry and its data node would have no row on screen to
    // right-click.
    tree->expand(w->structureModel()->indexOf(TNodePath::of({secGlobalData3})));
    tree->expand(w->structureModel()->indexOf(entry));

    // Another entry of the table has no such item.
    QVERIFY(
        !fromTreeMenu(TNodePath::of({secGlobalData3, position == 0 ? 1 : 0}), "miCleanScripts"));
    // The search for the item must not have started a clean on its own.
    QCOMPARE(w->testDialogs().scriptCleanDialogs, 0);

    // On the block's own node, shown on the Data page with its old bytes: after the clean the
    // page shows the new block, and leaving it writes nothing old back.
    w->testDialogs().scriptClean = [](const TFOSFile &) {
        // Answers in place of the dialog, with the same choice the expected result below is worked
        // out from.
        return std::optional<TPapyrusCleanChoice>(Choice(true, false));
    };
    const TPapyrusCleanResult expected = CleanPapyrus(m_model, Choice(true, false), false);
    // A clean that removed nothing would leave the old bytes correct, and a page that was not
    // refreshed would go unnoticed.
    QVERIFY(expected.removed() > 0);
    QVERIFY(fromTreeMenu(data, "miCleanScripts"));
    QCOMPARE(w->testDialogs().scriptCleanDialogs, 1);
    // The node must be the current one for the Data page to be showing the very block that was
    // replaced.
    QCOMPARE(w->structureModel()->pathOf(tree->currentIndex()), data);
    QCOMPARE(shownPage()->objectName(), QString("tsData"));
    QCOMPARE(FindPapyrusEntry(w->fosFile())->Data.size(), size_t(expected.BytesAfter));
    // The size in the editor is checked apart from the size in the save, as the page could still
    // hold the bytes from before.
    QCOMPARE(w->hexBytes().DataSize(), size_t(expected.BytesAfter));
    QCOMPARE(
        w->structureModel()->data(w->structureModel()->indexOf(entry.child(gdLength))).toString(),
        QString("Length: %1").arg(expected.BytesAfter));
    // Moves off the Data page, which is when old bytes could be written back. The block is
    // therefore read after this step and not before.
    tree->setCurrentIndex(w->structureModel()->indexOf(TNodePath::of({secHeader})));
    const TPapyrusRead after = ReadBlock(w->fosFile());
    QVERIFY2(after.Understood, after.Reason.c_str());
    QCOMPARE(after.Index.Instances.size(), 300 - expected.Instances);
    QCOMPARE(after.Index.Scripts.size(), kSampleScripts - expected.UndefinedScripts);
}

// Runs clean, undo and redo in turn and compares whole blocks, along with the tree's text and the
// window's modified mark.
void TestReportScripts::cleaningIsUndoneAndDoneAgain()
{
    open(m_sample);
    // A copy and not a reference, because the entry in the save is about to be replaced.
    const TBytes before = FindPapyrusEntry(w->fosFile())->Data;
    const TNodePath scripts =
        TNodePath::of({secGlobalData3, PapyrusPosition(w->fosFile()), gdPapyrus, pgScripts});
    const auto treeText = [this, &scripts] {
        return w->structureModel()->data(w->structureModel()->indexOf(scripts)).toString();
    };
    showScriptsTab();
    w->testDialogs().scriptClean = [](const TFOSFile &) {
        return std::optional<TPapyrusCleanChoice>(Choice(true, true));
    };
    QTest::mouseClick(w->findChild<TGlassButton *>("btnCleanScripts"), Qt::LeftButton);
    const TBytes cleaned = FindPapyrusEntry(w->fosFile())->Data;
    QVERIFY(cleaned.size() < before.size());
    QCoreApplication::processEvents(); // the tree reads the new block
    const QString cleanedText = treeText();
    // The text must really have changed, or finding the original count after the undo would prove
    // nothing.
    QVERIFY(cleanedText != QString("Scripts (%1)").arg(kSampleScripts));
    QVERIFY(w->isWindowModified());

    auto *tree = w->findChild<QTreeView *>("vtStructure");
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(FindPapyrusEntry(w->fosFile())->Data == before);
    // Undo selects the entry that was changed, not the node that was current before.
    QCOMPARE(w->structureModel()->pathOf(tree->currentIndex()),
             TNodePath::of({secGlobalData3, PapyrusPosition(w->fosFile())}));
    QCoreApplication::processEvents();
    QCOMPARE(treeText(), QString("Scripts (%1)").arg(kSampleScripts));
    // The clean was the only step, so taking it back returns to the loaded state and clears the
    // modified mark.
    QVERIFY(!w->isWindowModified());

    QTest::keyClick(tree, Qt::Key_Y, Qt::ControlModifier);
    // Redo has to bring back exactly the bytes of the first clean, not merely a block of the same
    // size.
    QVERIFY(FindPapyrusEntry(w->fosFile())->Data == cleaned);
    QCoreApplication::processEvents();
    QCOMPARE(treeText(), cleanedText);
}

QTEST_MAIN(TestReportScripts)
#include "tst_reportscripts.moc"
