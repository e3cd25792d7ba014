#include "app/tfmain.h"
#include "testwindow.h"

#include "browser/longwork.h"
#include "browser/searchpanel.h"
#include "browser/structuremodel.h"
#include "controls/styled/tglassbutton.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/structure/papyrusnodes.h"
#include "model/structure/treesearch.h"
#include "model/text/vocabulary.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

using namespace quillmark;

Q_DECLARE_METATYPE(quillmark::TNodePath)

namespace {

const auto P = TNodePath::of;

} // namespace

class TestTreeSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void headerStepsThroughItsMatchesAndWraps();
    void firstMatchInTreeOrder_data();
    void firstMatchInTreeOrder();
    void hitInAClosedBranchOpensOnlyItsAncestors();
    void onlyMatchIsTheSelectedNode();
    void noMatchSaysSoAndKeepsTheSelection();
    void buttonAndNotFoundFollowTheText();
    void f3TogglesWhenEmptyAndSearchesWhenNot();
    void noFileIsNotFoundAtOnce();
    void searchCommitsThePendingEdit();
    void hitIsShownFromTheLeftEdge();
    void searchKeepsTheKeyboardFocus();
    void searchWritesTheEditedNodeOnce();
    void f3PutsTheCaretInTheSearchBox();
    void shortSearchShowsNoProgress();
    void longSearchShowsProgress_data();
    void longSearchShowsProgress();
    void breakLeavesTheSelectionAsItWas();

private:
    // Types `text` into the search box, opening the panel first when it is closed.
    void typeSearch(const QString &text);
    void clearSelection();
    TNodePath selectedPath() const;
    QTreeView *tree() const { return w->findChild<QTreeView *>("vtStructure"); }
    QLineEdit *edit() const { return w->findChild<QLineEdit *>("edSearch"); }
    QLabel *notFound() const { return w->findChild<QLabel *>("stNotFound"); }
    QWidget *panel() const { return w->findChild<QWidget *>("pnSearch"); }
    // Opens the save with many script instances, whose searches run long enough to report
    // progress when the panel shows it from the start.
    void openScriptsSave();
    // Clicks Break as soon as the progress display shows; `seen` tells whether it showed
    // while the window was busy.
    void breakWhenProgressShows(bool &seen);
    // Notes whether the progress display showed while the window was busy.
    void noteProgress(bool &seen);

    QTemporaryDir m_dir;
    QString m_sample;
    QString m_scriptsSample;
    TNodePath m_lastInstance;
    QString m_lastInstanceCaption;
    TTestWindow *w = nullptr;
};

void TestTreeSearch::initTestCase()
{
    QVERIFY(m_dir.isValid());
    TFOSFile f = MakeSampleSave({40, 3, 68});
    m_sample = m_dir.filePath("sample.fos");
    QCOMPARE(SaveFOSFile(f, QFile::encodeName(m_sample).toStdString()), 0);

    TSampleOptions scripts;
    scripts.Forms = 200;
    scripts.Scripts = 60000;
    TFOSFile big = MakeSampleSave(scripts);
    int entry = -1;
    for (size_t i = 0; i < big.GlobalDataTable3.size(); ++i)
        if (big.GlobalDataTable3[i].Type == kPapyrusEntryType)
            entry = int(i);
    QVERIFY(entry >= 0);
    const TNodePath instances = P({secGlobalData3, entry, gdPapyrus, pgInstances});
    const int count = ChildCount(big, instances);
    QCOMPARE(count, 60000);
    m_lastInstance = instances.child(count - 1);
    m_lastInstanceCaption = QString::fromStdString(NodeInfo(big, m_lastInstance).Caption);
    m_scriptsSample = m_dir.filePath("scripts.fos");
    QCOMPARE(SaveFOSFile(big, QFile::encodeName(m_scriptsSample).toStdString()), 0);
}

void TestTreeSearch::init()
{
    w = new TTestWindow;
    w->show();
    w->OpenFile(m_sample);
    QVERIFY(w->messages.isEmpty());
}

void TestTreeSearch::cleanup()
{
    delete w;
    w = nullptr;
}

void TestTreeSearch::typeSearch(const QString &text)
{
    if (panel()->isHidden())
        QTest::keyClick(w, Qt::Key_F3);
    QVERIFY(panel()->isVisible());
    edit()->setFocus();
    edit()->selectAll();
    QTest::keyClick(edit(), Qt::Key_Backspace);
    QTest::keyClicks(edit(), text);
    QCOMPARE(edit()->text(), text);
}

void TestTreeSearch::clearSelection()
{
    tree()->selectionModel()->clearSelection();
    QVERIFY(tree()->selectionModel()->selectedIndexes().isEmpty());
}

TNodePath TestTreeSearch::selectedPath() const
{
    const QModelIndexList selected = tree()->selectionModel()->selectedIndexes();
    if (selected.size() != 1)
        return P({-1});
    return w->structureModel()->pathOf(selected.front());
}

void TestTreeSearch::headerStepsThroughItsMatchesAndWraps()
{
    clearSelection();
    typeSearch("header");
    QTest::keyClick(edit(), Qt::Key_Return);
    QCOMPARE(selectedPath(), P({1}));
    QCOMPARE(w->structureModel()->record(P({1})).Caption, QString("Header size: "));
    QCOMPARE(w->structureModel()->pathOf(tree()->currentIndex()), P({1}));
    QTest::keyClick(w, Qt::Key_F3);
    QCOMPARE(selectedPath(), P({2}));
    QTest::keyClick(w, Qt::Key_F3);
    QCOMPARE(selectedPath(), P({1}));
    QTest::keyClick(edit(), Qt::Key_Enter); // the keypad's Enter too
    QCOMPARE(selectedPath(), P({2}));
    QVERIFY(notFound()->isHidden());
    QCOMPARE(w->sounds, 0);
}

void TestTreeSearch::firstMatchInTreeOrder_data()
{
    QTest::addColumn<TNodePath>("selected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TNodePath>("found");

    QTest::newRow("one character, after the selection") << P({2, 3}) << "?" << P({2, 4});
    QTest::newRow("a blank inside is kept") << P({}) << "save n" << P({2, 1});
    QTest::newRow("a trailing blank is kept") << P({7, 0}) << "plugin " << P({6});
    QTest::newRow("without it") << P({7, 0}) << "plugin" << P({7, 1});
    QTest::newRow("a field's caption") << P({}) << "player name" << P({2, 2});
    QTest::newRow("count without a blank") << P({}) << "count" << P({7, 0});
    QTest::newRow("stars and marks of the user") << P({}) << "pl*r l?vel" << P({2, 3});
    QTest::newRow("the file name is a caption") << P({0}) << "SAMPLE.F" << P({});
}

void TestTreeSearch::firstMatchInTreeOrder()
{
    QFETCH(TNodePath, selected);
    QFETCH(QString, text);
    QFETCH(TNodePath, found);
    // Every row's fixture: the node's existence and the caption that the row depends on.
    QVERIFY(w->structureModel()->indexOf(selected).isValid());
    const QModelIndex idx = w->structureModel()->indexOf(selected);
    tree()->setCurrentIndex(idx);
    QCOMPARE(selectedPath(), selected);
    typeSearch(text);
    QTest::keyClick(edit(), Qt::Key_Return);
    QCOMPARE(selectedPath(), found);
    QVERIFY(notFound()->isHidden());
}

void TestTreeSearch::hitInAClosedBranchOpensOnlyItsAncestors()
{
    auto *model = w->structureModel();
    // The first change-form field in tree order and the first REFR form, found by listing
    // every node the way a user would by opening everything.
    const struct
    {
        const char *text;
        TNodePath found;
    } cases[] = {
        {"length 1", P({11, 0, cfLength1})},
        {"REFR",
         [&] {
             for (int i = 0; i < model->rowCount(model->indexOf(P({11}))); ++i)
                 if (model->record(P({11, i})).Caption.endsWith("] REFR"))
                     return P({11, i});
             return P({-1});
         }()},
    };
    QVERIFY(cases[1].found.level == 2);
    // Nothing above the change forms has either word.
    for (auto n = std::optional<TNodePath>(P({})); n && *n != P({11});
         n = NextNode(w->fosFile(), n))
        for (const auto &c : cases)
            QVERIFY(!model->record(*n).Caption.contains(c.text, Qt::CaseInsensitive));

    for (const auto &c : cases) {
        QVERIFY(!tree()->isExpanded(model->indexOf(P({11}))));
        typeSearch(c.text);
        const size_t objectsBefore = model->nodeObjectCount();
        QTest::keyClick(w, Qt::Key_F3);
        QCOMPARE(selectedPath(), c.found);
        for (TNodePath up = c.found.parent();; up = up.parent()) {
            QVERIFY(tree()->isExpanded(model->indexOf(up)));
            if (up.level == 0)
                break;
        }
        QVERIFY(!tree()->isExpanded(model->indexOf(c.found)));
        for (const TNodePath &closed : {P({2}), P({9}), P({12}), P({11, c.found.pos[1] + 1})})
            QVERIFY(!tree()->isExpanded(model->indexOf(closed)));
        // Node objects along the path only, not for the nodes walked past.
        QVERIFY(model->nodeObjectCount() <= objectsBefore + 3);
        const QRect shown = tree()->visualRect(tree()->currentIndex());
        QVERIFY(shown.top() >= 0 && shown.bottom() < tree()->viewport()->height());
        tree()->collapseAll();
        tree()->expand(model->indexOf(P({})));
        tree()->setCurrentIndex(model->indexOf(P({})));
    }
}

void TestTreeSearch::onlyMatchIsTheSelectedNode()
{
    tree()->setCurrentIndex(w->structureModel()->indexOf(P({0})));
    QVERIFY(w->structureModel()->record(P({0})).Caption.startsWith("Magic: "));
    QSignalSpy changes(tree()->selectionModel(), &QItemSelectionModel::selectionChanged);
    typeSearch("magic");
    QTest::keyClick(edit(), Qt::Key_Return);
    QCOMPARE(selectedPath(), P({0}));
    // Left and entered again, as a new selection would be.
    QCOMPARE(changes.count(), 2);
    QVERIFY(notFound()->isHidden());
    QCOMPARE(w->sounds, 0);
}

void TestTreeSearch::noMatchSaysSoAndKeepsTheSelection()
{
    // The player's name is a value, not part of a caption; "Plugin count: " is one, with
    // other punctuation.
    const QString texts[] = {"Plugin count :", "no such caption", "Nora"};
    tree()->setCurrentIndex(w->structureModel()->indexOf(P({2, 5})));
    int sounds = 0;
    for (const QString &text : texts) {
        typeSearch(text);
        QVERIFY(notFound()->isHidden());
        QTest::keyClick(edit(), Qt::Key_Return);
        QVERIFY2(notFound()->isVisible(), qPrintable(text));
        // The whole caption in the font it has, clear of the label before it.
        QVERIFY(notFound()->contentsRect().width() >=
                notFound()->fontMetrics().horizontalAdvance(notFound()->text()));
        QVERIFY(notFound()->x() > w->findChild<QLabel *>("lbSearch")->geometry().right());
        QCOMPARE(w->sounds, ++sounds);
        QCOMPARE(selectedPath(), P({2, 5}));
        // Editing takes the message away.
        QTest::keyClick(edit(), Qt::Key_End);
        QTest::keyClick(edit(), Qt::Key_X);
        QVERIFY(notFound()->isHidden());
    }
}

void TestTreeSearch::buttonAndNotFoundFollowTheText()
{
    auto *button = w->findChild<TGlassButton *>("Search");
    QVERIFY(button);
    QVERIFY(!button->isEnabled());
    typeSearch("   ");
    QVERIFY(!button->isEnabled());
    // Blanks alone search nothing: neither Enter nor F3 nor a click.
    tree()->setCurrentIndex(w->structureModel()->indexOf(P({3})));
    QTest::keyClick(edit(), Qt::Key_Return);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(selectedPath(), P({3}));
    QCOMPARE(w->sounds, 0);
    typeSearch("m v");
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(selectedPath(), P({4})); // "Form version: "
    QTest::keyClick(edit(), Qt::Key_Backspace);
    QTest::keyClick(edit(), Qt::Key_Backspace);
    QVERIFY(button->isEnabled());
    QTest::keyClick(edit(), Qt::Key_Backspace);
    QVERIFY(!button->isEnabled());
}

void TestTreeSearch::f3TogglesWhenEmptyAndSearchesWhenNot()
{
    QVERIFY(panel()->isHidden());
    QTest::keyClick(w, Qt::Key_F3);
    QVERIFY(panel()->isVisible());
    QTest::keyClick(w, Qt::Key_F3);
    QVERIFY(panel()->isHidden());
    typeSearch("header");
    QTest::keyClick(w, Qt::Key_F3);
    QCOMPARE(selectedPath(), P({1}));
    QVERIFY(panel()->isVisible()); // with text F3 searches instead of closing
    panel()->hide();
    tree()->setFocus();
    QTest::keyClick(w, Qt::Key_F3);
    QCOMPARE(selectedPath(), P({2}));
    QVERIFY(panel()->isHidden());
}

void TestTreeSearch::noFileIsNotFoundAtOnce()
{
    TTestWindow empty;
    empty.show();
    empty.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&empty));
    auto *ed = empty.findChild<QLineEdit *>("edSearch");
    ed->setText("header");
    QTest::keyClick(&empty, Qt::Key_F3);
    QVERIFY(!empty.findChild<QLabel *>("stNotFound")->isHidden());
    QCOMPARE(empty.sounds, 1);
    QVERIFY(empty.structureModel()->FindNode(std::nullopt, "*HEADER*") == std::nullopt);
}

void TestTreeSearch::searchCommitsThePendingEdit()
{
    // "Player name: " holds a string editor; what is typed there reaches the model when the
    // search moves the selection away.
    tree()->setCurrentIndex(w->structureModel()->indexOf(P({2, 2})));
    auto *editor = w->findChild<QLineEdit *>("edWString");
    QVERIFY(editor && editor->isVisible());
    editor->selectAll();
    QTest::keyClicks(editor, "Searcher");
    typeSearch("player level");
    QTest::keyClick(edit(), Qt::Key_Return);
    QCOMPARE(selectedPath(), P({2, 3}));
    QCOMPARE(w->structureModel()->data(w->structureModel()->indexOf(P({2, 2}))).toString(),
             QString("Player name: Searcher"));
}

void TestTreeSearch::hitIsShownFromTheLeftEdge()
{
    // Forty plugins with short names but one: a hit on that one lands on the bottom row, and
    // its name, longer than the tree is wide, brings a horizontal scroll bar once the column
    // fits the rows on screen. The bar must not cover the hit.
    TFOSFile f = MakeSampleSave({40, 3, 68});
    f.PluginInfo.Plugins.clear();
    for (int i = 0; i < 40; ++i) {
        // Appended, not "P" + a string: GCC 12 at -O3 reports a false overlap on the latter.
        std::string name = "P";
        name += std::to_string(i);
        name += ".esp";
        f.PluginInfo.Plugins.push_back(StrToWString(name));
    }
    f.PluginInfo.Plugins[30] =
        StrToWString("A plugin whose name is a good deal longer than the tree is wide.esp");
    const QString path = m_dir.filePath("plugins.fos");
    QCOMPARE(SaveFOSFile(f, QFile::encodeName(path).toStdString()), 0);
    w->OpenFile(path);
    w->resize(w->width(), 380);
    // As wide as the captions of the top level, measured in the window's own font: the
    // column, fitted to the rows on screen, fills the viewport exactly.
    QSplitter *split = w->findChild<QSplitter *>("spSplit");
    split->setSizes({280, 735});
    QTest::qWait(20);
    const int shortBy = tree()->header()->sectionSize(0) - tree()->viewport()->width();
    split->setSizes({280 + shortBy, 735 - shortBy});
    QTest::qWait(20);
    QCOMPARE(tree()->viewport()->width(), tree()->header()->sectionSize(0));
    QScrollBar *sideways = tree()->horizontalScrollBar();
    QCOMPARE(sideways->maximum(), 0);
    QVERIFY(w->structureModel()->record(P({7, 1, 30})).Caption.startsWith("30 "));

    const struct
    {
        TNodePath from;
        const char *text;
        TNodePath found;
        bool scrolledRight; // the user had scrolled the tree to its right end
    } cases[] = {{P({}), "30 ", P({7, 1, 30}), false},
                 {P({7, 1}), "30 ", P({7, 1, 30}), true},
                 {P({7, 1, 30}), "length 2", P({11, 0, cfLength2}), true}};
    for (const auto &c : cases) {
        tree()->setCurrentIndex(w->structureModel()->indexOf(c.from));
        if (c.scrolledRight) {
            QTRY_VERIFY(sideways->maximum() > 0);
            sideways->setValue(sideways->maximum());
        }
        typeSearch(c.text);
        QTest::keyClick(edit(), Qt::Key_Return);
        QCOMPARE(selectedPath(), c.found);
        QTest::qWait(20); // the column is fitted to the rows on screen once events run
        QCOMPARE(sideways->value(), 0);
        const QRect shown = tree()->visualRect(tree()->currentIndex());
        QVERIFY2(shown.top() >= 0 && shown.bottom() < tree()->viewport()->height(),
                 qPrintable(QString("%1: rows %2..%3 of %4")
                                .arg(c.text)
                                .arg(shown.top())
                                .arg(shown.bottom())
                                .arg(tree()->viewport()->height())));
    }
}

void TestTreeSearch::searchKeepsTheKeyboardFocus()
{
    // Space right after F3 reaches the control the user was in, or the tree when the hit has
    // another page: never a button that took the focus while the editor area was hidden
    // between the two nodes.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    const struct
    {
        TNodePath from;
        const char *control;
        const char *text;
        TNodePath found;
        bool samePage;
    } cases[] = {
        {P({11, 0, 1}), "tvFlags", "change flags", P({11, 1, 1}), true},
        {P({2, 2}), "edWString", "player location", P({2, 4}), true},
        {P({2, 2}), "edWString", "player level", P({2, 3}), false},
        {P({11, 0, 1}), "tvFlags", "length 1", P({11, 0, cfLength1}), false},
    };
    for (const auto &c : cases) {
        tree()->setCurrentIndex(w->structureModel()->indexOf(c.from));
        auto *control = w->findChild<QWidget *>(c.control);
        QVERIFY(control && control->isVisible());
        if (auto *flags = qobject_cast<QTreeWidget *>(control)) {
            const QRect item = flags->visualItemRect(flags->topLevelItem(3));
            QTest::mouseClick(flags->viewport(), Qt::LeftButton, {}, item.center());
        } else {
            QTest::mouseClick(control, Qt::LeftButton);
        }
        QCOMPARE(QApplication::focusWidget(), control);
        edit()->setText(c.text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QCOMPARE(selectedPath(), c.found);
        QCOMPARE(QApplication::focusWidget(), c.samePage ? control : tree());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(w->openDialogs, 0);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY2(w->messages.isEmpty(), qPrintable(c.text));
    }
}

void TestTreeSearch::searchWritesTheEditedNodeOnce()
{
    auto *editor = w->findChild<QLineEdit *>("edFloat");
    const float before = w->fosFile().Header.PlayerCurrentExperience;
    // A float box that the commit refuses is reported once, and nothing is searched: neither a
    // hit nor a miss moves the selection, shows "Not found" or sounds.
    const struct
    {
        const char *typed;
        const char *message;
    } refused[] = {{"-", "Wrong float value: -"}, {"1e39", "Floating point overflow"}};
    for (const auto &r : refused) {
        for (const char *text : {"player level", "no such caption"}) {
            tree()->setCurrentIndex(w->structureModel()->indexOf(P({2, 8})));
            QVERIFY(editor->isVisible());
            editor->setText(r.typed);
            typeSearch(text);
            w->messages.clear();
            const int sounds = w->sounds;
            QTest::keyClick(edit(), Qt::Key_Return);
            QCOMPARE(w->messages.size(), 1);
            QCOMPARE(w->messages[0].text, QString(r.message));
            QCOMPARE(w->messages[0].title, QString("Error"));
            QCOMPARE(selectedPath(), P({2, 8}));
            QCOMPARE(*w->editedNode(), P({2, 8}));
            QVERIFY(notFound()->isHidden());
            QCOMPARE(w->sounds, sounds);
            QCOMPARE(w->fosFile().Header.PlayerCurrentExperience, before);
        }
    }
    // A box that converts is written before the search, silently, hit or miss.
    editor->setText("2.5");
    typeSearch("no such caption");
    w->messages.clear();
    QTest::keyClick(edit(), Qt::Key_Return);
    QVERIFY(w->messages.isEmpty());
    QVERIFY(notFound()->isVisible());
    QCOMPARE(selectedPath(), P({2, 8}));
    QCOMPARE(w->fosFile().Header.PlayerCurrentExperience, 2.5f);
    editor->setText("-3");
    typeSearch("player level");
    QTest::keyClick(edit(), Qt::Key_Return);
    QVERIFY(w->messages.isEmpty());
    QCOMPARE(selectedPath(), P({2, 9})); // "Player level up experience: "
    QCOMPARE(w->fosFile().Header.PlayerCurrentExperience, -3.0f);
}

void TestTreeSearch::openScriptsSave()
{
    w->OpenFile(m_scriptsSample);
    QCOMPARE(w->currentFileName(), m_scriptsSample);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

void TestTreeSearch::noteProgress(bool &seen)
{
    // The search lets events in only through its progress reports: a timer fires in one.
    auto *poll = new QTimer(w);
    poll->setInterval(0);
    connect(poll, &QTimer::timeout, w, [this, poll, &seen] {
        auto *bar = w->findChild<QWidget *>("pbProgress");
        if (!bar || !bar->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        seen = w->isBusy();
    });
    poll->start();
}

void TestTreeSearch::breakWhenProgressShows(bool &seen)
{
    auto *poll = new QTimer(w);
    poll->setInterval(0);
    connect(poll, &QTimer::timeout, w, [this, poll, &seen] {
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

void TestTreeSearch::f3PutsTheCaretInTheSearchBox()
{
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    const QModelIndex start = w->structureModel()->indexOf(P({2}));
    tree()->setCurrentIndex(start);
    tree()->setFocus();
    QCOMPARE(QApplication::focusWidget(), tree());
    QVERIFY(panel()->isHidden());
    QTest::keyClick(tree(), Qt::Key_F3);
    QVERIFY(panel()->isVisible());
    // The letters land in the box, not in the tree's search by first letters, which would
    // move the selection to "Magic" or "Header".
    QTest::keyClicks(QApplication::focusWidget(), "mh");
    QCOMPARE(QApplication::focusWidget(), edit());
    QCOMPARE(edit()->text(), QString("mh"));
    QCOMPARE(selectedPath(), P({2}));
    // Hidden again and shown again: the caret comes back to the box, ready for Enter.
    QTest::keyClick(edit(), Qt::Key_Backspace);
    QTest::keyClick(edit(), Qt::Key_Backspace);
    QTest::keyClick(edit(), Qt::Key_F3);
    QVERIFY(panel()->isHidden());
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_F3);
    QTest::keyClicks(QApplication::focusWidget(), "player level");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(selectedPath(), P({2, 3}));
}

void TestTreeSearch::shortSearchShowsNoProgress()
{
    // Searches over the small save end at once, hit or miss: no progress display, and the
    // window is never busy.
    auto *work = w->findChild<TLongWork *>();
    QVERIFY(work);
    QSignalSpy busy(work, &TLongWork::busyChanged);
    tree()->setCurrentIndex(w->structureModel()->indexOf(P({2, 5})));
    for (const char *text : {"no such caption", "length 2"}) {
        typeSearch(text);
        QTest::keyClick(edit(), Qt::Key_Return);
    }
    QCOMPARE(busy.count(), 0);
    QCOMPARE(w->sounds, 1);
    QCOMPARE(selectedPath(), P({11, 0, cfLength2}));
}

void TestTreeSearch::longSearchShowsProgress_data()
{
    QTest::addColumn<bool>("hit");
    QTest::newRow("a miss") << false;
    QTest::newRow("a hit at the last script instance") << true;
}

void TestTreeSearch::longSearchShowsProgress()
{
    QFETCH(bool, hit);
    openScriptsSave();
    w->findChild<TSearchPanel *>("pnSearch")->setQuietTime(0);
    const TNodePath from = P({2, 5});
    tree()->setCurrentIndex(w->structureModel()->indexOf(from));
    typeSearch(hit ? m_lastInstanceCaption : QString("no caption holds this"));
    tree()->setFocus();
    bool seen = false;
    noteProgress(seen);
    QTest::keyClick(tree(), Qt::Key_F3);
    QVERIFY(seen);
    QVERIFY(!w->isBusy());
    QVERIFY(!w->findChild<QWidget *>("pbProgress"));
    QVERIFY(w->messages.isEmpty());
    // The keyboard is back where it was before the window was busy.
    QCOMPARE(QApplication::focusWidget(), tree());
    if (hit) {
        QCOMPARE(selectedPath(), m_lastInstance);
        QVERIFY(notFound()->isHidden());
        QCOMPARE(w->sounds, 0);
    } else {
        QCOMPARE(selectedPath(), from);
        QVERIFY(notFound()->isVisible());
        QCOMPARE(w->sounds, 1);
    }
}

void TestTreeSearch::breakLeavesTheSelectionAsItWas()
{
    openScriptsSave();
    w->findChild<TSearchPanel *>("pnSearch")->setQuietTime(0);
    const TNodePath from = P({2, 5});
    tree()->setCurrentIndex(w->structureModel()->indexOf(from));
    for (const QString &text : {QString("no caption holds this"), m_lastInstanceCaption}) {
        typeSearch(text);
        bool seen = false;
        breakWhenProgressShows(seen);
        QTest::keyClick(edit(), Qt::Key_Return);
        QVERIFY2(seen, qPrintable(text));
        QVERIFY(!w->isBusy());
        QCOMPARE(selectedPath(), from);
        QCOMPARE(w->structureModel()->pathOf(tree()->currentIndex()), from);
        QVERIFY(notFound()->isHidden());
        QCOMPARE(w->sounds, 0);
        QVERIFY(w->messages.isEmpty());
        QCOMPARE(QApplication::focusWidget(), edit());
    }
    // Not broken, the same search ends with its hit.
    QTest::keyClick(edit(), Qt::Key_Return);
    QCOMPARE(selectedPath(), m_lastInstance);
}

QTEST_MAIN(TestTreeSearch)
#include "tst_search.moc"
