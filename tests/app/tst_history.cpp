// The save's history as the user drives it: edits and deletes taken back with Ctrl+Z and done
// again with Ctrl+Shift+Z and Ctrl+Y, the modified mark in the title and the status line, and
// the question before unsaved changes would be lost, with each of its answers.

#include "app/tfmain.h"
#include "testwindow.h"

#include "browser/structuremodel.h"
#include "controls/styled/tglassbutton.h"
#include "controls/thexeditor.h"
#include "edits/savehistory.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/text/vocabulary.h"

#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace quillmark;

// QTest keeps the values of a data-driven test in QVariants, so TNodePath has to be known to Qt's
// meta-type system before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(quillmark::TNodePath)

namespace {

// A path lists zero-based positions from the top of the tree downwards: P({7, 1, 2}) is the third
// child of the second child of node 7.
const auto P = TNodePath::of;

// Gives an empty array when the file cannot be opened, which a caller cannot tell from an empty
// file.
QByteArray FileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// QTest runs the private slots in the order they are declared. All tests share one folder and one
// sample save, while each test, and each row of a data-driven one, gets a window of its own. The
// window is driven by real key and mouse events, and the answers to its dialogs are queued
// beforehand in lists such as saveAnswers, textAnswers and saveChangesAnswers. Results are checked
// in the save's model, in what the window shows and in the bytes of a save written afterwards.
class TestHistory : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void valueEditIsUndoneAndRedone();
    void hexEditorKeepsItsOwnUndoUntilItsBlockIsCommitted();
    void statisticEditIsUndone();
    void manyFormsDeletedComeBackByteForByte();
    // QTest finds the rows of a test through the slot of the same name with `_data` added, so the
    // two names must be changed together.
    void elementDeleteIsUndoneInEachList_data();
    void elementDeleteIsUndoneInEachList();
    void addIsUndoneAndRedone();
    void undoAfterSavingMarksTheSaveModifiedAgain();
    void closingAsksAndFollowsEachAnswer();
    void closingAsksAboutWhatIsTypedButNotYetWritten();
    void openingAnotherSaveAsksFirst();
    void contextMenuNamesTheSteps();
    void pluginRenamedFromTheTreeMenuIsUndone();
    void pluginRenameRefusesWhatTheSaveCannotTake();
    void renameBoxIsWideEnoughForALongName();

private:
    // Right-clicks the node at `path` and chooses the context menu's item named `action`;
    // false when the menu has no such item. `menuShown` tells whether a menu came up at all.
    bool fromTreeMenu(const TNodePath &path, const char *action, bool *menuShown = nullptr);
    // Reads the name from the save's model and not from the tree, so a test can hold the two
    // against each other. `k` counts in the regular plugins only; light plugins have their own
    // list.
    QString pluginName(size_t k)
    {
        return QString::fromStdString(WStringToStr(w->fosFile().PluginInfo.Plugins[k]));
    }
    QString writeSample(const QString &name);
    void open();
    QModelIndex select(const TNodePath &path);
    TNodePath currentPath();
    // Looked up on each call instead of being kept, because closingAsksAndFollowsEachAnswer
    // replaces the window in the middle of the test.
    QTreeView *tree() { return w->findChild<QTreeView *>("vtStructure"); }
    QString nodeText(const TNodePath &path)
    {
        return w->structureModel()->data(w->structureModel()->indexOf(path)).toString();
    }
    // The receiver matters: sent to the hex editor, the key takes back typing there, while sent to
    // the tree or a list it steps back through the save's history.
    void undoKey(QWidget *on) { QTest::keyClick(on, Qt::Key_Z, Qt::ControlModifier); }
    void redoKey(QWidget *on)
    {
        QTest::keyClick(on, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    // True only when the label and the window's own flag both say so. A label counts as visible
    // only while its window is shown, so this has to be asked while the window is open.
    bool modifiedShown()
    {
        auto *label = w->findChild<QLabel *>("lbModified");
        const bool shown = label && label->isVisible() && label->text() == "Modified";
        return shown && w->isWindowModified();
    }
    // A Normal save of the window's model under `name`, through the Save menu's item.
    QByteArray savedBytes(const QString &name)
    {
        // The path is queued before the click because the dialog is answered during it. Saving
        // this way also makes `name` the current file and clears the modified mark, so tests look
        // at the mark before they call this.
        w->saveAnswers = {m_dir.filePath(name)};
        if (!w->pmiClick(TSaveMode::Normal))
            return {};
        return FileBytes(m_dir.filePath(name));
    }

    // Shared by all tests and removed with its files when the test object goes. Files stay between
    // tests, so a name used twice, such as undone.fos, is written over.
    QTemporaryDir m_dir;
    // Tests save under other names and leave this file as it was written; each open() and each
    // comparison with m_sampleBytes relies on that.
    QString m_sample;
    QByteArray m_sampleBytes;
    // Owned here: made in init(), deleted in cleanup(). A test that swaps the window must leave a
    // valid one or null behind.
    TTestWindow *w = nullptr;
};

// Returns the full path of the new file, or an empty string when SaveFOSFile reports anything but
// 0.
QString TestHistory::writeSample(const QString &name)
{
    // The 60 is the number of change forms, which manyFormsDeletedComeBackByteForByte counts on.
    // Each sample is made from the same numbers, so other.fos has three visited worldspaces just
    // as sample.fos has.
    TFOSFile f = MakeSampleSave({60, 5, 68});
    const QString path = m_dir.filePath(name);
    return SaveFOSFile(f, QFile::encodeName(path).toStdString()) == 0 ? path : QString();
}

void TestHistory::initTestCase()
{
    // A failed check in initTestCase makes QTest skip all the tests, so none of them runs without
    // a sample.
    QVERIFY(m_dir.isValid());
    m_sample = writeSample("sample.fos");
    QVERIFY(!m_sample.isEmpty());
    m_sampleBytes = FileBytes(m_sample);
}

void TestHistory::init()
{
    w = new TTestWindow;
    w->show();
    // Visibility checks, item rectangles and clicks at positions need a window that is really on
    // screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestHistory::cleanup()
{
    // Runs after a failed test too, since a failed check merely returns from the test function.
    delete w;
    w = nullptr;
}

// Loads the sample and checks the starting point the other tests build on: right file, right
// title, nothing modified.
void TestHistory::open()
{
    w->OpenFile(m_sample);
    QCOMPARE(w->currentFileName(), m_sample);
    // windowTitle() gives back the raw text with its "[*]" placeholder. Qt draws an asterisk
    // there, or nothing, depending on the window's modified flag, so this string is the same in
    // both states.
    QCOMPARE(w->windowTitle(), QString("Quillmark - sample.fos[*]"));
    QVERIFY(!modifiedShown());
}

QModelIndex TestHistory::select(const TNodePath &path)
{
    const QModelIndex idx = w->structureModel()->indexOf(path);
    tree()->setCurrentIndex(idx);
    // The focus goes to the tree as well, so that it leaves any edit field and following keys act
    // on the selected node.
    tree()->setFocus();
    return idx;
}

// Answers from the selection, not from the current index. With no node or several selected it
// gives P({99}), a path no test expects, so the comparison fails instead of reading a missing
// index.
TNodePath TestHistory::currentPath()
{
    const QModelIndexList selected = tree()->selectionModel()->selectedIndexes();
    return selected.size() == 1 ? w->structureModel()->pathOf(selected.front()) : P({99});
}

void TestHistory::valueEditIsUndoneAndRedone()
{
    open();
    const uint32_t level = w->fosFile().Header.PlayerLevel;
    select(P({2, 3}));
    auto *dec = w->findChild<QLineEdit *>("edIntDec");
    QVERIFY(dec && dec->isVisible());
    QCOMPARE(dec->text(), QString::number(level));
    dec->setFocus();
    // Ctrl+A selects the old number so that typing replaces it; without it the digits would be
    // added to the old text.
    QTest::keyClick(dec, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dec, "77");
    // Leaving the node writes it: one step in the history.
    QTest::keyClick(tree(), Qt::Key_Down);
    QCOMPARE(w->fosFile().Header.PlayerLevel, 77u);
    QVERIFY(modifiedShown());
    QCOMPARE(w->history().undoText(), QString("Undo Edit Player level"));

    undoKey(tree());
    QCOMPARE(w->fosFile().Header.PlayerLevel, level);
    // The Down key had moved on to the next node; undo also brings the selection back to the node
    // whose value changed.
    QCOMPARE(currentPath(), P({2, 3}));
    QCOMPARE(dec->text(), QString::number(level));
    QVERIFY(nodeText(P({2, 3})).endsWith(QString::number(level)));
    QVERIFY(!modifiedShown()); // back where it was loaded

    redoKey(tree());
    QCOMPARE(w->fosFile().Header.PlayerLevel, 77u);
    QCOMPARE(dec->text(), QString("77"));
    QVERIFY(modifiedShown());
    // Undone once more so that Ctrl+Y has a step to redo, as Ctrl+Shift+Z had above.
    undoKey(tree());
    QTest::keyClick(tree(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w->fosFile().Header.PlayerLevel, 77u);

    // Typed but not yet written: Ctrl+Z in the tree takes the typing back with the node.
    dec->setFocus();
    QTest::keyClick(dec, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dec, "5");
    tree()->setFocus();
    undoKey(tree());
    QCOMPARE(w->fosFile().Header.PlayerLevel, 77u);
    QCOMPARE(dec->text(), QString("77"));
    // The pending 5 was first written as a second step and then undone. An undone step still
    // counts because it can be redone: 77 is step one, 5 is step two, and the level stands at 77.
    QCOMPARE(w->history().count(), 2);
}

void TestHistory::hexEditorKeepsItsOwnUndoUntilItsBlockIsCommitted()
{
    open();
    // A copy of the bytes, taken before the edit, to compare with after the commit and after the
    // undo.
    const TBytes before = w->fosFile().ChangeForms[1].Data;
    select(P({11, 1, 6}));
    auto *hex = w->findChild<THexEditor *>("heData");
    QVERIFY(hex && hex->isVisible());
    hex->setFocus();
    QTest::keyClicks(hex, "ab");
    QVERIFY(hex->Modified());
    undoKey(hex); // the editor's own undo of its typing
    QVERIFY(!hex->Modified());
    // Typing inside the editor, and undoing it there, leaves no trace in the save's history.
    QCOMPARE(w->history().count(), 0);

    QTest::keyClicks(hex, "cd");
    QTest::keyClick(tree(), Qt::Key_Up); // the block is written: one step
    QCOMPARE(w->history().count(), 1);
    QVERIFY(!(w->fosFile().ChangeForms[1].Data == before));
    undoKey(tree());
    QVERIFY(w->fosFile().ChangeForms[1].Data == before);
    QCOMPARE(currentPath(), P({11, 1, 6}));
    // The length node next to the data must agree with the model again once the old bytes are
    // back.
    QCOMPARE(nodeText(P({11, 1, 4})),
             "Length 1: " + QString::number(w->fosFile().ChangeForms[1].Length1));
    QVERIFY(!modifiedShown());
}

void TestHistory::statisticEditIsUndone()
{
    open();
    const TBytes before = w->fosFile().GlobalDataTable1[0].Data;
    select(P({9, 0}));
    auto *all = w->findChild<QTreeView *>("lvGD01All");
    QVERIFY(all);
    // The "All" tab's first row, edited the way a user does: select, F2, type, Enter.
    auto *tabs = w->findChild<QTabWidget *>("pcGD01");
    QVERIFY(tabs && tabs->isVisible());
    QTabBar *bar = tabs->tabBar();
    // "All" is found as the last tab. Its list is visible only while that tab is in front, and its
    // rows can be clicked only then.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(bar->count() - 1).center());
    QVERIFY(all->isVisible());
    // The value is read from column 0 although the click below goes to column 1 of the same row:
    // after the edit it is column 0 that reads 4242.
    const QString value = all->model()->index(0, 0).data().toString();
    const QRect cell = all->visualRect(all->model()->index(0, 1));
    QTest::mouseClick(all->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClick(all, Qt::Key_F2);
    QLineEdit *editor = nullptr;
    // The field for typing is created as a child of the list once editing starts, so the test
    // waits until it exists, letting events run meanwhile.
    QVERIFY(QTest::qWaitFor([&] { return (editor = all->findChild<QLineEdit *>()) != nullptr; }));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "4242");
    QTest::keyClick(editor, Qt::Key_Enter);
    // Qt's standard item delegates commit on Enter through a queued call, so the event loop must
    // run before the new bytes can be seen.
    QCoreApplication::processEvents();
    QVERIFY(!(w->fosFile().GlobalDataTable1[0].Data == before));
    QCOMPARE(w->history().undoText(), QString("Undo Edit statistic"));

    QCOMPARE(all->model()->index(0, 0).data().toString(), QString("4242"));

    // Sent to the statistics list and not to the tree: the save's history answers from there too.
    undoKey(all);
    QVERIFY(w->fosFile().GlobalDataTable1[0].Data == before);
    // The statistics are shown again, read from the bytes as they were.
    QCOMPARE(currentPath(), P({9, 0}));
    QVERIFY(tabs->isVisible());
    QCOMPARE(all->model()->index(0, 0).data().toString(), value);
    QVERIFY(!modifiedShown());
}

void TestHistory::manyFormsDeletedComeBackByteForByte()
{
    open();
    select(P({11}));
    auto *lv = w->findChild<QTableView *>("lvForms");
    QVERIFY(lv && lv->isVisible());
    // Rows 5 to 24, then 40 with Ctrl: 21 forms.
    lv->setFocus();
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {},
                      lv->visualRect(lv->model()->index(5, 2)).center());
    // A row outside the visible part has a rectangle outside the viewport, and a click there would
    // miss it, so each row is scrolled into view first.
    lv->scrollTo(lv->model()->index(24, 2));
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      lv->visualRect(lv->model()->index(24, 2)).center());
    lv->scrollTo(lv->model()->index(40, 2));
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      lv->visualRect(lv->model()->index(40, 2)).center());
    QTest::keyClick(lv, Qt::Key_Delete);
    // Rows 5 to 24 are 20 forms and row 40 makes 21, so 60 - 21 = 39 remain.
    QCOMPARE(w->fosFile().ChangeForms.size(), size_t(39));
    QCOMPARE(lv->model()->rowCount(), 39);
    QCOMPARE(w->history().undoText(), QString("Undo Delete 21 change forms"));
    QVERIFY(modifiedShown());

    undoKey(lv);
    TStructureModel *m = w->structureModel();
    QCOMPARE(w->fosFile().ChangeForms.size(), size_t(60));
    QCOMPARE(m->rowCount(m->indexOf(P({11}))), 60);
    QCOMPARE(nodeText(P({8, 9})), QString("Change form count: 60"));
    QCOMPARE(currentPath(), P({11}));
    // Looked up again so that the checks do not rest on a pointer taken before the undo.
    lv = w->findChild<QTableView *>("lvForms");
    QVERIFY(lv->isVisible());
    QCOMPARE(lv->model()->rowCount(), 60);
    // The forms that came back are the ones selected.
    const QModelIndexList rows = lv->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 21);
    QCOMPARE(lv->currentIndex().row(), 5);
    QVERIFY(!modifiedShown());
    // Counts alone would not show a form put back in the wrong place or with changed contents;
    // comparing the whole written file does.
    QCOMPARE(savedBytes("undone.fos"), m_sampleBytes);

    // The save just made keeps the history, so the deletion can still be done again.
    redoKey(lv);
    QCOMPARE(w->fosFile().ChangeForms.size(), size_t(39));
    QCOMPARE(m->rowCount(m->indexOf(P({11}))), 39);
    QCOMPARE(nodeText(P({8, 9})), QString("Change form count: 39"));
}

// Each row names an element to delete and a node elsewhere that shows the length of its list.
// Regular and light plugins both report to node 6, so its text has to change for either.
void TestHistory::elementDeleteIsUndoneInEachList_data()
{
    QTest::addColumn<TNodePath>("element");
    QTest::addColumn<TNodePath>("counter"); // a node whose text follows the list's length
    QTest::newRow("change form") << P({11, 7}) << P({8, 9});
    QTest::newRow("form ID entry") << P({14, 3}) << P({13});
    QTest::newRow("worldspace") << P({16, 0}) << P({15});
    QTest::newRow("plugin") << P({7, 1, 2}) << P({6});
    QTest::newRow("light plugin") << P({7, 2, 1}) << P({6});
    QTest::newRow("unknown 3 entry") << P({18, 1, 0}) << P({17});
}

void TestHistory::elementDeleteIsUndoneInEachList()
{
    QFETCH(TNodePath, element);
    QFETCH(TNodePath, counter);
    open();
    TStructureModel *m = w->structureModel();
    // The list is the element's parent: for P({7, 1, 2}) it is P({7, 1}).
    const TNodePath list = element.parent();
    const int count = m->rowCount(m->indexOf(list));
    const QString caption = nodeText(element);
    const QString counted = nodeText(counter);
    QVERIFY(count > 0);

    select(element);
    // A plugin's Delete asks first.
    w->confirmAnswers = {true};
    QTest::keyClick(tree(), Qt::Key_Delete);
    QCOMPARE(m->rowCount(m->indexOf(list)), count - 1);
    QVERIFY(nodeText(counter) != counted);

    undoKey(tree());
    QCOMPARE(m->rowCount(m->indexOf(list)), count);
    // The same caption at the same path shows that the element came back in its old place and not
    // at the end of the list.
    QCOMPARE(nodeText(element), caption);
    QCOMPARE(nodeText(counter), counted);
    QCOMPARE(currentPath(), element);
    QVERIFY(!modifiedShown());
    QCOMPARE(savedBytes("element.fos"), m_sampleBytes);
}

void TestHistory::addIsUndoneAndRedone()
{
    open();
    TStructureModel *m = w->structureModel();
    select(P({16}));
    // The "$" marks a hexadecimal number: "$10" is stored as 16, which the check on
    // VisitedWorldspaces.back() expects.
    w->textAnswers = {"$10"};
    QTest::mouseClick(w->findChild<TGlassButton *>("Add"), Qt::LeftButton);
    QCOMPARE(m->rowCount(m->indexOf(P({16}))), 4);
    QCOMPARE(w->history().undoText(), QString("Undo Add visited worldspace $10"));

    undoKey(tree());
    QCOMPARE(m->rowCount(m->indexOf(P({16}))), 3);
    QCOMPARE(nodeText(P({15})), QString("Visited Worldspace Array Count: 3"));
    // Undoing an add leaves the list itself selected, as the added node is gone; redoing it
    // selects the new fourth entry, P({16, 3}).
    QCOMPARE(currentPath(), P({16}));
    redoKey(tree());
    QCOMPARE(m->rowCount(m->indexOf(P({16}))), 4);
    QCOMPARE(w->fosFile().VisitedWorldspaces.back(), 16u);
    QCOMPARE(currentPath(), P({16, 3}));
}

// The unmodified state belongs to the last save, not to the loaded file. Deleting and saving makes
// the shorter list the clean state, undo then leaves it and redo returns to it. A last undo and
// save gives the sample's bytes again.
void TestHistory::undoAfterSavingMarksTheSaveModifiedAgain()
{
    open();
    select(P({16, 0}));
    QTest::keyClick(tree(), Qt::Key_Delete);
    const QByteArray saved = savedBytes("saved.fos");
    QVERIFY(!saved.isEmpty());
    QVERIFY(saved != m_sampleBytes);
    QVERIFY(!modifiedShown());
    QCOMPARE(w->windowTitle(), QString("Quillmark - saved.fos[*]"));

    undoKey(tree());
    QVERIFY(modifiedShown());
    QCOMPARE(w->fosFile().VisitedWorldspaces.size(), size_t(3));
    redoKey(tree()); // back to the state that was saved
    QVERIFY(!modifiedShown());
    undoKey(tree());
    QCOMPARE(savedBytes("again.fos"), m_sampleBytes);
}

void TestHistory::closingAsksAndFollowsEachAnswer()
{
    // Nothing changed: nothing to ask.
    open();
    QVERIFY(w->close());
    QVERIFY(w->testDialogs().saveChangesQuestions.isEmpty());

    // Starts over with a new window holding one deletion, as the window before it has been closed.
    // It also begins with no recorded questions, which the check for exactly one question needs.
    // cleanup() deletes whichever window is last.
    const auto modifiedWindow = [this] {
        delete w;
        w = new TTestWindow;
        w->show();
        open();
        select(P({16, 0}));
        QTest::keyClick(tree(), Qt::Key_Delete);
        QVERIFY(modifiedShown());
    };

    modifiedWindow();
    w->testDialogs().saveChangesAnswers = {QMessageBox::Cancel};
    QVERIFY(!w->close());
    // The question names the file without its folder.
    QCOMPARE(w->testDialogs().saveChangesQuestions, QStringList{"sample.fos"});
    QVERIFY(w->isVisible());
    QVERIFY(modifiedShown());

    // The window refused to close above, so the same one, still modified, is closed again with
    // another answer.
    w->testDialogs().saveChangesAnswers = {QMessageBox::Discard};
    QVERIFY(w->close());

    // Save, but the save dialog is cancelled: the window and the change stay.
    modifiedWindow();
    w->testDialogs().saveChangesAnswers = {QMessageBox::Save};
    // An empty list of answers stands for a cancelled file dialog.
    w->saveAnswers.clear();
    QVERIFY(!w->close());
    QVERIFY(modifiedShown());

    // Save, the mode menu closed without a choice: the same.
    w->testDialogs().saveChangesAnswers = {QMessageBox::Save};
    w->testDialogs().saveModeAnswers = {std::nullopt};
    QVERIFY(!w->close());
    // The mode is asked for before the path, so closing its menu opens no file dialog; the one
    // counted here is from the case before.
    QCOMPARE(w->saveDialogs, 1);

    // Save, into a folder that does not exist: the save fails and the window stays.
    w->testDialogs().saveChangesAnswers = {QMessageBox::Save};
    w->saveAnswers = {m_dir.filePath("missing/closed.fos")};
    QVERIFY(!w->close());
    QVERIFY(modifiedShown());

    // Save, written Uncompressed: the window closes with the change on disk.
    w->testDialogs().saveChangesAnswers = {QMessageBox::Save};
    w->testDialogs().saveModeAnswers = {TSaveMode::Uncompressed};
    w->saveAnswers = {m_dir.filePath("closed.fos")};
    QVERIFY(w->close());
    // Loaded back from disk, since the window's own model would not prove what was written. The
    // sample's three worldspaces less the deleted one make two.
    TFOSFile written;
    QCOMPARE(LoadFOSFile(written, QFile::encodeName(m_dir.filePath("closed.fos")).toStdString()),
             0);
    QCOMPARE(written.VisitedWorldspaces.size(), size_t(2));
}

void TestHistory::closingAsksAboutWhatIsTypedButNotYetWritten()
{
    open();
    select(P({2, 2}));
    auto *name = w->findChild<QLineEdit *>("edWString");
    QVERIFY(name && name->isVisible());
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    const QString before = name->text();
    // Makes sure the typed name is a change at all; with an equal name there would be nothing to
    // ask about.
    QVERIFY(before != "Piper");
    QTest::keyClicks(name, "Piper");
    QVERIFY(!modifiedShown()); // nothing written yet

    w->testDialogs().saveChangesAnswers = {QMessageBox::Cancel};
    QVERIFY(!w->close());
    QCOMPARE(w->testDialogs().saveChangesQuestions, QStringList{"sample.fos"});
    // Closing first writes the pending text and then asks, so even after Cancel the new name is in
    // the save as a step that can be undone.
    QCOMPARE(w->fosFile().Header.PlayerName.Data(), std::string_view("Piper"));
    QVERIFY(modifiedShown());
    undoKey(tree());
    QCOMPARE(name->text(), before);
}

void TestHistory::openingAnotherSaveAsksFirst()
{
    const QString other = writeSample("other.fos");
    open();
    select(P({16, 0}));
    QTest::keyClick(tree(), Qt::Key_Delete);

    // The first attempt goes through Ctrl+O and the second calls OpenFile directly; both have to
    // ask before the changes are dropped.
    w->testDialogs().saveChangesAnswers = {QMessageBox::Cancel};
    w->openAnswers = {other};
    QTest::keyClick(tree(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(w->currentFileName(), m_sample);
    QCOMPARE(w->fosFile().VisitedWorldspaces.size(), size_t(2));
    QVERIFY(modifiedShown());

    w->testDialogs().saveChangesAnswers = {QMessageBox::Discard};
    w->OpenFile(other);
    QCOMPARE(w->currentFileName(), other);
    // Both questions name the save that would lose its changes, not the one about to be opened.
    QCOMPARE(w->testDialogs().saveChangesQuestions, (QStringList{"sample.fos", "sample.fos"}));
    QVERIFY(!modifiedShown());
    // The other save's history starts empty.
    QVERIFY(!w->history().canUndo());
    // With an empty history the key does nothing: the new save keeps its three worldspaces, and
    // the deletion from the old one is not applied backwards to it.
    undoKey(tree());
    QCOMPARE(w->fosFile().VisitedWorldspaces.size(), size_t(3));
}

void TestHistory::contextMenuNamesTheSteps()
{
    open();
    select(P({16, 1}));
    QTest::keyClick(tree(), Qt::Key_Delete);
    QString undoText, redoText;
    // Starts as true so that the last check can pass only if the menu really came up and was read.
    bool redoEnabled = true;
    // An open menu runs its own event loop and holds up the click that opened it. The timer is
    // therefore set beforehand and fires inside that loop.
    QTimer::singleShot(0, w, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        auto *undo = menu->findChild<QAction *>("miUndo");
        auto *redo = menu->findChild<QAction *>("miRedo");
        if (undo && redo) {
            undoText = undo->text();
            redoText = redo->text();
            redoEnabled = redo->isEnabled();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(undo).center());
        }
        // Closes whatever is still open, even when an item was not found, because the test cannot
        // go on until the menu's loop ends.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    auto *status = w->findChild<QLabel *>("pnStatus");
    QTest::mouseClick(w->windowHandle(), Qt::RightButton, {},
                      status->mapTo(w, status->rect().center()));
    // The undo may take effect only after the click has returned, so the count is checked
    // repeatedly for a while.
    QTRY_COMPARE(w->fosFile().VisitedWorldspaces.size(), size_t(3));
    QVERIFY2(undoText.startsWith("Undo Delete 1 ["), qPrintable(undoText));
    // With nothing to redo, the item has its bare name and is disabled.
    QCOMPARE(redoText, QString("Redo"));
    QVERIFY(!redoEnabled);
}

bool TestHistory::fromTreeMenu(const TNodePath &path, const char *action, bool *menuShown)
{
    const QModelIndex node = w->structureModel()->indexOf(path);
    // Opens each branch above the node, since a node inside a closed branch has no rectangle to
    // click on.
    for (QModelIndex up = node.parent(); up.isValid(); up = up.parent())
        tree()->expand(up);
    // The view lays out the opened branches when the event loop runs on.
    QCoreApplication::processEvents();
    tree()->scrollTo(node);
    // In the viewport's coordinates; the click below maps the point to the window, which receives
    // it.
    const QPoint at = tree()->visualRect(node).center();
    bool found = false;
    bool shown = false;
    // Set before the click for the same reason as in contextMenuNamesTheSteps. No popup, or a
    // popup that is not a menu, leaves both flags false.
    QTimer::singleShot(0, w, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        shown = true;
        if (auto *item = menu->findChild<QAction *>(action)) {
            found = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        }
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    // Through the window system, so that the window makes the context menu event itself.
    QTest::mouseClick(w->windowHandle(), Qt::RightButton, {}, tree()->viewport()->mapTo(w, at));
    if (menuShown)
        *menuShown = shown;
    // The offscreen platform leaves no window active once the menu has gone, so the window's
    // keys would reach nobody.
    w->activateWindow();
    // The wait comes first so that it happens whether or not the item was found. A window that
    // does not become active also gives false.
    return QTest::qWaitForWindowActive(w) && found;
}

void TestHistory::pluginRenamedFromTheTreeMenuIsUndone()
{
    open();
    const QString old = pluginName(2);
    const TNodePath node = P({7, 1, 2});
    QVERIFY(nodeText(node).endsWith(old));
    // Only a plugin's own node offers it.
    bool menuShown = false;
    // The plugin list's own node must bring up a menu without the item. menuShown tells that apart
    // from no menu at all, for which the return value is false too.
    QVERIFY(!fromTreeMenu(P({7, 1}), "miRenamePlugin", &menuShown));
    QVERIFY(menuShown);
    QVERIFY(w->textQuestions.isEmpty());

    // The spaces around the name are there to be trimmed; the checks below expect the name without
    // them.
    w->textAnswers = {"  Renamed Mod.esp "};
    QVERIFY(fromTreeMenu(node, "miRenamePlugin"));
    QCOMPARE(w->textQuestions, QStringList({"Rename plugin|Type the plugin's new file name"}));
    QCOMPARE(w->testDialogs().textPrefills, QStringList({old}));
    QVERIFY(w->messages.isEmpty());
    QCOMPARE(pluginName(2), QString("Renamed Mod.esp"));
    QVERIFY(nodeText(node).endsWith("Renamed Mod.esp"));
    QCOMPARE(currentPath(), node);
    auto *edit = w->findChild<QLineEdit *>("edWString");
    QVERIFY(edit && edit->isVisible());
    QCOMPARE(edit->text(), QString("Renamed Mod.esp"));
    QVERIFY(modifiedShown());
    QCOMPARE(w->history().count(), 1);
    // The step is named after the old name, the one the plugin had before it was renamed.
    QCOMPARE(w->history().undoText(), "Undo Rename plugin " + old);

    undoKey(tree());
    QCOMPARE(pluginName(2), old);
    QVERIFY(nodeText(node).endsWith(old));
    QCOMPARE(currentPath(), node);
    QCOMPARE(edit->text(), old);
    QVERIFY(!modifiedShown());

    redoKey(tree());
    QCOMPARE(pluginName(2), QString("Renamed Mod.esp"));
    QCOMPARE(edit->text(), QString("Renamed Mod.esp"));
    QVERIFY(modifiedShown());
    // Leaving the renamed node writes nothing of its own: the rename is the only step.
    QTest::keyClick(tree(), Qt::Key_Up);
    QCOMPARE(w->history().count(), 1);

    undoKey(tree());
    QCOMPARE(savedBytes("undone.fos"), m_sampleBytes);
}

// Tries names for a light plugin that must be refused, plus a cancelled box. After each, both
// plugin lists, the history and the modified mark must be as before; a name corrected in the box
// that returns is then accepted.
void TestHistory::pluginRenameRefusesWhatTheSaveCannotTake()
{
    open();
    const TFOSFile before = w->fosFile();
    const TNodePath light = P({7, 2, 0});
    // A regular plugin's name, tried on a light plugin: the two lists may not share a name, and
    // upper and lower case count as equal.
    const QString taken = pluginName(1);
    // An empty `text` marks the case where no message is expected.
    struct Case
    {
        const char *what;
        QString typed;
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };
    const Case cases[] = {
        {"a regular plugin's name in another case", taken.toUpper(), QMessageBox::Warning,
         "Warning", taken + " already exists on plugins list"},
        {"a character the code page lacks", QString::fromUtf8("\u03A9mega.esl"),
         QMessageBox::Critical, "Error",
         QString::fromUtf8("Character \"\u03A9\" (U+03A9) cannot be stored in the save's "
                           "8-bit text (Windows-1252).")},
        {"cancelled", QString(), QMessageBox::NoIcon, {}, {}},
    };
    const QString lightName =
        QString::fromStdString(WStringToStr(w->fosFile().PluginInfo.LightPlugins[0]));
    for (const Case &c : cases) {
        // All cases run in one window, so what the earlier case recorded is cleared first.
        w->messages.clear();
        w->testDialogs().textPrefills.clear();
        // Only one answer is queued. When the name is refused and the box returns, no answer is
        // left, which counts as cancelling and ends the rename.
        w->textAnswers = {c.typed};
        QVERIFY2(fromTreeMenu(light, "miRenamePlugin"), c.what);
        if (c.text.isEmpty()) {
            QVERIFY2(w->messages.isEmpty(), c.what);
        } else {
            QVERIFY2(w->messages.size() == 1, c.what);
            QCOMPARE(w->messages[0].icon, c.icon);
            QCOMPARE(w->messages[0].title, c.title);
            QCOMPARE(w->messages[0].text, c.text);
        }
        QVERIFY(w->fosFile().PluginInfo.Plugins == before.PluginInfo.Plugins);
        QVERIFY(w->fosFile().PluginInfo.LightPlugins == before.PluginInfo.LightPlugins);
        QCOMPARE(w->history().count(), 0);
        QVERIFY(!modifiedShown());
        // A refused name is asked for again, the box holding what was typed.
        const QStringList prefills = c.text.isEmpty() ? QStringList{lightName}
                                                      : QStringList{lightName, c.typed};
        QCOMPARE(w->testDialogs().textPrefills, prefills);
    }
    // Mended in the box that came back, the name is taken.
    w->messages.clear();
    // The first answer is refused with one message and the second is taken, which leaves a single
    // step in the history.
    w->textAnswers = {taken, "Mended.esl"};
    QVERIFY(fromTreeMenu(light, "miRenamePlugin"));
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(QString::fromStdString(WStringToStr(w->fosFile().PluginInfo.LightPlugins[0])),
             QString("Mended.esl"));
    QCOMPARE(w->history().count(), 1);
}

void TestHistory::renameBoxIsWideEnoughForALongName()
{
    // In the first case the box opens with a short name and must still have room for a long one;
    // in the second it opens with the long name itself.
    const struct
    {
        QString start; // the old name the box holds
        QString fits;  // a name the box shows whole
    } cases[] = {
        {"Fallout4.esm", "Quiet Wasteland - Settlement Overhaul and Weather Extended.esp"},
        {"Quiet Wasteland - Settlement Overhaul and Weather of the Commonwealth, Extended "
         "Edition.esp",
         "Quiet Wasteland - Settlement Overhaul and Weather of the Commonwealth, Extended "
         "Edition.esp"},
    };
    for (const auto &c : cases) {
        // The real dialogs, not the window's test answers, because the size of an actual box is
        // measured.
        TWindowDialogs dialogs;
        int fieldWidth = 0;
        int textWidth = 0;
        int boxWidth = 0;
        int room = 0;
        bool shown = false;
        // askText returns only when its box is closed, so the measuring is done by a timer that
        // fires while the box is open. It then rejects the box, which makes askText return an
        // empty string.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = true;
            auto *field = box->findChild<QLineEdit *>();
            fieldWidth = field->width();
            textWidth = field->fontMetrics().horizontalAdvance(c.fits);
            boxWidth = box->width();
            // On a screen with 800 pixels available this is 800 * 9 / 10 = 720.
            room = box->screen()->availableGeometry().width() * 9 / 10;
            box->reject();
        });
        QVERIFY(dialogs.askText(w, "Rename plugin", "Type the plugin's new file name", c.start)
                    .isEmpty());
        QVERIFY(shown);
        // The box never grows past nine tenths of the screen. Where that leaves room for the name
        // beside the box's margins, the field shows it whole; where the font is too wide for the
        // screen (800 pixels offscreen, a font without real glyphs), the box takes all the room.
        if (textWidth + (boxWidth - fieldWidth) < room)
            QVERIFY2(fieldWidth > textWidth,
                     qPrintable(QString("%1 <= %2").arg(fieldWidth).arg(textWidth)));
        else
            QCOMPARE(boxWidth, room);
    }
}

// Supplies main() with a QApplication, which widgets need. The class with Q_OBJECT is defined in a
// .cpp, so its generated moc code is included right after.
QTEST_MAIN(TestHistory)
#include "tst_history.moc"
