/*
 * Drives the whole main window through its controls, in one test per behaviour, and checks three
 * places against each other: the pages on screen, the save model in memory and the files written
 * to disk. Each test gets a new window, opens a generated sample, selects tree nodes by path and
 * looks at what the page, the model and the recorded messages then hold. An edit reaches the model
 * when its node is left or a save begins, so many tests type on one node and then select another.
 * Work that blocks, such as a load, an export or a modal box, is acted on from a zero timer queued
 * beforehand, which fires inside the event loop of that work. Dialog answers and message boxes go
 * through the test window, which takes prepared answers and keeps what was shown.
 */
#include "app/tfmain.h"
#include "testwindow.h"

#include "app/uhelper.h"
#include "browser/filenames.h"
#include "browser/structuremodel.h"
#include "controls/styled/tglassbutton.h"
#include "controls/thexeditor.h"
#include "edits/formspage.h"
#include "edits/listviews.h"
#include "model/save/compression.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/text/vocabulary.h"
#include "../realsaves.h"
#include "../systemreasons.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace quillmark;

namespace {

// A path is a list of child positions below the root: P({}) is the file itself, P({2, 2}) the
// player name in the header, P({11, 4, cfData}) the data of the fifth change form. Positions count
// from 0, while the captions of the forms count from 1.
const auto P = TNodePath::of;

} // namespace

// Qt Test runs the private slots in the order declared, with init and cleanup around each test.
// The tests share only the folder and the sample file; window, model and messages start afresh
// each time, so a test may be run alone.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithNoFile();
    void controlsCarryTheirNames();
    void openShowsTheTree();
    void cancelledOpenKeepsTheFile();
    void failedOpenLeavesNoFile();
    void breakDuringLoadLeavesNoFile();
    void nothingButBreakActsDuringALoad();
    void closingDuringALoadBreaksItFirst();
    void saveModesRebuildTheTree();
    void saveOverTheOpenFileRewritesIt();
    void saveCommitsAnOpenEditEvenWhenCancelled();
    void failedSaveKeepsTheFileAndSaysSo();
    void floatThatDoesNotConvertIsRefused();
    void stringAndFlagEditsAreStored();
    void dataPageShowsInflatedBytesAndCommitsOnLeave();
    void damagedFormDataHidesTheEditor();
    void typedBytesReachTheSavedFile();
    void globalDataListsDoNotWriteTheHexEditorBack();
    void currentStatisticsTabStandsOut();
    void directSelectionCommitsThePendingEdit();
    void valuePagesTakeKeysAndMouse();
    void refusedStringKeepsItsNodeSelected();
    void structureButtonsFollowTheSelection();
    void ctrlCCopiesTheCaption();
    void typingSearchesByPrefix();
    void controlsFollowTheWindowWidth();
    void statusBarElidesTheMiddle();
    void f3TogglesSearchOnlyWithAFile();
    void droppedSaveOpens();
    void namesBeyondAsciiOpenAndSave();
    void realSaveOpens();
    void treeCaptionsAreNeverCutOff();
    void aboutTextIsOneLine();
    void formsListFollowsTheTree();
    void formsListRowsDeleteAndJump();
    void formsExportsRunWithProgressAndBreak();

private:
    // Returns an empty string when the sample could not be written, so a caller can tell a failed
    // write from a file name.
    QString writeSample(const QString &name, uint32_t forms, uint8_t formVersion = 68);
    QModelIndex select(const TNodePath &path);
    QString nodeText(const TNodePath &path);
    TGlassButton *button(const char *caption);

    // Shared by all the tests and removed with the test object. QFile::copy does not overwrite, so
    // each test that copies into it needs a file name of its own.
    QTemporaryDir m_dir;
    // The 60-form save most tests open. A test that saves must answer the dialog with another
    // name, or work on a copy, since later tests count on its contents.
    QString m_sample;
    TTestWindow *w = nullptr;
};

QString TestMainWindow::writeSample(const QString &name, uint32_t forms, uint8_t formVersion)
{
    // The seed is fixed at 5, so two samples asked for with the same count and form version come
    // from the same input, and positions found in one run hold in the next.
    TFOSFile f = MakeSampleSave({forms, 5, formVersion});
    const QString path = m_dir.filePath(name);
    if (SaveFOSFile(f, QFile::encodeName(path).toStdString()) != 0)
        return {};
    return path;
}

void TestMainWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_sample = writeSample("sample.fos", 60);
    QVERIFY(!m_sample.isEmpty());
}

void TestMainWindow::init()
{
    // Shown at once because isVisible() is false for every child of a hidden window, which would
    // make the visibility checks of the tests meaningless. Activation is not waited for;
    // formsListRowsDeleteAndJump, which needs it, does so itself.
    w = new TTestWindow;
    w->show();
}

void TestMainWindow::cleanup()
{
    // Deleting the window here also ends timers that were queued with it as their context, so none
    // of them can fire in the next test.
    delete w;
    w = nullptr;
}

QModelIndex TestMainWindow::select(const TNodePath &path)
{
    // Goes through the tree's own current index, as a click would, so the page being left is
    // committed and the new one filled. Selecting the node that is already current changes nothing
    // and commits nothing, which is why the tests move to a different node to store an edit.
    const QModelIndex idx = w->structureModel()->indexOf(path);
    w->findChild<QTreeView *>("vtStructure")->setCurrentIndex(idx);
    return idx;
}

QString TestMainWindow::nodeText(const TNodePath &path)
{
    return w->structureModel()->data(w->structureModel()->indexOf(path)).toString();
}

TGlassButton *TestMainWindow::button(const char *caption)
{
    // Looks up the object name, not the text drawn. The name "x" is the Break button, which exists
    // only while the progress display does, so the pointer is null outside a running load or
    // export.
    return w->findChild<TGlassButton *>(caption);
}

void TestMainWindow::startsWithNoFile()
{
    QVERIFY(w->currentFileName().isEmpty());
    QVERIFY(!w->findChild<QWidget *>("pnStructure")->isVisible());
    QVERIFY(!w->findChild<QWidget *>("pcEditors")->isVisible());
    QVERIFY(!w->findChild<QWidget *>("pnStatus")->isVisible());
    QVERIFY(w->findChild<QWidget *>("imLogo")->isVisible());
    QVERIFY(button("Open")->isVisible());
    for (const char *hidden : {"Save", "Player ACHR", "Player NPC", "btnReport", "Delete", "Add"})
        QVERIFY2(!button(hidden)->isVisible(), hidden);
    QVERIFY(w->windowTitle().startsWith("Quillmark "));
}

void TestMainWindow::controlsCarryTheirNames()
{
    for (const char *name :
         {"pnStructure", "spSplit",   "pnWorkplace",   "imLogo",          "lbLink",
          "pnStatus",    "pcEditors", "vtStructure",   "pnSearch",        "edSearch",
          "sgHeader",    "pnData",    "edWString",     "edFloat",         "tvFlags",
          "pmSave",      "btnReport", "edFormsFilter", "lvReportPlugins", "lvCompare"})
        QVERIFY2(w->findChild<QObject *>(name), name);
    for (const char *name : {"Open", "Player ACHR", "Player NPC", "Delete", "Add", "Save", "Export",
                             "Import", "Fill zeros", "Search"})
        QVERIFY2(button(name), name);
    // The order is pinned as well as the names: a page inserted in the middle shifts the index of
    // all pages after it and fails here.
    auto *pages = w->findChild<QStackedWidget *>("pcEditors");
    const QStringList order = {"tsMain",     "tsScreen",  "tsData",   "tsForms",  "tsInteger",
                               "tsReadCalc", "tsString",  "tsFloat",  "tsFlags",  "tsGD01",
                               "tsGD04",     "tsPapyrus", "tsReport", "tsCompare"};
    QCOMPARE(pages->count(), order.size());
    for (int i = 0; i < pages->count(); ++i)
        QCOMPARE(pages->widget(i)->objectName(), order[i]);
    QCOMPARE(w->findChild<QAction *>("pmiNormal")->text(), QString("&Normal"));
    QCOMPARE(w->findChild<QAction *>("pmiUncompress")->text(), QString("&Uncompressed"));
    QCOMPARE(w->findChild<QAction *>("pmiCompress")->text(), QString("Max &compress"));
}

void TestMainWindow::openShowsTheTree()
{
    // Prepared answer for the open dialog; with none left the dialog counts as cancelled, which
    // cancelledOpenKeepsTheFile uses.
    w->openAnswers = {m_sample};
    button("Open")->click();
    QVERIFY(w->messages.isEmpty());
    QCOMPARE(w->currentFileName(), m_sample);
    QVERIFY(w->findChild<QWidget *>("vtStructure")->isVisible());
    QVERIFY(button("Save")->isVisible());
    QVERIFY(button("Player ACHR")->isVisible());
    QCOMPARE(nodeText(P({})), QString("sample.fos"));
    auto *tree = w->findChild<QTreeView *>("vtStructure");
    // After a load the root is current and expanded, so the sections of the save are in view and
    // the page belonging to the file is shown without a click.
    QCOMPARE(w->structureModel()->pathOf(tree->currentIndex()), P({}));
    QVERIFY(tree->isExpanded(tree->currentIndex()));
    QCOMPARE(w->findChild<QStackedWidget *>("pcEditors")->currentWidget()->objectName(),
             QString("tsMain"));
    QVERIFY(w->findChild<QWidget *>("pcEditors")->isVisible());
    QVERIFY(!w->isBusy());
    QVERIFY(!w->findChild<QWidget *>("x")); // the progress display is gone
    QVERIFY(!w->findChild<QWidget *>("pbProgress"));
}

void TestMainWindow::cancelledOpenKeepsTheFile()
{
    w->OpenFile(m_sample);
    w->btnOpenClick(); // no answer: cancelled
    QCOMPARE(w->currentFileName(), m_sample);
    QVERIFY(HoldsSave(w->fosFile()));
    // The one top-level row is the file node, so the tree is still filled. With no file the count
    // is 0, as failedOpenLeavesNoFile checks.
    QCOMPARE(w->structureModel()->rowCount(), 1);
}

void TestMainWindow::failedOpenLeavesNoFile()
{
    QFile::copy(m_sample, m_dir.filePath("cut.fos"));
    QFile cut(m_dir.filePath("cut.fos"));
    QVERIFY(cut.resize(27)); // inside the player name
    const QString junk = m_dir.filePath("junk.fos");
    QFile junkFile(junk);
    QVERIFY(junkFile.open(QIODevice::WriteOnly));
    // These 17 bytes are more than the 12 characters of FO4_SAVEGAME but too few for a header. The
    // expected text shows that the wrong start is reported rather than the early end, at step 5
    // and not at a later one.
    junkFile.write("not a save at all"); // ends in the version, after the magic
    junkFile.close();
    // The file as it was chosen, in the system's own separators, why it cannot be read, in the
    // system's words, and the step.
    const QString missing = m_dir.filePath("missing.fos");
    const auto shown = [](const QString &path) { return QDir::toNativeSeparators(path); };
    const struct
    {
        QString file;
        QString text;
    } cases[] = {
        {missing, "Can't open " + shown(missing) + ": " + SystemReasonOpening(missing) +
                      ".\nRead error in step: 2"},
        {cut.fileName(), shown(cut.fileName()) + " ends before all of its data could be read: "
                                                 "the save is cut short.\nRead error in step: 7"},
        {junk, shown(junk) + " is not a Fallout 4 save: it does not start with FO4_SAVEGAME.\n"
                             "Read error in step: 5"},
    };
    // A good file is opened before each bad one, so the checks show that a failed load drops the
    // save that was open and does not fall back to it. Clearing the messages makes the count of 1
    // belong to the failed load alone.
    for (const auto &c : cases) {
        w->OpenFile(m_sample);
        QCOMPARE(w->currentFileName(), m_sample);
        w->messages.clear();
        w->OpenFile(c.file);
        QCOMPARE(w->messages.size(), 1);
        QCOMPARE(w->messages[0].title, QString("Error"));
        QCOMPARE(w->messages[0].icon, QMessageBox::Critical);
        QCOMPARE(w->messages[0].text, c.text);
        QVERIFY(w->currentFileName().isEmpty());
        QVERIFY(!HoldsSave(w->fosFile()));
        QVERIFY(w->fosFile().ChangeForms.empty());
        QVERIFY(!w->findChild<QWidget *>("pnStructure")->isVisible());
        QVERIFY(!button("Save")->isVisible());
        QCOMPARE(w->structureModel()->rowCount(), 0);
    }
}

void TestMainWindow::breakDuringLoadLeavesNoFile()
{
    const QString big = writeSample("break.fos", 3000);
    w->OpenFile(m_sample);
    w->messages.clear();
    // Queued before OpenFile, which returns only when the load is over. The timer fires when the
    // load lets events in, and only then is there an "x" button to click.
    QTimer::singleShot(0, w, [this] { button("x")->click(); });
    w->OpenFile(big);
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(w->messages[0].title, QString("Information"));
    QCOMPARE(w->messages[0].text, QString("User break"));
    QCOMPARE(w->messages[0].icon, QMessageBox::Information);
    // The sample open before is gone too: its model was given up when the load began, so a break
    // ends in the same empty state as a failed open.
    QVERIFY(w->currentFileName().isEmpty());
    QVERIFY(!HoldsSave(w->fosFile()));
    QVERIFY(!w->findChild<QWidget *>("pnStructure")->isVisible());
}

void TestMainWindow::nothingButBreakActsDuringALoad()
{
    const QString big = writeSample("busy.fos", 3000);
    w->OpenFile(m_sample);
    bool checked = false;
    // A failed QVERIFY inside the lambda returns from the lambda only, and the load carries on.
    // The flag is set first, so the check after OpenFile tells a lambda that never ran from one
    // whose checks failed.
    QTimer::singleShot(0, w, [&] {
        checked = true;
        QVERIFY(w->isBusy());
        // The tree holds nothing that points into the model being read.
        QCOMPARE(w->structureModel()->rowCount(), 0);
        // Disabling the panels and buttons covers the mouse and keyboard; the direct calls further
        // down show that the window's own functions refuse as well.
        QVERIFY(!w->findChild<QWidget *>("pnStructure")->isEnabled());
        QVERIFY(!w->findChild<QWidget *>("pcEditors")->isEnabled());
        QVERIFY(!button("Open")->isEnabled());
        QVERIFY(!button("Save")->isEnabled());
        QVERIFY(button("x")->isEnabled());
        QVERIFY(w->findChild<QWidget *>("pbProgress")->isVisible());
        QVERIFY(!w->findChild<QWidget *>("pnStatus")->isVisible());
        w->OpenFile(m_sample); // refused while the load runs
        // Called directly because the Save button is disabled. The count of save dialogs staying
        // at 0 shows the refusal comes before the user is asked for a name.
        w->pmiClick(TSaveMode::Normal);
        QCOMPARE(w->saveDialogs, 0);
    });
    w->OpenFile(big);
    QVERIFY(checked);
    // The refusals are silent, and the load they came in the middle of ends normally: the name and
    // the 3000 forms are those of the large file, not of the 60-form sample asked for during it.
    QVERIFY(w->messages.isEmpty());
    QCOMPARE(w->currentFileName(), big);
    QCOMPARE(w->fosFile().ChangeForms.size(), size_t(3000));
    QVERIFY(button("Open")->isEnabled());
}

void TestMainWindow::closingDuringALoadBreaksItFirst()
{
    const QString big = writeSample("closing.fos", 3000);
    // The close request arrives inside the load, while the model is being filled. It has to stop
    // the load first and hide the window afterwards; the window object itself must outlive this,
    // as the checks below and cleanup still use it.
    QTimer::singleShot(0, w, [this] { w->close(); });
    w->OpenFile(big);
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(w->messages[0].text, QString("User break"));
    QVERIFY(!w->isVisible());
    QVERIFY(!HoldsSave(w->fosFile()));
}

void TestMainWindow::saveOverTheOpenFileRewritesIt()
{
    const QString own = m_dir.filePath("own.fos");
    QVERIFY(QFile::copy(m_sample, own));
    w->OpenFile(own);
    // Set in the model without any page open, so the value 777 can only be found in the reread
    // file if the save really wrote the model over it.
    w->fosFile().Header.SaveNumber = 777;
    w->saveAnswers = {own};
    w->findChild<QAction *>("pmiCompress")->trigger();
    QVERIFY(w->messages.isEmpty());
    QCOMPARE(w->currentFileName(), own);
    // The label equals the full name only while the name fits its width; statusBarElidesTheMiddle
    // covers the narrow case.
    QCOMPARE(w->findChild<QLabel *>("pnStatus")->text(), own);
    TFOSFile reread;
    QCOMPARE(LoadFOSFile(reread, QFile::encodeName(own).toStdString()), 0);
    QCOMPARE(reread.Header.SaveNumber, 777u);
    QCOMPARE(reread.ChangeForms.size(), w->fosFile().ChangeForms.size());
}

void TestMainWindow::saveModesRebuildTheTree()
{
    w->OpenFile(m_sample);
    // A copy, since both saves below rewrite the lengths and data in the live model and the
    // expected values are those from before.
    const TFOSFile original = w->fosFile();
    size_t compressed = 0;
    // The search ends only at a compressed form, so the generated sample has to contain one. Other
    // tests here look for their form in the same way.
    while (!original.ChangeForms[compressed].isCompressed())
        ++compressed;
    const int pos = int(compressed);

    const QString plain = m_dir.filePath("plain.fos");
    w->saveAnswers = {plain};
    w->findChild<QAction *>("pmiUncompress")->trigger();
    QVERIFY(w->messages.isEmpty());
    QCOMPARE(w->currentFileName(), plain);
    QCOMPARE(w->findChild<QLabel *>("pnStatus")->text(), plain);
    // A Length 2 of 0 marks a form as stored plain, and Length 1 is then the size of the plain
    // bytes. A form with lengths 100 and 400 thus becomes 400 and 0. Reading this through the tree
    // shows that its texts were rebuilt after the save.
    QCOMPARE(nodeText(P({11, pos, cfLength2})), QString("Length 2: 0"));
    QCOMPARE(nodeText(P({11, pos, cfLength1})),
             "Length 1: " + QString::number(original.ChangeForms[compressed].Length2));

    const QString packed = m_dir.filePath("packed.fos");
    w->saveAnswers = {packed};
    w->findChild<QAction *>("pmiCompress")->trigger();
    QVERIFY(w->messages.isEmpty());
    QVERIFY(w->fosFile().ChangeForms[compressed].isCompressed());
    // Packing again brings the inflated size back into Length 2. Length 1 is not compared, because
    // the size of the packed data depends on how hard it was compressed.
    QCOMPARE(nodeText(P({11, pos, cfLength2})),
             "Length 2: " + QString::number(original.ChangeForms[compressed].Length2));
}

void TestMainWindow::saveCommitsAnOpenEditEvenWhenCancelled()
{
    w->OpenFile(m_sample);
    select(P({2, 2})); // player name
    w->findChild<QLineEdit *>("edWString")->setText("Nora");
    // The page is committed before the dialog comes up, so cancelling gives up the save but not
    // the edit: the name is in the model and the tree while the current file stays the same.
    w->findChild<QAction *>("pmiNormal")->trigger(); // dialog cancelled
    QCOMPARE(w->saveDialogs, 1);
    QCOMPARE(WStringToStr(w->fosFile().Header.PlayerName), std::string("Nora"));
    QCOMPARE(nodeText(P({2, 2})), QString("Player name: Nora"));
    QCOMPARE(w->currentFileName(), m_sample);
}

void TestMainWindow::failedSaveKeepsTheFileAndSaysSo()
{
    w->OpenFile(m_sample);
    const QString blocked = m_dir.filePath("no-such-folder/out.fos");
    // The parent folder does not exist, so the file cannot be created, whatever rights the user
    // has.
    w->saveAnswers = {blocked};
    w->findChild<QAction *>("pmiNormal")->trigger();
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(w->messages[0].title, QString("Error"));
    QVERIFY2(w->messages[0].text.startsWith("Write error in step: "),
             qPrintable(w->messages[0].text));
    // Nothing was there to be left as it was.
    QVERIFY(w->messages[0].text.endsWith("The file was not created."));
    QCOMPARE(w->currentFileName(), m_sample);
    QVERIFY(HoldsSave(w->fosFile()));
    QVERIFY(w->findChild<QWidget *>("vtStructure")->isVisible());

    // A model that does not hold a save is refused before anything is written.
    w->messages.clear();
    // The start marker is what makes a model count as a save. With it zeroed the model is refused
    // with a message of its own, and the missing output file shows that the refusal came before
    // writing.
    w->fosFile().Magic.fill(0);
    const QString refused = m_dir.filePath("refused.fos");
    w->saveAnswers = {refused};
    w->findChild<QAction *>("pmiNormal")->trigger();
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(w->messages[0].text, QString("Wrong data"));
    QVERIFY(!QFile::exists(refused));
}

void TestMainWindow::floatThatDoesNotConvertIsRefused()
{
    w->OpenFile(m_sample);
    const float before = w->fosFile().Header.PlayerCurrentExperience;
    // A lone sign, a second decimal point and plain letters each fail to convert. The spaces added
    // around the text must be gone from the message, which names only the text between them.
    for (const char *text : {"-", "1.2.3", "abc"}) {
        select(P({2, 8}));
        QCOMPARE(w->findChild<QStackedWidget *>("pcEditors")->currentWidget()->objectName(),
                 QString("tsFloat"));
        w->messages.clear();
        w->findChild<QLineEdit *>("edFloat")->setText(QString(" ") + text + " ");
        // Leaving the node triggers the conversion. Unlike a refused string, a refused number does
        // not hold the selection back: the old value stays in the model and the typed text is
        // dropped.
        select(P({2, 9}));
        QCOMPARE(w->messages.size(), 1);
        QCOMPARE(w->messages[0].text, QString("Wrong float value: ") + text);
        QCOMPARE(w->messages[0].title, QString("Error"));
        QCOMPARE(w->fosFile().Header.PlayerCurrentExperience, before);
        QCOMPARE(*w->editedNode(), P({2, 9})); // the selection still moved on
    }
    w->messages.clear();
    // Typed on {2, 9}, where the loop left the selection. The value 1e300 is a valid number for a
    // double but far above the largest float, about 3.4e38, so it gets the overflow message and
    // not the one for wrong text.
    w->findChild<QLineEdit *>("edFloat")->setText("1e300");
    select(P({2}));
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(w->messages[0].text, QString("Floating point overflow"));

    select(P({2, 9}));
    // The exponent form is accepted and shown back in plain notation: -2.5E3 is stored as -2500.
    w->findChild<QLineEdit *>("edFloat")->setText("-2.5E3");
    select(P({2}));
    QCOMPARE(w->fosFile().Header.PlayerLevelUpExperience, -2500.0f);
    QCOMPARE(nodeText(P({2, 9})), QString("Player level up experience: -2500"));
}

void TestMainWindow::stringAndFlagEditsAreStored()
{
    w->OpenFile(m_sample);
    // An untouched string keeps its bytes, even those without a character of their own.
    w->fosFile().Header.PlayerLocation = StrToWString(std::string("Caf\x81", 4));
    // Opens the page on the string and leaves without typing. Writing back what the field shows
    // would risk changing byte 0x81, so the four bytes must come through untouched.
    select(P({2, 4}));
    select(P({2, 5}));
    QCOMPARE(WStringToStr(w->fosFile().Header.PlayerLocation), std::string("Caf\x81", 4));

    select(P({2, 4}));
    w->findChild<QLineEdit *>("edWString")->setText(QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC"));
    select(P({2, 5}));
    // In the save's code page each character is one byte: é is E9 and the euro sign 80. The six
    // characters therefore give a length of 6, where UTF-8 would need 9 bytes.
    QCOMPARE(WStringToStr(w->fosFile().Header.PlayerLocation), std::string("Caf\xE9 \x80"));
    QCOMPARE(w->fosFile().Header.PlayerLocation.Length(), 6);

    // Item n of the list stands for bit n. 0x401 has bits 0 and 10 set; clearing item 0 and
    // checking item 31 leaves 0x400 + 0x80000000 = 0x80000400, which is 2147484672 in decimal.
    w->fosFile().ChangeForms[0].ChangeFlags = 0x401;
    select(P({11, 0, cfChangeFlags}));
    auto *flags = w->findChild<QTreeWidget *>("tvFlags");
    QCOMPARE(flags->topLevelItemCount(), 32);
    QCOMPARE(flags->topLevelItem(10)->checkState(0), Qt::Checked);
    flags->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    flags->topLevelItem(31)->setCheckState(0, Qt::Checked);
    select(P({11, 0}));
    QCOMPARE(w->fosFile().ChangeForms[0].ChangeFlags, 0x80000400u);
    QCOMPARE(nodeText(P({11, 0, cfChangeFlags})), QString("Change flags: [0x80000400] 2147484672"));
}

void TestMainWindow::dataPageShowsInflatedBytesAndCommitsOnLeave()
{
    w->OpenFile(m_sample);
    size_t pos = 0;
    while (!w->fosFile().ChangeForms[pos].isCompressed())
        ++pos;
    // Copied, because leaving the data page replaces the lengths and the stored bytes of the form
    // in the model.
    const TChangeForm before = w->fosFile().ChangeForms[pos];
    select(P({11, int(pos), cfData}));
    QCOMPARE(w->findChild<QStackedWidget *>("pcEditors")->currentWidget()->objectName(),
             QString("tsData"));
    QVERIFY(w->findChild<QWidget *>("pcEditors")->isVisible());
    // The editor holds the inflated bytes, so its size matches Length 2 and not the size of the
    // stored data.
    QCOMPARE(w->hexBytes().DataSize(), size_t(before.Length2));

    std::vector<uint8_t> bytes(w->hexBytes().DataSize());
    w->hexBytes().GetData(bytes.data(), bytes.size());
    // Growing the data by ten bytes makes the commit change both lengths, so one left at its old
    // value would be caught.
    bytes.resize(bytes.size() + 10, 0xAA);
    w->hexBytes().SetData(bytes.data(), bytes.size());
    select(P({11, int(pos)}));

    const TChangeForm &after = w->fosFile().ChangeForms[pos];
    // After the commit Length 2 is the size of the edited bytes and Length 1 the size of the newly
    // packed data. The packed bytes themselves are not compared; inflating them must give the
    // edited bytes back.
    QCOMPARE(after.Length2, uint32_t(bytes.size()));
    QCOMPARE(after.Length1, uint32_t(after.Data.size()));
    TBytes inflated = after.Data;
    QVERIFY(DecompressData(inflated, after.Length2));
    QCOMPARE(inflated.toVector(), bytes);
    QCOMPARE(nodeText(P({11, int(pos), cfLength2})), "Length 2: " + QString::number(bytes.size()));
}

void TestMainWindow::typedBytesReachTheSavedFile()
{
    w->OpenFile(m_sample);
    size_t pos = 0;
    while (!w->fosFile().ChangeForms[pos].isCompressed())
        ++pos;
    // A copy that is inflated in place, since DecompressData replaces its argument; the form in
    // the model keeps its packed bytes.
    TBytes original = w->fosFile().ChangeForms[pos].Data;
    QVERIFY(DecompressData(original, w->fosFile().ChangeForms[pos].Length2));

    select(P({11, int(pos), cfData}));
    auto *hex = w->findChild<THexEditor *>("heData");
    QVERIFY(hex && hex->isVisible());
    hex->setFocus();
    // Six hex digits make three bytes. They replace bytes and insert none, so the inflated length
    // after the save must equal the original one.
    QTest::keyClicks(hex, "c0ffee"); // overwrites the first three bytes
    // Moving to the next form commits the typed bytes before the save starts.
    select(P({11, int(pos) + 1}));

    const QString out = m_dir.filePath("typed.fos");
    w->saveAnswers = {out};
    w->findChild<QAction *>("pmiCompress")->trigger();
    QVERIFY(w->messages.isEmpty());

    TFOSFile saved;
    QCOMPARE(LoadFOSFile(saved, QFile::encodeName(out).toStdString()), 0);
    const TChangeForm &cf = saved.ChangeForms[pos];
    QCOMPARE(cf.Length2, uint32_t(original.size()));
    TBytes inflated = cf.Data;
    QVERIFY(DecompressData(inflated, cf.Length2));
    std::vector<uint8_t> expected = original.toVector();
    expected[0] = 0xC0;
    expected[1] = 0xFF;
    expected[2] = 0xEE;
    QCOMPARE(inflated.toVector(), expected);
}

void TestMainWindow::damagedFormDataHidesTheEditor()
{
    w->OpenFile(m_sample);
    size_t pos = 0;
    while (!w->fosFile().ChangeForms[pos].isCompressed())
        ++pos;
    TChangeForm &cf = w->fosFile().ChangeForms[pos];
    // The form now claims 1000 bytes more than its stream holds, so inflating cannot reach the
    // stated size. The page is hidden instead of showing partial data.
    cf.Length2 += 1000; // more than the stream inflates to
    const TBytes stored = cf.Data;
    select(P({11, int(pos), cfData}));
    QVERIFY(!w->findChild<QWidget *>("pcEditors")->isVisible());
    // With no edited node there is nothing to write back, so leaving the node keeps the damaged
    // form's stored bytes exactly as they were.
    QVERIFY(!w->editedNode());
    select(P({11, int(pos)}));
    QCOMPARE(cf.Data, stored);
    QVERIFY(w->messages.isEmpty());
}

void TestMainWindow::globalDataListsDoNotWriteTheHexEditorBack()
{
    w->OpenFile(m_sample);
    const TBytes stats = w->fosFile().GlobalDataTable1[0].Data;
    // The hex editor keeps these bytes after the page changes to the statistics lists. If leaving
    // {9, 0} wrote the editor back like a data page does, they would end up in the first entry of
    // table 1, whose copy is compared at the end.
    select(P({10, 1, gdData})); // some other bytes in the hex editor
    select(P({9, 0}));
    QCOMPARE(w->findChild<QStackedWidget *>("pcEditors")->currentWidget()->objectName(),
             QString("tsGD01"));
    QVERIFY(w->findChild<QTreeView *>("vtStructure")
                ->isExpanded(w->structureModel()->indexOf(P({9, 0}))));
    select(P({2}));
    QCOMPARE(w->fosFile().GlobalDataTable1[0].Data, stats);
}

void TestMainWindow::currentStatisticsTabStandsOut()
{
    w->OpenFile(m_sample);
    select(P({9, 0}));
    auto *tabs = w->findChild<QTabWidget *>("pcGD01");
    QVERIFY(tabs && tabs->isVisible());
    QTabBar *bar = tabs->tabBar();
    // A corner of each tab's face, clear of its caption and of the line under it.
    const auto face = [bar](int tab) {
        // The bar is grabbed anew on each call, so the colour is the one drawn at that moment,
        // after a tab change as well.
        return bar->grab().toImage().pixelColor(bar->tabRect(tab).topLeft() + QPoint(2, 2));
    };
    QCOMPARE(tabs->currentIndex(), 0);
    const QColor current = face(0);
    for (int other = 1; other < bar->count(); ++other)
        QVERIFY2(face(other) != current, qPrintable(bar->tabText(other)));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    QCOMPARE(tabs->currentIndex(), 3);
    // The tab clicked takes on the colour the first one had, and the first loses it: the highlight
    // follows the current tab and does not belong to one fixed tab.
    QCOMPARE(face(3), current);
    QVERIFY(face(0) != current);
}

void TestMainWindow::directSelectionCommitsThePendingEdit()
{
    w->OpenFile(m_sample);
    select(P({2, 2}));
    auto *edit = w->findChild<QLineEdit *>("edWString");
    QTest::mouseClick(edit, Qt::LeftButton);
    // Ctrl+A selects the old name, so the typing replaces it; without it the text would be added
    // to the name.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "Piper");
    // Not through the tree's events: the edit must still be written back before the page
    // is refilled for the other node.
    w->vtStructureChange(w->structureModel()->indexOf(P({2, 4})));
    QCOMPARE(WStringToStr(w->fosFile().Header.PlayerName), std::string("Piper"));
    QCOMPARE(nodeText(P({2, 2})), QString("Player name: Piper"));
    // The tree's own current node is still {2, 2}, as only the window's function was called. The
    // edited node is kept by the window and follows that call.
    QCOMPARE(*w->editedNode(), P({2, 4}));
}

void TestMainWindow::valuePagesTakeKeysAndMouse()
{
    w->OpenFile(m_sample);
    auto *tree = w->findChild<QTreeView *>("vtStructure");
    const auto typeInto = [](QLineEdit *edit, const char *text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    };
    // Moving on with the Down key commits what was typed.
    const auto leaveByKey = [tree] {
        // The focus is moved first, since the Down key in a line edit would not move the tree.
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Down);
    };

    select(P({2, 8}));
    typeInto(w->findChild<QLineEdit *>("edFloat"), "12.25");
    leaveByKey();
    QCOMPARE(w->fosFile().Header.PlayerCurrentExperience, 12.25f);
    QCOMPARE(w->structureModel()->pathOf(tree->currentIndex()), P({2, 9}));

    select(P({2, 6}));
    typeInto(w->findChild<QLineEdit *>("edWString"), "SynthRace");
    leaveByKey();
    QCOMPARE(WStringToStr(w->fosFile().Header.PlayerRaceEditorID), std::string("SynthRace"));

    // Starting from no flags makes the result depend on the two toggles alone: item 1 gives 0x2
    // and item 4 gives 0x10, together 0x12, shown as 18.
    w->fosFile().ChangeForms[0].ChangeFlags = 0;
    select(P({11, 0, cfChangeFlags}));
    auto *flags = w->findChild<QTreeWidget *>("tvFlags");
    QVERIFY(flags->isVisible());
    // Space toggles the current item; a click on an item's check box toggles that one.
    flags->setFocus();
    flags->setCurrentItem(flags->topLevelItem(1));
    QTest::keyClick(flags->viewport(), Qt::Key_Space);
    QTreeWidgetItem *item = flags->topLevelItem(4);
    // The check box takes up only part of the row, and its place depends on the style. The style
    // is therefore asked for the box inside the row's rectangle; a click elsewhere in the row
    // would select the item without toggling it.
    QStyleOptionViewItem option;
    option.initFrom(flags);
    option.rect = flags->visualItemRect(item);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        flags->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, flags);
    QTest::mouseClick(flags->viewport(), Qt::LeftButton, {}, box.center());
    QCOMPARE(item->checkState(0), Qt::Checked);
    leaveByKey();
    QCOMPARE(w->fosFile().ChangeForms[0].ChangeFlags, 0x12u);
    QCOMPARE(nodeText(P({11, 0, cfChangeFlags})), QString("Change flags: [0x00000012] 18"));
}

// A name the save's code page cannot hold is refused when the user moves on; the tree goes
// back to the node and the page keeps the text, so it can be corrected there.
void TestMainWindow::refusedStringKeepsItsNodeSelected()
{
    w->OpenFile(m_sample);
    auto *tree = w->findChild<QTreeView *>("vtStructure");
    auto *edit = w->findChild<QLineEdit *>("edWString");
    const std::string before = WStringToStr(w->fosFile().Header.PlayerRaceEditorID);
    select(P({2, 6}));
    // The bytes C5 81 are U+0141, a letter with no place in the save's code page. It comes in
    // through the clipboard, as the user can paste what the keyboard may not offer.
    QApplication::clipboard()->setText(QString::fromUtf8("\xC5\x81odz"));
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    // Lets anything queued by the refused move run before the selection is looked at.
    QCoreApplication::processEvents();
    QCOMPARE(w->messages.size(), 1);
    QVERIFY(w->messages[0].text.contains("U+0141"));
    QCOMPARE(w->structureModel()->pathOf(tree->currentIndex()), P({2, 6}));
    QVERIFY(edit->isVisible());
    QCOMPARE(edit->text(), QString::fromUtf8("\xC5\x81odz"));
    QCOMPARE(WStringToStr(w->fosFile().Header.PlayerRaceEditorID), before);

    // Nor is a save started around it.
    w->findChild<QAction *>("pmiNormal")->trigger();
    // Saving commits the page first, as saveCommitsAnOpenEditEvenWhenCancelled shows. Here the
    // commit is refused, so a second message appears and the save stops before its dialog.
    QCOMPARE(w->saveDialogs, 0);
    QCOMPARE(w->messages.size(), 2);
    w->messages.clear();

    // The page still holds the refused text, so only its first letter is replaced. This time the
    // Down key stores the name and the tree moves on to {2, 7}.
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, "L");
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    QCoreApplication::processEvents();
    QVERIFY(w->messages.isEmpty());
    QCOMPARE(WStringToStr(w->fosFile().Header.PlayerRaceEditorID), std::string("Lodz"));
    QCOMPARE(w->structureModel()->pathOf(tree->currentIndex()), P({2, 7}));
}

void TestMainWindow::structureButtonsFollowTheSelection()
{
    w->OpenFile(m_sample);
    auto *del = button("Delete");
    auto *add = button("Add");
    // A node that holds a list offers Add, a member of such a list offers Delete, and the header,
    // which is neither, offers no button. Both the forms under {11} and the inner list {7, 1} are
    // covered.
    const struct
    {
        TNodePath path;
        bool del, add;
    } cases[] = {
        {P({11}), false, true},      {P({11, 2}), true, false}, {P({7, 1}), false, true},
        {P({7, 1, 0}), true, false}, {P({2}), false, false},
    };
    for (const auto &c : cases) {
        select(c.path);
        QCOMPARE(del->isVisible(), c.del);
        QCOMPARE(add->isVisible(), c.add);
        if (c.add)
            QCOMPARE(add->x(), del->x()); // where Delete would be
    }
}

void TestMainWindow::ctrlCCopiesTheCaption()
{
    w->OpenFile(m_sample);
    auto *tree = w->findChild<QTreeView *>("vtStructure");
    const struct
    {
        TNodePath path;
        QString caption;
    } cases[] = {
        {P({1}), "Header size: "},
        {P({11, 1}), w->structureModel()->record(P({11, 1})).Caption},
    };
    // Guards the comparison below: an empty caption would match an empty clipboard. The form at
    // position 1 is captioned with the number 2.
    QVERIFY(cases[1].caption.startsWith("2 ["));
    for (const auto &c : cases) {
        select(c.path);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), c.caption);
    }
}

void TestMainWindow::typingSearchesByPrefix()
{
    w->OpenFile(m_sample);
    auto *tree = w->findChild<QTreeView *>("vtStructure");
    tree->setFocus();
    // Letters typed in quick succession are taken as one prefix, so the search ends on the node
    // whose text starts with "Chan" and not on one starting with "n". The page must follow the
    // search just as it follows a click.
    QTest::keyClicks(tree, "Chan");
    QCOMPARE(w->structureModel()->pathOf(tree->currentIndex()), P({11}));
    QCOMPARE(w->findChild<QStackedWidget *>("pcEditors")->currentWidget()->objectName(),
             QString("tsForms"));
}

void TestMainWindow::controlsFollowTheWindowWidth()
{
    w->OpenFile(m_sample);
    select(P({2, 8})); // the float page
    auto *workplace = w->findChild<QWidget *>("pnWorkplace");
    auto *edit = w->findChild<QLineEdit *>("edFloat");
    for (int width : {w->minimumSizeHint().width(), 900, 1400}) {
        w->resize(width, 500);
        QApplication::processEvents();
        // QRect::right() is left + width - 1, hence the + 1 to get the real edge. The button keeps
        // 2 pixels to its parent's right edge and the edit below 26, at the smallest width as well
        // as at larger ones.
        QCOMPARE(button("Save")->geometry().right() + 1, workplace->width() - 2);
        QCOMPARE(edit->parentWidget()->width() - (edit->geometry().right() + 1), 26);
    }
}

void TestMainWindow::statusBarElidesTheMiddle()
{
    QDir(m_dir.path()).mkpath("a-rather-long-folder-name/another-long-folder-name/third");
    const QString deep = m_dir.filePath(
        "a-rather-long-folder-name/another-long-folder-name/third/the save file.fos");
    QVERIFY(QFile::copy(m_sample, deep));
    w->OpenFile(deep);
    // The narrowest window allowed, so the long path cannot fit the status bar.
    w->resize(w->minimumSizeHint().width(), 500);
    QApplication::processEvents();
    const QString shown = w->findChild<QLabel *>("pnStatus")->text();
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    // The file's name is what the user looks for, so the cut is made in the middle and both ends
    // stay readable. The shortened text is for display only; the current file name keeps its full
    // path.
    QVERIFY(shown.endsWith("file.fos"));
    QVERIFY(shown.startsWith(deep.left(3)));
    QCOMPARE(w->currentFileName(), deep);
}

void TestMainWindow::f3TogglesSearchOnlyWithAFile()
{
    auto *search = w->findChild<QWidget *>("pnSearch");
    // Without a save there is nothing to search, so the key must not bring up the panel. The same
    // key then shows and hides it once a file is open.
    QTest::keyClick(w, Qt::Key_F3);
    QVERIFY(!search->isVisible());
    w->OpenFile(m_sample);
    QTest::keyClick(w, Qt::Key_F3);
    QVERIFY(search->isVisible());
    QTest::keyClick(w, Qt::Key_F3);
    QVERIFY(!search->isVisible());
    QTest::keyClick(w, Qt::Key_F1);
    QCOMPARE(w->aboutShown, 1);
}

void TestMainWindow::droppedSaveOpens()
{
    QMimeData mime;
    // The events only point at the mime data, so it has to live until they have been handled.
    mime.setUrls({QUrl::fromLocalFile(m_sample)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    // Waits for the name instead of checking at once, so the file may also be opened after the
    // drop event has returned.
    QTRY_COMPARE(w->currentFileName(), m_sample);

    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(m_dir.filePath("notes.txt"))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    // Starts out refused, so only the window's own handling could turn it into an accepted drag.
    refused.setAccepted(false);
    QApplication::sendEvent(w, &refused);
    QVERIFY(!refused.isAccepted());
}

// The window hands a file name to the model in the form the model takes (UTF-8 on Windows,
// whose narrow calls would read it in the ANSI code page): such names open, show and save.
void TestMainWindow::namesBeyondAsciiOpenAndSave()
{
    const QString russian = m_dir.filePath(QString::fromUtf8("Сохранение 1.fos"));
    QVERIFY(QFile::copy(m_sample, russian));
    w->OpenFile(russian);
    QVERIFY2(w->messages.isEmpty(), qPrintable(w->messages.value(0).text));
    QCOMPARE(w->currentFileName(), russian);
    QVERIFY(w->windowTitle().contains(QString::fromUtf8("Сохранение 1.fos")));
    const size_t forms = w->fosFile().ChangeForms.size();
    QVERIFY(forms > 0);

    const QString cafe = m_dir.filePath(QString::fromUtf8("Café.fos"));
    w->saveAnswers = {cafe};
    // Saving under a second name checks the writing side of the name conversion; opening above
    // checked the reading side.
    w->findChild<QAction *>("pmiCompress")->trigger();
    QVERIFY2(w->messages.isEmpty(), qPrintable(w->messages.value(0).text));
    QCOMPARE(w->currentFileName(), cafe);
    TFOSFile reread;
    QCOMPARE(LoadFOSFile(reread, ModelFileName(cafe)), 0);
    QCOMPARE(reread.ChangeForms.size(), forms);
    // Nothing was written under a mangled name beside them.
    QCOMPARE(QDir(m_dir.path()).entryList({"*.fos"}, QDir::Files).filter("Caf").size(), 1);
}

void TestMainWindow::realSaveOpens()
{
    const QString real = QString::fromStdString(realsaves::LaunchEraSample());
    // Skipped, not failed, where the real save is not installed. The version and the row counts
    // below belong to that one save and would have to change with it.
    if (!QFile::exists(real))
        QSKIP(realsaves::NotFound(real.toStdString()).c_str());
    w->OpenFile(real);
    QVERIFY(w->messages.isEmpty());
    QCOMPARE(nodeText(P({4})), QString("Form version: 61"));
    QCOMPARE(w->structureModel()->rowCount(w->structureModel()->indexOf(P({7}))), 2);
    QCOMPARE(w->structureModel()->rowCount(w->structureModel()->indexOf(P({11}))), 3902);
}

void TestMainWindow::treeCaptionsAreNeverCutOff()
{
    // More rows than the view measures at once when it sizes its column.
    const QString big = writeSample("big.fos", 1500);
    QVERIFY(!big.isEmpty());
    w->OpenFile(big);
    auto *tree = w->findChild<QTreeView *>("vtStructure");
    auto *model = w->structureModel();
    // The longest texts are deep down, far below the first screen: open a change form there
    // and one at the top, and come to them the ways a user would.
    const TNodePath flags = P({11, 1400, cfChangeFlags});
    // Set while the form is still collapsed, so the row is first laid out with the long text:
    // 0x80000004 is shown with its ten-digit decimal value 2147483652.
    w->fosFile().ChangeForms[1400].ChangeFlags = 0x80000004;
    tree->expand(model->indexOf(P({11})));
    tree->expand(model->indexOf(P({11, 0})));
    tree->expand(model->indexOf(P({11, 1400})));
    // The waits give the view time to lay out the new rows and fit its column; a check made right
    // away could still see the old width.
    QTest::qWait(50);
    tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());
    QTest::qWait(50);
    select(flags);
    tree->scrollTo(model->indexOf(flags));
    QTest::qWait(50);
    QVERIFY(nodeText(flags).startsWith("Change flags: [0x80000004] "));

    // Walks down from the row at the top of the viewport and stops at the first one that starts
    // below its bottom edge, so a row cut by that edge is still counted.
    const auto visibleRows = [&] {
        QModelIndexList rows;
        for (QModelIndex i = tree->indexAt(QPoint(1, 1)); i.isValid(); i = tree->indexBelow(i)) {
            if (tree->visualRect(i).top() >= tree->viewport()->height())
                break;
            rows.append(i);
        }
        return rows;
    };
    const auto check = [&](const char *when) {
        const QModelIndexList rows = visibleRows();
        // Makes sure the check is not passing on an almost empty view, and that one of the two
        // forms opened for this test is really on screen.
        QVERIFY2(rows.size() > 10, when);
        QVERIFY2(rows.contains(model->indexOf(flags)) || rows.contains(model->indexOf(P({11, 0}))),
                 when);
        for (const QModelIndex &i : rows) {
            QStyleOptionViewItem option;
            option.initFrom(tree);
            option.font = tree->font();
            // The delegate is asked how wide the row's text is in the tree's font; a narrower row
            // would have its end replaced by dots.
            const int wanted = tree->itemDelegateForIndex(i)->sizeHint(option, i).width();
            QVERIFY2(tree->visualRect(i).width() >= wanted,
                     qPrintable(QString("%1: %2").arg(when, i.data().toString())));
        }
        // What does not fit the panel can be scrolled to.
        const int columnEnd = tree->header()->sectionSize(0);
        // The scroll range has to cover what sticks out of the panel: a column of 400 pixels in a
        // viewport of 300 needs a maximum of at least 100.
        QVERIFY2(tree->horizontalScrollBar()->maximum() >= columnEnd - tree->viewport()->width(),
                 when);
    };
    check("after scrolling down");
    tree->scrollToTop();
    QTest::qWait(50);
    check("back at the top");
    select(P({11, 0, cfChangeFlags}));
    tree->scrollTo(model->indexOf(P({11, 0, cfChangeFlags})));
    QTest::qWait(50);
    check("at the first form");
}

void TestMainWindow::aboutTextIsOneLine()
{
    // With a save open the caption names it; the box names the program all the same.
    w->OpenFile(m_sample);
    QVERIFY(w->windowTitle().contains("sample.fos"));
    QString shown;
    QString heading;
    int lines = 0;
    bool wideEnough = false;
    // The About box is modal and blocks showRealAbout until it is closed. The timer fires inside
    // its event loop, reads the labels and accepts the box; the results are kept in locals and
    // checked afterwards.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        heading = box->text();
        // A message box has several labels, for its icon, heading and text. The word "build" picks
        // out the one with the version line.
        for (auto *label : box->findChildren<QLabel *>()) {
            if (!label->text().contains("build"))
                continue;
            shown = label->text();
            // Lines the label is given room for in its font.
            lines =
                qRound(double(label->contentsRect().height()) / label->fontMetrics().lineSpacing());
            wideEnough = label->contentsRect().width() >=
                         label->fontMetrics().horizontalAdvance(AboutText());
        }
        box->accept();
    });
    w->showRealAbout();
    QVERIFY2(shown.contains(AboutText().toHtmlEscaped()) || shown.contains(AboutText()),
             qPrintable(shown));
    // The label's height divided by the line spacing, rounded: 17 pixels at a spacing of 17 is one
    // line, 34 would be two. The width is checked too, since a label of one line could still be
    // too narrow for its text.
    QCOMPARE(lines, 1);
    QVERIFY(wideEnough);
    // The last check turns a heading of the form "name number" into "name version number". It
    // replaces every space, so it holds only while the heading contains a single one.
    QCOMPARE(heading, "<b>" + AboutHeading() + "</b>");
    // The heading's version is the one the line below it gives.
    QVERIFY(AboutText().startsWith(AboutHeading().replace(" ", " version ") + "  build "));
}

void TestMainWindow::formsListFollowsTheTree()
{
    w->OpenFile(m_sample);
    select(P({11}));
    auto *pages = w->findChild<QStackedWidget *>("pcEditors");
    QVERIFY(pages->isVisible());
    QCOMPARE(pages->currentWidget()->objectName(), "tsForms");
    auto *lv = w->findChild<QTableView *>("lvForms");
    QCOMPARE(lv->model()->rowCount(), 60);
    // The first column numbers the forms from 1, so the last of the 60 rows shows 60.
    QCOMPARE(lv->model()->index(59, 0).data().toString(), "60");

    // The sort state outlives the page and the file.
    QHeaderView *header = lv->horizontalHeader();
    // Ten pixels into the section, clear of the edge where a press would start resizing the
    // column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    // The list starts in ascending order, so one click on the first column turns it round and the
    // last form comes first.
    QCOMPARE(lv->model()->index(0, 0).data().toString(), "60");
    select(P({1}));
    QCOMPARE(lv->model()->rowCount(), 0); // the rows go when the node is left
    w->OpenFile(m_sample);
    select(P({11}));
    QCOMPARE(lv->model()->rowCount(), 60);
    QCOMPARE(lv->model()->index(0, 0).data().toString(), "60");

    // Nothing selected in the tree: no rows.
    w->findChild<QTreeView *>("vtStructure")->selectionModel()->clearSelection();
    // Clearing the selection leaves the tree's current index where it was, so the list must go by
    // the selection, not by the current node.
    QCOMPARE(lv->model()->rowCount(), 0);
}

void TestMainWindow::formsListRowsDeleteAndJump()
{
    w->activateWindow();
    // Focus is only reported, and keys only act as they would for a user, in an active window.
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->OpenFile(m_sample);
    select(P({11}));
    auto *lv = w->findChild<QTableView *>("lvForms");
    TGlassButton *del = button("Delete");
    TGlassButton *add = button("Add");
    QVERIFY(del->isHidden());
    QVERIFY(add->isVisible());
    QCOMPARE(add->x(), del->x()); // in the hidden button's place
    // Before the button shows, the key asks for nothing.
    lv->setFocus();
    // NoUpdate makes the row current without selecting it. Delete goes by the selection, so the
    // button stays hidden and the key does nothing.
    lv->selectionModel()->setCurrentIndex(lv->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QVERIFY(del->isHidden());
    QTest::keyClick(lv, Qt::Key_Delete);
    QVERIFY(w->formDeletes.isEmpty());

    const auto rowPoint = [&](int row) {
        return lv->visualRect(lv->model()->index(row, 2)).center();
    };
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, rowPoint(4));
    QVERIFY(del->isVisible());
    QCOMPARE(add->x(), del->x() + del->width() + 4);
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(6));
    QTest::keyClick(lv, Qt::Key_Delete);
    QCOMPARE(w->formDeletes.size(), 1);
    // Shift extends the click on row 4 to row 6. The request carries numbers counted from 1, as
    // the list shows them, so rows 4 to 6 arrive as 5, 6 and 7.
    QCOMPARE(w->formDeletes.front(), (std::vector<int32_t>{5, 6, 7}));
    // A deselection leaves the button shown.
    lv->selectionModel()->clearSelection();
    QVERIFY(del->isVisible());

    // A tree narrower than its captions, scrolled to its right end: the jump shows the form
    // from the start of its caption.
    auto *tree = w->findChild<QTreeView *>("vtStructure");
    w->findChild<QSplitter *>("spSplit")->setSizes({130, 885});
    QScrollBar *sideways = tree->horizontalScrollBar();
    // The scroll range is updated once the new splitter sizes have been laid out, so it is waited
    // for.
    QTRY_VERIFY(sideways->maximum() > 0);
    sideways->setValue(sideways->maximum());
    QVERIFY(sideways->value() > 0);
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, rowPoint(41));
    QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {}, rowPoint(41));
    const QModelIndex node = tree->currentIndex();
    // Row 41 of the list is the form at position 41 because the list of a new window is in the
    // order of the file.
    QCOMPARE(w->structureModel()->pathOf(node), P({11, 41}));
    QVERIFY(tree->selectionModel()->isSelected(node));
    QVERIFY(tree->isExpanded(node));
    QVERIFY(tree->isExpanded(w->structureModel()->indexOf(P({11}))));
    QTest::qWait(20); // the column is fitted to the rows shown once events run
    QCOMPARE(sideways->value(), 0);
    const QRect shown = tree->visualRect(node);
    // The whole row has to be in view, not only one of its edges.
    QVERIFY(shown.top() >= 0 && shown.bottom() < tree->viewport()->height());
    // The list went away with its page: the keys go to the tree, not to the next button.
    QCOMPARE(QApplication::focusWidget(), tree);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Space on a focused Open button would have pressed it and shown the open dialog; the count of
    // 0 shows the key did not land there.
    QCOMPARE(w->openDialogs, 0);
}

void TestMainWindow::formsExportsRunWithProgressAndBreak()
{
    w->OpenFile(m_sample);
    select(P({11}));
    auto *lv = w->findChild<QTableView *>("lvForms");
    const QString csv = m_dir.filePath("forms.csv");
    bool busyDuringWork = false;
    // The timer is queued when the dialog is answered, just before the export starts, so it fires
    // at the first moment the export lets events in.
    SetChooser(w->testDialogs().csvFile, [&](QWidget *) {
        // Checked once the export runs, from inside its progress.
        QTimer::singleShot(
            0, w, [&] { busyDuringWork = w->isBusy() && w->findChild<QWidget *>("pbProgress"); });
        return csv;
    });
    QTest::mouseClick(button("Export list"), Qt::LeftButton);
    // The chooser refers to locals of this test, so it is taken out again as soon as the click has
    // been handled.
    SetChooser(w->testDialogs().csvFile, nullptr);
    QVERIFY(busyDuringWork);
    QVERIFY(!w->isBusy());
    QVERIFY(!w->findChild<QWidget *>("pbProgress"));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Splitting at LF leaves an empty piece after the last line end, hence 61 pieces for 60 lines.
    // The first already holds form 1, so the file has no heading line.
    QCOMPARE(lines.size(), 61); // 60 lines, each ended by CR LF
    QVERIFY(lines.front().startsWith("1,"));
    QVERIFY(lines.front().endsWith('\r'));

    // Break, clicked while the data export runs, stops it after the file in hand.
    QTemporaryDir out;
    // The files go to a folder of their own, so counting its entries gives just what the export
    // wrote.
    SetChooser(w->testDialogs().folder, [&](QWidget *, const QString &) {
        QTimer::singleShot(0, w, [this] {
            if (auto *stop = w->findChild<TGlassButton *>("x"))
                QTest::mouseClick(stop, Qt::LeftButton);
        });
        return out.path();
    });
    QTest::mouseClick(button("Export data"), Qt::LeftButton);
    SetChooser(w->testDialogs().folder, nullptr);
    const int written = QDir(out.path()).entryList(QDir::Files).size();
    // At least one file, because the one in hand is finished before the break takes effect, and
    // far fewer than 60, because no long run may follow the click. The exact number depends on
    // when events are let in.
    QVERIFY2(written > 0 && written < 10, qPrintable(QString::number(written)));
    QVERIFY(!w->isBusy());
    // Once the progress display has gone, the user is told where the export stopped.
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(w->messages.front().icon, QMessageBox::Information);
    QCOMPARE(w->messages.front().title, QString("Information"));
    // The number told to the user must be the number of files found in the folder, so a count that
    // includes an unfinished or skipped file fails here.
    QCOMPARE(w->messages.front().text,
             QString("Export broken off after %1 of 60 files.").arg(written));
    QCOMPARE(lv->model()->rowCount(), 60);
}

// Provides main() with a QApplication, which the widgets need. As the class with Q_OBJECT is
// declared in a .cpp file, its generated code has to be included below it.
QTEST_MAIN(TestMainWindow)
#include "tst_tfmain.moc"
