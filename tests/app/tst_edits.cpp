// The structure edits as the user drives them: the Add and Delete buttons, the Insert and
// Delete keys in the tree and in the Forms list, and the player buttons, with every dialog
// answered by the test window.

#include "app/tfmain.h"
#include "testwindow.h"

#include "browser/structuremodel.h"
#include "controls/styled/tglassbutton.h"
#include "edits/savehistory.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/text/vocabulary.h"
#include "../realsaves.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <functional>

using namespace quillmark;

// Runs structure edits against a live test window and compares the outcome in the save held in
// memory, in the tree model and in the messages the window recorded. A test opens a save written
// to a temporary folder, selects a node, queues the answers its dialogs will ask for, and then
// clicks a button or sends a key. The window and its queues are new for every test and data row,
// while the sample file on disk is shared, so edits stay in memory or go to another file name. The
// path type is made a metatype here because the data-driven tests carry it in their columns.
Q_DECLARE_METATYPE(quillmark::TNodePath)

namespace {

const auto P = TNodePath::of;

// The type and the contents are fixed, so tests tell forms apart by ID alone. An add is meant to
// succeed only with an ID the sample lacks, such as 7F 00 01.
TChangeForm NewForm(uint8_t a, uint8_t b, uint8_t c)
{
    TChangeForm cf;
    cf.FormID = {a, b, c};
    cf.Type = 5;
    cf.Data = TBytes(std::vector<uint8_t>{9, 8, 7, 6});
    // Has to agree with the four bytes put in Data above.
    cf.Length1 = 4;
    return cf;
}

} // namespace

class TestEdits : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, ahead of the tests and their _data functions, which is why a data row may already
    // name m_sample.
    void initTestCase();
    void init();
    void cleanup();

    void addAppendsToEachCollection_data();
    void addAppendsToEachCollection();
    void addRefusesDuplicates();
    void cancelledAddsChangeNothing();
    void addRefusesPastTheLimit();
    void deleteMovesTheSelectionAndRenumbers();
    void deleteReopensTheShiftedNeighbour();
    void deleteFromEachCollection_data();
    void deleteFromEachCollection();
    void deletingAPluginAsksFirst();
    void formsListDeletesExactlyTheSelectedRows();
    void formsListDeletesTheFormsSelectedBeforeASort_data();
    void formsListDeletesTheFormsSelectedBeforeASort();
    void formAddedFromTheTreeShowsInTheFormsListAtOnce();
    void playerButtons();
    void realSaveEditedAndSaved();

private:
    // An empty `edit` leaves the sample as MakeSampleSave built it.
    QString writeSample(const QString &name, const std::function<void(TFOSFile &)> &edit = {});
    QModelIndex select(const TNodePath &path);
    QString nodeText(const TNodePath &path);
    TNodePath currentPath();
    // The search goes by object name, so the string must match the name given to the button and
    // not merely its visible label.
    TGlassButton *button(const char *caption) { return w->findChild<TGlassButton *>(caption); }
    QTreeView *tree() { return w->findChild<QTreeView *>("vtStructure"); }
    // The key is sent to the tree itself, whichever widget has the focus at that moment.
    void keyInTree(Qt::Key key) { QTest::keyClick(tree(), key); }

    // Holds the saves the tests write; the folder is deleted together with this object.
    QTemporaryDir m_dir;
    // Path of the unedited sample. Tests open it and change only the copy in memory, so it reads
    // the same for the next one.
    QString m_sample;
    // Created in init() and deleted in cleanup(), thus null between tests.
    TTestWindow *w = nullptr;
};

// Builds the sample, lets `edit` change the structure, and writes it under `name` in the temporary
// folder. QVERIFY cannot be used in a function that returns a value, so a failed write is reported
// as an empty string.
QString TestEdits::writeSample(const QString &name, const std::function<void(TFOSFile &)> &edit)
{
    TFOSFile f = MakeSampleSave({60, 5, 68});
    // Calling an empty std::function would throw, and the plain sample passes none.
    if (edit)
        edit(f);
    const QString path = m_dir.filePath(name);
    if (SaveFOSFile(f, QFile::encodeName(path).toStdString()) != 0)
        return {};
    return path;
}

void TestEdits::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_sample = writeSample("sample.fos");
    QVERIFY(!m_sample.isEmpty());
}

void TestEdits::init()
{
    w = new TTestWindow;
    w->show();
}

void TestEdits::cleanup()
{
    delete w;
    w = nullptr;
}

// Making the index current selects the node and also ends an edit on the page left behind:
// deleteReopensTheShiftedNeighbour sets a line edit's text, selects another node and then finds
// the text in the save. The focus moves to the tree only after that.
QModelIndex TestEdits::select(const TNodePath &path)
{
    const QModelIndex idx = w->structureModel()->indexOf(path);
    tree()->setCurrentIndex(idx);
    tree()->setFocus();
    return idx;
}

// Reads the caption from the model, not the view, so nodes inside collapsed branches can be
// checked too.
QString TestEdits::nodeText(const TNodePath &path)
{
    return w->structureModel()->data(w->structureModel()->indexOf(path)).toString();
}

// Goes by the selection, not the current index, since a view can have a current index with nothing
// selected. Any count but one gives a path that compares unequal to the expected ones, and front()
// is not called on an empty list.
TNodePath TestEdits::currentPath()
{
    const QModelIndexList selected = tree()->selectionModel()->selectedIndexes();
    return selected.size() == 1 ? w->structureModel()->pathOf(selected.front())
                                : P({99}); // none or several: no path of the tree
}

void TestEdits::addAppendsToEachCollection_data()
{
    QTest::addColumn<TNodePath>("selected"); // where Add is started
    QTest::addColumn<TNodePath>("list");     // the node that gets the new child
    // A null string, unlike an empty one, means that no text is asked for; the test tells the two
    // apart with isNull().
    QTest::addColumn<QString>("typed");      // the input box's answer, if one is asked
    QTest::addColumn<QString>("question");   // "caption|prompt" of that box
    QTest::addColumn<QString>("newCaption"); // the new node's caption
    QTest::addColumn<TNodePath>("counterNode");
    // Only the start of the caption. Rows that give just the label rely on the test's second
    // check, that the caption differs from the one before the add.
    QTest::addColumn<QString>("counterText");

    // The sample: 60 change forms, 37 form ID entries (5, one for each of the 17 forms
    // another plugin owns, and one for the scripts' form of each of the 11 plugins and 4 light
    // plugins but the base game), 3 worldspaces.
    QTest::newRow("change form") << P({11}) << P({11}) << QString() << QString() << "61 [7F 00 01] "
                                 << P({8, 9}) << "Change form count: 61";
    // These captions count from 0, while change forms count from 1: 37 entries take numbers 0 to
    // 36 and the new one shows 37, whereas the form added to 60 shows 61.
    QTest::newRow("form ID entry") << P({14}) << P({14}) << QString() << QString()
                                   << "37 [7F 00 02] " << P({13}) << "Form ID array count: 38";
    // The blanks around the number are dropped, and -1 is kept as an unsigned 32-bit value, hence
    // 0xFFFFFFFF or 4294967295 in the caption.
    QTest::newRow("worldspace") << P({16}) << P({16}) << " -1 "
                                << "Add visited worldspace to array in FOS structure|Type "
                                   "visited worldspace"
                                << "3 [0xFFFFFFFF] 4294967295" << P({15})
                                << "Visited Worldspace Array Count: 4";
    // Add is started on the count node here, yet the new child must appear in the sibling list, so
    // `selected` and `list` differ. The typed name also has blanks to trim.
    QTest::newRow("plugin from the count") << P({7, 0}) << P({7, 1}) << "  New.esp "
                                           << "Add plugin to FOS structure|Type plugin name"
                                           << "- New.esp" << P({7, 0}) << "Plugin count: ";
    QTest::newRow("plugin from the list") << P({7, 1}) << P({7, 1}) << "New.esp"
                                          << "Add plugin to FOS structure|Type plugin name"
                                          << "- New.esp" << P({7, 0}) << "Plugin count: ";
    // The counter watched here is the size of the plugin info, which grows with a light plugin's
    // name as well.
    QTest::newRow("light plugin") << P({7, 2}) << P({7, 2}) << "New.esl"
                                  << "Add light plugin to FOS structure|Type light plugin name"
                                  << "- New.esl" << P({6}) << "Plugin info size: ";
    QTest::newRow("unknown") << P({18, 0}) << P({18, 1}) << "Unknown text"
                             << "Add unknown to FOS structure|Type unknown name"
                             << "- Unknown text" << P({18, 0}) << "Count: ";
}

// Adds one entry with the button and checks the list, the counter, the selection and the expanded
// state. It then repeats the same answer with the Insert key, which covers the second way in and
// the duplicate warning together.
void TestEdits::addAppendsToEachCollection()
{
    QFETCH(TNodePath, selected);
    QFETCH(TNodePath, list);
    QFETCH(QString, typed);
    QFETCH(QString, question);
    QFETCH(QString, newCaption);
    QFETCH(TNodePath, counterNode);
    QFETCH(QString, counterText);

    w->OpenFile(m_sample);
    TStructureModel *m = w->structureModel();
    // A persistent index turns invalid when a model is reset, so the later checks through it would
    // also notice a tree that was rebuilt.
    const QPersistentModelIndex listIndex = m->indexOf(list);
    tree()->expand(listIndex);
    // Doubles as the position of the new node: with 60 children before, the added one is looked up
    // at 60.
    const int before = m->rowCount(listIndex);
    const QString counterBefore = nodeText(counterNode);
    const uint32_t pluginSize = w->fosFile().PluginInfoSize;
    select(selected);
    QVERIFY(button("Add")->isVisible());

    // Both are set whatever the row is, so the table needs no columns for these two dialogs.
    w->changeFormAnswers = {NewForm(0x7F, 0x00, 0x01)};
    w->formIDAnswers = {TFormIDEntry{{0x7F, 0x00, 0x02}, 3}};
    // Without a text answer queued, a row that expects no question leaves the queue empty.
    if (!typed.isNull())
        w->textAnswers = {typed};
    QTest::mouseClick(button("Add"), Qt::LeftButton);

    QVERIFY2(w->messages.isEmpty(), qPrintable(w->messages.value(0).text));
    // Compares the whole list, so an input box that should not have come up fails the test as
    // surely as a wrong prompt.
    QCOMPARE(w->textQuestions, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(m->rowCount(listIndex), before + 1);
    const QModelIndex added = m->index(before, 0, listIndex);
    QVERIFY2(m->data(added).toString().contains(newCaption), qPrintable(m->data(added).toString()));
    QVERIFY(tree()->isExpanded(listIndex)); // no rebuild closed it
    // Adding leaves the selection on the node where it was started and does not jump to the new
    // child.
    QCOMPARE(currentPath(), selected);
    QVERIFY(nodeText(counterNode).startsWith(counterText));
    QVERIFY(nodeText(counterNode) != counterBefore);
    // The new node must have its own children at once, without the file being opened again.
    if (list.section() == secChangeForms)
        QCOMPARE(m->rowCount(added), int(kChangeFormChildren));
    if (list.section() == secFormIDArray)
        QCOMPARE(m->rowCount(added), 2);
    // A name adds its length plus 2 to the size. "  New.esp " is 10 characters as typed but counts
    // as 7, so the size grows by 9; "New.esl" gives the same 9.
    if (list.section() == secPluginInfo)
        QCOMPARE(w->fosFile().PluginInfoSize, pluginSize + 2 + 7); // trimmed "New.esp"

    // The Insert key adds again; the same answer is now a duplicate.
    w->changeFormAnswers = {NewForm(0x7F, 0x00, 0x01)};
    // The second number differs from the first add's 3, yet a duplicate is still expected: the
    // form ID alone decides.
    w->formIDAnswers = {TFormIDEntry{{0x7F, 0x00, 0x02}, 9}};
    if (!typed.isNull())
        w->textAnswers = {typed};
    keyInTree(Qt::Key_Insert);
    // The list was empty after the first add, so this single message belongs to the refused one.
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(w->messages.front().title, QString("Warning"));
    QCOMPARE(w->messages.front().icon, QMessageBox::Warning);
    QCOMPARE(m->rowCount(listIndex), before + 1);
}

// Offers each collection something it already holds, or a text that is no number, and expects one
// message and an unchanged list. The later steps cover values near that border, which must be
// accepted, and names the code page cannot hold.
void TestEdits::addRefusesDuplicates()
{
    w->OpenFile(m_sample);
    // A reference to the window's live save, so the values read through it below follow the edits.
    TFOSFile &f = w->fosFile();
    const TFormID form = f.ChangeForms[10].FormID;
    const TFormID entry = f.FormIDArray[2].FormID;
    struct Case
    {
        TNodePath node;
        QString typed;
        QString message;
        QMessageBox::Icon icon;
        QString title;
    };
    const QString duplicateForm = QString::fromStdString(FormIDToStr(form));
    const QString duplicateEntry = QString::fromStdString(FormIDToStr(entry));
    // Typed text is trimmed before it is judged and quoted, so " 12x " is reported as "12x". A
    // number may be decimal or hexadecimal after "$": "$3c" is 3 * 16 + 12 = 60, the same
    // worldspace as "60", but the message repeats what was typed.
    const Case cases[] = {
        {P({11}),
         {},
         duplicateForm + " already exists in Change Forms",
         QMessageBox::Warning,
         "Warning"},
        {P({14}),
         {},
         duplicateEntry + " already exists in FormID Array",
         QMessageBox::Warning,
         "Warning"},
        {P({16}), " 12x ", "12x isn't integer value", QMessageBox::Critical, "Convert error"},
        {P({16}), "$3c", "$3c already exists in visited worldspace array", QMessageBox::Warning,
         "Warning"},
        {P({16}), "60", "60 already exists in visited worldspace array", QMessageBox::Warning,
         "Warning"},
        {P({7, 1}), QString::fromStdString(WStringToStr(f.PluginInfo.Plugins[1])) + "  ",
         QString::fromStdString(WStringToStr(f.PluginInfo.Plugins[1])) +
             " already exists on plugins list",
         QMessageBox::Warning, "Warning"},
        {P({18, 1}), QString::fromStdString(WStringToStr(f.Unknown3Table.Entries[0])),
         QString::fromStdString(WStringToStr(f.Unknown3Table.Entries[0])) +
             " already exists in Unknown3Table",
         QMessageBox::Warning, "Warning"},
    };
    // A copy, not a reference: it keeps the sizes from before the adds for the comparisons below.
    const TFOSFile before = f;
    for (const Case &c : cases) {
        w->messages.clear();
        select(c.node);
        // The ID given here is a placeholder, replaced by the existing one in the next statement.
        TChangeForm cf = NewForm(0, 0, 0);
        cf.FormID = form;
        w->changeFormAnswers = {cf};
        // Again only the form ID matches the existing entry; 200 is there to show that the other
        // number does not count.
        w->formIDAnswers = {TFormIDEntry{entry, 200}};
        // The three queues are assigned anew for each case, so an answer a case did not use cannot
        // reach the next one.
        w->textAnswers = {c.typed};
        QTest::mouseClick(button("Add"), Qt::LeftButton);
        QCOMPARE(w->messages.size(), 1);
        QCOMPARE(w->messages.front().text, c.message);
        QCOMPARE(w->messages.front().icon, c.icon);
        QCOMPARE(w->messages.front().title, c.title);
    }
    QCOMPARE(f.ChangeForms.size(), before.ChangeForms.size());
    QCOMPARE(f.FormIDArray.size(), before.FormIDArray.size());
    QCOMPARE(f.VisitedWorldspaces, before.VisitedWorldspaces);
    QCOMPARE(f.PluginInfo.Plugins.size(), before.PluginInfo.Plugins.size());
    QCOMPARE(f.Unknown3Table.Entries.size(), before.Unknown3Table.Entries.size());

    // -1 and 0xFFFFFFFF are one value; a plugin differing only in case is a new one.
    w->messages.clear();
    select(P({16}));
    // Answers are taken in order: the first Insert stores -1, the second offers the same 32 bits
    // in hexadecimal and gets the only message.
    w->textAnswers = {"-1", "$FFFFFFFF"};
    keyInTree(Qt::Key_Insert);
    keyInTree(Qt::Key_Insert);
    QCOMPARE(f.VisitedWorldspaces.back(), 0xFFFFFFFFu);
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(w->messages.front().text,
             QString("$FFFFFFFF already exists in visited worldspace array"));
    select(P({7, 1}));
    // Works only while this plugin's name has a lower-case letter; otherwise the upper-case form
    // would be the same name and be refused.
    w->textAnswers = {QString::fromStdString(WStringToStr(f.PluginInfo.Plugins[1])).toUpper()};
    keyInTree(Qt::Key_Insert);
    QCOMPARE(f.PluginInfo.Plugins.size(), before.PluginInfo.Plugins.size() + 1);
    // The sum is an int after promotion and is cast back, because QCOMPARE wants both sides of one
    // type.
    QCOMPARE(f.PluginInfo.Count, uint8_t(before.PluginInfo.Count + 1));

    // A name the save's code page (Windows-1252 here) cannot hold is refused, never stored
    // with a stand-in for the character.
    w->messages.clear();
    for (const TNodePath &list : {P({7, 1}), P({18, 1})}) {
        select(list);
        // The literal is split before "d" because a hex escape takes every hex digit that follows,
        // and \xB3d would be read as one character.
        w->textAnswers = {QString::fromUtf8("\xC5\x81\xC3\xB3" "d\xC5\xBA.esp")}; // Łódź.esp
        keyInTree(Qt::Key_Insert);
    }
    QCOMPARE(w->messages.size(), 2);
    for (const TMessage &m : w->messages) {
        QCOMPARE(m.icon, QMessageBox::Critical);
        // Of the letters in the name, ó exists in Windows-1252 while Ł and ź do not; the message
        // has to name Ł, the first that fails.
        QVERIFY2(m.text.contains(QString::fromUtf8("\xC5\x81")) && m.text.contains("Windows-1252"),
                 qPrintable(m.text));
    }
    // Still one more than at the start: that is the upper-case name added above, not one of the
    // refused ones.
    QCOMPARE(f.PluginInfo.Plugins.size(), before.PluginInfo.Plugins.size() + 1);
    QCOMPARE(f.Unknown3Table.Entries.size(), before.Unknown3Table.Entries.size());
}

// Two ways of backing out, blank text and a cancelled dialog, must both leave the lists alone and
// show no message.
void TestEdits::cancelledAddsChangeNothing()
{
    w->OpenFile(m_sample);
    const TFOSFile before = w->fosFile();
    for (const TNodePath &node : {P({11}), P({14}), P({16}), P({7, 1}), P({18, 1})}) {
        select(node);
        w->textAnswers = {"   "}; // blanks only count as nothing typed
        // For the lists that ask for text, this click uses up the blank answer. Change forms and
        // form ID entries have no answer queued, so their dialogs are cancelled on both clicks.
        QTest::mouseClick(button("Add"), Qt::LeftButton);
        QTest::mouseClick(button("Add"), Qt::LeftButton); // nothing queued: cancelled
    }
    QVERIFY(w->messages.isEmpty());
    const TFOSFile &f = w->fosFile();
    QCOMPARE(f.ChangeForms.size(), before.ChangeForms.size());
    QCOMPARE(f.FormIDArray.size(), before.FormIDArray.size());
    QCOMPARE(f.VisitedWorldspaces, before.VisitedWorldspaces);
    QCOMPARE(f.PluginInfo.Plugins.size(), before.PluginInfo.Plugins.size());
    QCOMPARE(f.Unknown3Table.Entries.size(), before.Unknown3Table.Entries.size());
}

void TestEdits::addRefusesPastTheLimit()
{
    // Fills the plugin list up to 255 entries. The current size goes into each name, which keeps
    // the added names distinct.
    const QString full = writeSample("full.fos", [](TFOSFile &f) {
        while (f.PluginInfo.Plugins.size() < 255)
            f.PluginInfo.Plugins.push_back(
                StrToWString("Mod" + std::to_string(f.PluginInfo.Plugins.size()) + ".esp"));
    });
    w->OpenFile(full);
    // Makes sure the full list came through saving and loading before the limit is tried.
    QCOMPARE(w->fosFile().PluginInfo.Plugins.size(), size_t(255));
    select(P({7, 1}));
    w->textAnswers = {"OneMore.esp"};
    QTest::mouseClick(button("Add"), Qt::LeftButton);
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(w->messages.front().title, QString("Warning"));
    // 255 is also the most that the one-byte PluginInfo.Count can hold.
    QVERIFY(w->messages.front().text.contains("255"));
    QCOMPARE(w->fosFile().PluginInfo.Plugins.size(), size_t(255));
    QCOMPARE(w->structureModel()->rowCount(w->structureModel()->indexOf(P({7, 1}))), 255);
    // The light list has room of its own.
    select(P({7, 2}));
    w->textAnswers = {"OneMore.esl"};
    QTest::mouseClick(button("Add"), Qt::LeftButton);
    // The one message is still the refusal from the plugin list; the light plugin added none.
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(WStringToStr(w->fosFile().PluginInfo.LightPlugins.back()), std::string("OneMore.esl"));
}

// Deletes from three worldspaces until none is left: a, b, c becomes a, c, then c, then an empty
// list. Each step has its own rule for where the selection goes.
void TestEdits::deleteMovesTheSelectionAndRenumbers()
{
    w->OpenFile(m_sample);
    TFOSFile &f = w->fosFile();
    QCOMPARE(f.VisitedWorldspaces.size(), size_t(3));
    // Both values are copied out first, since the deletes below shift the vector.
    const uint32_t last = f.VisitedWorldspaces[2];
    const uint32_t first = f.VisitedWorldspaces[0];
    TStructureModel *m = w->structureModel();
    const QModelIndex section = m->indexOf(P({16}));
    tree()->expand(section);

    // Another than the first: the previous one takes the selection; the last moves up.
    select(P({16, 1}));
    QVERIFY(button("Delete")->isVisible());
    QTest::mouseClick(button("Delete"), Qt::LeftButton);
    QCOMPARE(currentPath(), P({16, 0}));
    QCOMPARE(f.VisitedWorldspaces, (std::vector<uint32_t>{first, last}));
    QCOMPARE(f.VisitedWorldspaceCount, 2u);
    // This entry was number 2 and now shows 1, followed by its value as eight upper-case hex
    // digits and again in decimal.
    QCOMPARE(nodeText(P({16, 1})),
             QString("1 [0x%1] %2")
                 .arg(QString::number(last, 16).rightJustified(8, '0').toUpper())
                 .arg(last));
    QCOMPARE(nodeText(P({15})), QString("Visited Worldspace Array Count: 2"));

    // The first of several: the next one, which then stands first.
    keyInTree(Qt::Key_Delete);
    // The path is the same as before the key press, but the node under it is now the former second
    // one.
    QCOMPARE(currentPath(), P({16, 0}));
    QCOMPARE(f.VisitedWorldspaces, (std::vector<uint32_t>{last}));
    QVERIFY(nodeText(P({16, 0})).startsWith("0 "));

    // The only one: the section.
    keyInTree(Qt::Key_Delete);
    QCOMPARE(currentPath(), P({16}));
    QVERIFY(f.VisitedWorldspaces.empty());
    QCOMPARE(f.VisitedWorldspaceCount, 0u);
    QCOMPARE(m->rowCount(section), 0);
    // With the section itself selected there is no entry to delete, so the button is hidden.
    QVERIFY(button("Delete")->isHidden());
    keyInTree(Qt::Key_Delete); // on the section: nothing
    QCOMPARE(currentPath(), P({16}));
}

// Covers the case where the path stays the same while another plugin moves under it. A page that
// is refreshed only when the path changes would go on showing the deleted name.
void TestEdits::deleteReopensTheShiftedNeighbour()
{
    w->OpenFile(m_sample);
    TFOSFile &f = w->fosFile();
    const std::string second = WStringToStr(f.PluginInfo.Plugins[1]);
    const size_t count = f.PluginInfo.Plugins.size();
    const uint32_t size = f.PluginInfoSize;
    const size_t firstLength = f.PluginInfo.Plugins[0].Length();
    select(P({7, 1, 0}));
    // Deleting a plugin asks first, and without a queued answer the question counts as cancelled.
    w->confirmAnswers = {true};
    QTest::mouseClick(button("Delete"), Qt::LeftButton);
    QCOMPARE(currentPath(), P({7, 1, 0}));
    QCOMPARE(f.PluginInfo.Plugins.size(), count - 1);
    // The reverse of an add: the size drops by the name's length plus 2.
    QCOMPARE(f.PluginInfoSize, uint32_t(size - 2 - firstLength));
    // The string page shows the plugin now at the top, not the one after it.
    auto *edit = w->findChild<QLineEdit *>("edWString");
    QVERIFY(edit->isVisible());
    QCOMPARE(edit->text().toStdString(), second);
    // An edit there lands on that plugin.
    edit->setText("Edited.esp");
    // Leaving the node is what stores the text.
    select(P({7, 0}));
    QCOMPARE(WStringToStr(f.PluginInfo.Plugins[0]), std::string("Edited.esp"));
}

// An entry used here needs a neighbour on both sides: the test expects the selection on the one
// before it and a new number on the one after it.
void TestEdits::deleteFromEachCollection_data()
{
    QTest::addColumn<TNodePath>("entry");
    QTest::addColumn<TNodePath>("counterNode");
    QTest::newRow("change form") << P({11, 4}) << P({8, 9});
    QTest::newRow("form ID entry") << P({14, 2}) << P({13});
    QTest::newRow("plugin") << P({7, 1, 3}) << P({7, 0});
    QTest::newRow("light plugin") << P({7, 2, 1}) << P({6});
    QTest::newRow("unknown") << P({18, 1, 1}) << P({18, 0});
}

void TestEdits::deleteFromEachCollection()
{
    QFETCH(TNodePath, entry);
    QFETCH(TNodePath, counterNode);
    w->OpenFile(m_sample);
    TStructureModel *m = w->structureModel();
    const QPersistentModelIndex list = m->indexOf(entry.parent());
    const int before = m->rowCount(list);
    // Guards the lookup of the follower in the next statement.
    QVERIFY(before > entry.position() + 1);
    const QString nextCaption = m->data(m->index(entry.position() + 1, 0, list)).toString();
    const QString counterBefore = nodeText(counterNode);
    select(entry);
    // A plugin's Delete asks first; the other lists' do not.
    w->confirmAnswers = {true};
    keyInTree(Qt::Key_Delete);
    QCOMPARE(w->confirmQuestions.size(), entry.section() == secPluginInfo ? 1 : 0);
    QCOMPARE(m->rowCount(list), before - 1);
    // The entry before the deleted one takes the selection; for {11, 4} that is {11, 3}.
    QCOMPARE(currentPath(), entry.parent().child(entry.position() - 1));
    QVERIFY(nodeText(counterNode) != counterBefore);
    // The follower took the place and shows its new number.
    const QString moved = m->data(m->index(entry.position(), 0, list)).toString();
    QVERIFY2(moved != nextCaption, qPrintable(moved));
    // Drops the number up to the first space and compares the rest. For {11, 4} the follower's
    // caption starts with 6 before the delete and with 5 after it, with the same text behind.
    QCOMPARE(moved.section(' ', 1), nextCaption.section(' ', 1));
    const TFOSFile &f = w->fosFile();
    // The counts and sizes kept in the save must match what its lists now hold, or the written
    // file would contradict itself.
    QCOMPARE(f.FileLocationTable.ChangeFormCount, uint32_t(f.ChangeForms.size()));
    QCOMPARE(f.FormIDArrayCount, uint32_t(f.FormIDArray.size()));
    QCOMPARE(f.PluginInfo.Count, uint8_t(f.PluginInfo.Plugins.size()));
    QCOMPARE(f.PluginInfoSize, ComputePluginInfoSize(f));
    QCOMPARE(f.Unknown3TableSize, ComputeUnknown3TableSize(f));
}

// Checks the wording of the question for plugins in different positions, then that cancelling
// changes nothing and that a confirmed delete can be undone.
void TestEdits::deletingAPluginAsksFirst()
{
    const QString report = " To take a removed mod's data out of the save, use Remove change "
                           "forms of this plugin… on the Report.";
    struct Case
    {
        TNodePath plugin;
        QString question;
    };
    // The number in the question is how many plugins follow in the same list. Of 12 plugins, the
    // one at position 3 has 12 - 1 - 3 = 8 after it; of 4 light plugins, position 1 has 2. A
    // single follower gets the singular wording, and the last in a list gets no warning when no
    // forms depend on it.
    const Case cases[] = {
        {P({7, 1, 3}), "Delete DLCCoast.esm from the plugin list?\n\nThe change forms of the 8 "
                       "plugins after DLCCoast.esm will belong to other plugins." +
                           report},
        {P({7, 1, 10}), "Delete QuietWasteland.esp from the plugin list?\n\nThe change forms "
                        "of the plugin after QuietWasteland.esp will belong to another plugin." +
                            report},
        {P({7, 2, 1}), "Delete ccSample002-PaintJob.esl from the plugin list?\n\nThe change "
                       "forms of the 2 plugins after ccSample002-PaintJob.esl will belong to "
                       "other plugins." +
                           report},
        // The last plugin, which owns none of the sample's forms, moves nothing.
        {P({7, 1, 11}), "Delete Quillmark Test.esp from the plugin list?"},
        {P({7, 2, 3}), "Delete TinyFixes.esl from the plugin list?"},
    };
    // Without its last plugin the sample ends with one that owns change forms, which then
    // belong to none.
    const QString shortened = writeSample("shortened.fos", [](TFOSFile &f) {
        // The count and the size are brought in line by hand, as this edit does not go through the
        // window.
        f.PluginInfo.Plugins.pop_back();
        f.PluginInfo.Count = uint8_t(f.PluginInfo.Plugins.size());
        f.PluginInfoSize = ComputePluginInfoSize(f);
    });
    w->OpenFile(shortened);
    select(P({7, 1, 10}));
    // No answer is queued, so the delete is cancelled and the list keeps its 11 plugins.
    keyInTree(Qt::Key_Delete);
    QCOMPARE(w->confirmQuestions.size(), 1);
    const QString last = w->confirmQuestions[0];
    // Recorded questions have the form "title|text|button". Only the two ends are compared, which
    // leaves the number of change forms in the middle open.
    QVERIFY2(last.startsWith("Delete plugin|Delete QuietWasteland.esp from the plugin list?\n\n"
                             "Its ") &&
                 last.endsWith(" will belong to no plugin of the list." + report + "|Delete"),
             qPrintable(last));
    QCOMPARE(w->fosFile().PluginInfo.Plugins.size(), size_t(11));
    w->confirmQuestions.clear();

    w->OpenFile(m_sample);
    TStructureModel *m = w->structureModel();
    // One copy serves all the cases, because each case ends by undoing its delete.
    const TFOSFile original = w->fosFile();
    for (const Case &c : cases) {
        const QPersistentModelIndex list = m->indexOf(c.plugin.parent());
        const int rows = m->rowCount(list);
        w->confirmQuestions.clear();
        // A cancelled delete must not leave a step in the undo history either.
        const int steps = w->history().count();
        // Cancel, the default: nothing moves.
        select(c.plugin);
        keyInTree(Qt::Key_Delete);
        QCOMPARE(w->confirmQuestions,
                 QStringList({"Delete plugin|" + c.question + "|Delete"}));
        QCOMPARE(m->rowCount(list), rows);
        QVERIFY(w->fosFile().PluginInfo.Plugins == original.PluginInfo.Plugins);
        QVERIFY(w->fosFile().PluginInfo.LightPlugins == original.PluginInfo.LightPlugins);
        QCOMPARE(w->history().count(), steps);

        w->confirmAnswers = {true};
        keyInTree(Qt::Key_Delete);
        // The list was not cleared after the cancelled attempt, so the second question makes two.
        QCOMPARE(w->confirmQuestions.size(), 2);
        QCOMPARE(m->rowCount(list), rows - 1);
        // Ctrl+Z puts it back.
        QTest::keyClick(tree(), Qt::Key_Z, Qt::ControlModifier);
        // The next case depends on this: its position and its follower count hold only for the
        // full list.
        QCOMPARE(m->rowCount(list), rows);
        QVERIFY(w->fosFile().PluginInfo.Plugins == original.PluginInfo.Plugins);
        QVERIFY(w->fosFile().PluginInfo.LightPlugins == original.PluginInfo.LightPlugins);
    }
}

// Sorts the list first, so that a row number and a form's place in the file differ, and then
// checks that the chosen forms are deleted and not those standing at the same numbers in file
// order.
void TestEdits::formsListDeletesExactlyTheSelectedRows()
{
    w->OpenFile(m_sample);
    std::vector<TFormID> expected;
    // Positions 2, 4 and 6 in the vector are the forms with Index 3, 5 and 7, since the list
    // counts from 1.
    for (size_t i = 0; i < w->fosFile().ChangeForms.size(); ++i)
        if (i != 2 && i != 4 && i != 6)
            expected.push_back(w->fosFile().ChangeForms[i].FormID);
    select(P({11}));
    auto *lv = w->findChild<QTableView *>("lvForms");
    QHeaderView *header = lv->horizontalHeader();
    // Sorted by the form ID column, twice clicked: descending.
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    // Finds the row where the form with this Index stands under the current sort, or -1 when it is
    // not listed.
    const auto rowOf = [&](int index) {
        for (int r = 0; r < lv->model()->rowCount(); ++r)
            if (lv->model()->index(r, 0).data(Qt::UserRole).toInt() == index)
                return r;
        return -1;
    };
    const int first = std::min({rowOf(3), rowOf(7), rowOf(5)});
    // A form that was not found gives -1, which would be the smallest of the three and fail here.
    QVERIFY(first >= 0);
    // In file order Index 3, 5 and 7 stand in rows 2, 4 and 6. Were that still so, mixing up rows
    // and forms would go unnoticed.
    QVERIFY(rowOf(3) != 2 || rowOf(5) != 4 || rowOf(7) != 6); // the order is another one
    for (int index : {3, 7, 5}) {
        const int row = rowOf(index);
        // A row outside the visible part has no point that a click could hit, so it is scrolled
        // into view first. Its row number stays the same.
        lv->scrollTo(lv->model()->index(row, 2));
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          lv->visualRect(lv->model()->index(row, 2)).center());
    }
    QTest::mouseClick(button("Delete"), Qt::LeftButton);
    QCOMPARE(w->formDeletes.size(), 1);
    std::vector<int32_t> asked = w->formDeletes.front();
    // The order in which the window collects the selected rows is not part of what is tested.
    std::sort(asked.begin(), asked.end());
    QCOMPARE(asked, (std::vector<int32_t>{3, 5, 7}));

    const TFOSFile &f = w->fosFile();
    QCOMPARE(f.ChangeForms.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        QVERIFY(f.ChangeForms[i].FormID == expected[i]);
    QCOMPARE(f.FileLocationTable.ChangeFormCount, 57u);
    TStructureModel *m = w->structureModel();
    QCOMPARE(m->rowCount(m->indexOf(P({11}))), 57);
    // Position 2 now holds what was Index 4, because the form before it is gone; it shows 3 as its
    // new number.
    QVERIFY(nodeText(P({11, 2}))
                .startsWith("3 [" + QString::fromStdString(FormIDToStr(expected[2])) + "]"));
    QCOMPARE(nodeText(P({8, 9})), QString("Change form count: 57"));
    QCOMPARE(lv->model()->rowCount(), 57);
    const QModelIndexList rows = lv->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    // One row is selected afterwards: the one now standing where the topmost deleted row was.
    QCOMPARE(rows.front().row(), first);
    QCOMPARE(currentPath(), P({11}));

    // The Delete key in the list does the same.
    const int32_t gone = lv->model()->index(first, 0).data(Qt::UserRole).toInt();
    // Index counts from 1, the vector from 0. The ID is copied before the key press, as the delete
    // shifts the elements.
    const TFormID goneID = f.ChangeForms[size_t(gone - 1)].FormID;
    lv->setFocus();
    QTest::keyClick(lv, Qt::Key_Delete);
    QCOMPARE(f.ChangeForms.size(), size_t(56));
    QVERIFY(std::none_of(f.ChangeForms.begin(), f.ChangeForms.end(),
                         [&](const TChangeForm &cf) { return cf.FormID == goneID; }));
}

void TestEdits::formsListDeletesTheFormsSelectedBeforeASort_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("sample") << m_sample;
    // There Index 5 is 40 00 07 (NPC_), and sorting by Length put 56 51 EB (INFO) in its row.
    QTest::newRow("real save") << QString::fromStdString(realsaves::LaunchEraSample());
}

// Selects a form, sorts the list by another column and then deletes. The selection has to stay
// with the form and not with the row number, or a different form would be lost.
void TestEdits::formsListDeletesTheFormsSelectedBeforeASort()
{
    QFETCH(QString, file);
    // The real save may be absent on a machine; that row is then skipped and the sample row still
    // runs.
    if (!QFile::exists(file))
        QSKIP(realsaves::NotFound(file.toStdString()).c_str());
    w->OpenFile(file);
    QVERIFY(w->messages.isEmpty());
    select(P({11}));
    auto *lv = w->findChild<QTableView *>("lvForms");
    const std::vector<TChangeForm> before = w->fosFile().ChangeForms;
    // The row of Index 5 while the list stands in file order, then a click on "Length".
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {},
                      lv->visualRect(lv->model()->index(4, 1)).center());
    // In file order row 4 is Index 5, which ties the click above to a known form.
    QCOMPARE(lv->model()->index(4, 0).data().toString(), QString("5"));
    QHeaderView *header = lv->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(7) + 10, header->height() / 2));
    QVERIFY(lv->model()->index(4, 0).data().toString() != QString("5")); // the rows moved
    // The highlighted form is still in sight where the sort put it.
    const QModelIndex current = lv->selectionModel()->currentIndex();
    // The current index has moved along with the form to its new row.
    QCOMPARE(current.data(Qt::UserRole).toInt(), 5);
    QVERIFY(lv->viewport()->rect().contains(lv->visualRect(current)));
    lv->setFocus();
    QTest::keyClick(lv, Qt::Key_Delete);

    const std::vector<TChangeForm> &after = w->fosFile().ChangeForms;
    QCOMPARE(after.size(), before.size() - 1);
    for (size_t i = 0; i < after.size(); ++i) {
        // Only position 4 may be missing: up to 3 the forms match one to one, and from there on
        // after[4] is compared with before[5], and so forth.
        const TChangeForm &kept = before[i < 4 ? i : i + 1];
        QVERIFY2(after[i].FormID == kept.FormID && after[i].Type == kept.Type,
                 qPrintable(QString::fromStdString(FormIDToStr(after[i].FormID))));
    }
}

// The node is not left and entered again between the add and the checks, so the open list has to
// take up the new form by itself.
void TestEdits::formAddedFromTheTreeShowsInTheFormsListAtOnce()
{
    w->OpenFile(m_sample);
    select(P({11}));
    auto *lv = w->findChild<QTableView *>("lvForms");
    QVERIFY(lv->isVisible());
    QCOMPARE(lv->model()->rowCount(), 60);
    // A row selected before the add stays selected.
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {},
                      lv->visualRect(lv->model()->index(2, 1)).center());
    w->changeFormAnswers = {NewForm(0x7F, 0x00, 0x01)};
    QTest::mouseClick(button("Add"), Qt::LeftButton);
    QVERIFY2(w->messages.isEmpty(), qPrintable(w->messages.value(0).text));
    QCOMPARE(lv->model()->rowCount(), 61);
    QCOMPARE(lv->model()->index(60, 0).data().toString(), QString("61"));
    QCOMPARE(lv->model()->index(60, 1).data().toString(), QString("7F 00 01"));
    const QModelIndexList selected = lv->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    // Row 2 was clicked, which is Index 3, and it is still the only selected row after the insert.
    QCOMPARE(selected.front().data(Qt::UserRole).toInt(), 3);
}

// Tests the two jump buttons, first with no form of a matching type and then with two of each.
void TestEdits::playerButtons()
{
    const QString none = writeSample("noactors.fos", [](TFOSFile &f) {
        for (TChangeForm &cf : f.ChangeForms)
            cf.Type = 0;
    });
    w->OpenFile(none);
    select(P({3}));
    for (const char *name : {"Player ACHR", "Player NPC"}) {
        QTest::mouseClick(button(name), Qt::LeftButton);
        // With nothing to jump to, the selection stays and the change forms branch is not opened.
        QCOMPARE(currentPath(), P({3}));
        QVERIFY(!tree()->isExpanded(w->structureModel()->indexOf(P({11}))));
    }

    const QString actors = writeSample("actors.fos", [](TFOSFile &f) {
        for (TChangeForm &cf : f.ChangeForms)
            cf.Type = 0;
        // Each type occurs twice, so the result shows that the first in file order is taken: 20
        // and not 30 for Type 1, 12 and not 40 for Type 9.
        f.ChangeForms[12].Type = 9;
        f.ChangeForms[20].Type = 1;
        f.ChangeForms[30].Type = 1;
        f.ChangeForms[40].Type = 9;
    });
    w->OpenFile(actors);
    // The root is closed so that the checks below can show that the jump opens the branches on the
    // way to the form.
    tree()->collapse(w->structureModel()->index(0, 0));
    struct Case
    {
        const char *button;
        int position;
    };
    for (const Case c : {Case{"Player ACHR", 20}, Case{"Player NPC", 12}}) {
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        QCOMPARE(currentPath(), P({11, c.position}));
        // Compared besides the selection, since the two are separate in a view and the keyboard
        // works from the current index.
        QCOMPARE(tree()->currentIndex(), w->structureModel()->indexOf(P({11, c.position})));
        QVERIFY(tree()->hasFocus());
        QVERIFY(tree()->isExpanded(w->structureModel()->index(0, 0)));
        QVERIFY(tree()->isExpanded(w->structureModel()->indexOf(P({11}))));
        QVERIFY(tree()->isExpanded(tree()->currentIndex()));
    }
}

// Makes several edits to a real save, writes it and reads it back, to show that the result is a
// file that loads with the edits in it.
void TestEdits::realSaveEditedAndSaved()
{
    const QString real = QString::fromStdString(realsaves::LaunchEraSample());
    if (!QFile::exists(real))
        QSKIP(realsaves::NotFound(real.toStdString()).c_str());
    w->OpenFile(real);
    QVERIFY(w->messages.isEmpty());
    const TFOSFile &f = w->fosFile();
    const size_t forms = f.ChangeForms.size();
    const size_t plugins = f.PluginInfo.Plugins.size();

    select(P({11}));
    TChangeForm cf = NewForm(0xFE, 0x12, 0x34);
    // Sets the highest and the lowest of the 32 bits, so a flag lost at either end shows after
    // loading.
    cf.ChangeFlags = 0x80000001;
    w->changeFormAnswers = {cf};
    QTest::mouseClick(button("Add"), Qt::LeftButton);
    QVERIFY(w->messages.isEmpty());
    QCOMPARE(f.ChangeForms.size(), forms + 1);

    // The list is taken again when the node is entered again.
    select(P({10}));
    select(P({11}));
    auto *lv = w->findChild<QTableView *>("lvForms");
    QCOMPARE(lv->model()->rowCount(), int(forms + 1));
    // Selected through the selection model, without scrolling or clicks. The Rows flag extends
    // each selection to the full row.
    for (int row : {3, 7, 5})
        lv->selectionModel()->select(lv->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::mouseClick(button("Delete"), Qt::LeftButton);
    // One form added and three deleted leaves two fewer than at the start.
    QCOMPARE(f.ChangeForms.size(), forms - 2);

    select(P({7, 1}));
    w->textAnswers = {"QuillmarkTest.esp"};
    QTest::mouseClick(button("Add"), Qt::LeftButton);
    QCOMPARE(f.PluginInfo.Plugins.size(), plugins + 1);

    // A name in the temporary folder, so the real save itself is not overwritten.
    const QString saved = m_dir.filePath("edited.fos");
    w->saveAnswers = {saved};
    w->pmiClick(TSaveMode::Normal);
    QVERIFY2(w->messages.isEmpty(), qPrintable(w->messages.value(0).text));
    // Loaded into a structure of its own, so the checks below see what is in the file and not what
    // the window holds.
    TFOSFile back;
    QCOMPARE(LoadFOSFile(back, QFile::encodeName(saved).toStdString()), 0);
    QCOMPARE(back.ChangeForms.size(), forms - 2);
    QCOMPARE(back.FileLocationTable.ChangeFormCount, uint32_t(forms - 2));
    QCOMPARE(back.PluginInfo.Plugins.size(), plugins + 1);
    QCOMPARE(WStringToStr(back.PluginInfo.Plugins.back()), std::string("QuillmarkTest.esp"));
    const auto added =
        std::find_if(back.ChangeForms.begin(), back.ChangeForms.end(), [](const TChangeForm &c) {
            return c.FormID == TFormID{0xFE, 0x12, 0x34};
        });
    // Has to come before the iterator is dereferenced below.
    QVERIFY(added != back.ChangeForms.end());
    QCOMPARE(added->ChangeFlags, 0x80000001u);
    QCOMPARE(added->Data, cf.Data);
}

QTEST_MAIN(TestEdits)
#include "tst_edits.moc"
