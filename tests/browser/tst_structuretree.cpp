/*
 * Checks the tree model over a save: which nodes exist, what text and kind they show, and how the
 * tree follows changes to the save. A generated save is altered so that chosen fields hold known
 * values, the model is built over it, and nodes are then reached by path through indexOf(). The
 * tree reads the save in place, so the save has to stay alive until Clear(), and a change to one
 * of its lists is passed in as a callback to the deleting or adding call. Persistent indexes and
 * signal spies taken before such a call show what a view would notice.
 */
#include "model/save/fossample.h"
#include "browser/nodetext.h"
#include "browser/structuremodel.h"
#include "model/structure/treesearch.h"
#include "model/text/vocabulary.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace quillmark;

// Lets a path travel in a QVariant, which the QTest data columns and QFETCH need.
Q_DECLARE_METATYPE(quillmark::TNodePath)

namespace {

// A path lists row numbers from the root down, counted from 0: P({11, 4}) is the fifth child of
// the root's twelfth child, and P({}) is the root itself.
const auto P = TNodePath::of;

// A generated save with a few values set to what the expected texts name.
TFOSFile MarkedSave(uint8_t formVersion)
{
    // The first number is the count of change forms. Rows such as {11, 19} and the expected 20
    // children depend on it, and indexes 11 and 12 below must stay under it.
    TFOSFile f = MakeSampleSave({20, 7, formVersion});
    f.HeaderSize = 0xFFFFFFFF;
    f.Header.PlayerSex = 0xFFFF;
    // 0.1 has no exact single form, so the text shows the nearest one, 0.100000001490116, and
    // reveals how many digits are printed.
    f.Header.PlayerCurrentExperience = 0.1f;
    f.Header.FileTime.fill(0xFF); // beyond any date the platform converts
    f.FileLocationTable.Unused[2] = 0;
    f.FileLocationTable.FormIDArrayCountOffset = 1234;
    f.ChangeForms[11].FormID = {0x0A, 0x00, 0x00};
    f.ChangeForms[11].Type = 0x80; // REFR with the top bits set
    f.ChangeForms[11].ChangeFlags = 0x401;
    f.ChangeForms[12].Type = 28;
    f.FormIDArray[0].FormID = {0x00, 0x10, 0xAB};
    f.PluginInfo.Count = 200; // the tree lists the names, whatever the count says
    // The byte 0xC4 is a capital A with umlaut in the save's 8-bit text; the expected row holds
    // the same letter as the two UTF-8 bytes C3 84.
    f.ProgramVersion = StrToWString("\xC4rger 1.0");
    return f;
}

} // namespace

// Each test makes its own save and tree, so the tests can run alone or in any order. A slot ending
// in _data fills the table for the slot of the same name.
class TestStructureTree : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void childCounts_data();
    void childCounts();
    void olderSavesHaveNoLightPlugins();
    void rootCaptionIsTheFileNameAlone();
    void passesTheItemModelTester();
    void clearLetsGoOfTheFile();
    void findChildAndNeighbour();
    void nodeObjectsFollowWhatWasOpened();
    void searchCaptionsAreTheRecordsCaptions();
    void findNodeWalksWithoutNodeObjects_data();
    void findNodeWalksWithoutNodeObjects();
    void deletingANodeRenumbersItsFollowers();
    void addingANodeAppendsIt();
    void deletingManyChildrenAtOnce();
};

// Each row is one node with its full display text and its kind. The values come from MarkedSave(),
// apart from the save number, which texts() sets, and those the sample save already holds.
void TestStructureTree::texts_data()
{
    QTest::addColumn<TNodePath>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");

    // Texts are decoded as UTF-8, so letters outside ASCII have to be written here as UTF-8 bytes.
    const auto row = [](const char *name, TNodePath p, const char *text, int kind) {
        QTest::newRow(name) << p << QString::fromUtf8(text) << kind;
    };
    row("magic", P({0}), "Magic: FO4_SAVEGAME", nkReadOnly);
    // A field with all bits set must read as unsigned: 4294967295, not -1.
    row("header size all bits", P({1}), "Header size: 4294967295", nkCalculated);
    row("header", P({2}), "Header", nkLabel);
    row("save number", P({2, 1}), "Save number: 42", nkInteger);
    row("player sex 16 bits", P({2, 7}), "Player sex: 65535", nkInteger);
    row("single as 15 digits", P({2, 8}), "Player current experience: 0.100000001490116", nkFloat);
    // A time that can't be converted leaves the value empty but keeps the label, so the text ends
    // in a space.
    row("file time unconvertible", P({2, 10}), "File time: ", nkReadOnly);
    row("shot width", P({2, 11}), "Shot width: 640", nkReadOnly);
    row("screenshot", P({3}), "Screenshot data", nkScreenshot);
    row("form version", P({4}), "Form version: 68", nkInteger);
    row("8-bit text", P({5}), "Program version: \xC3\x84rger 1.0", nkString);
    row("plugin count as stored", P({7, 0}), "Plugin count: 200", nkCalculated);
    // Plugins are numbered from 0, so the number equals the row. The unused words, global data
    // entries and change forms below count from 1 instead.
    row("plugin", P({7, 1, 0}), "0 - Fallout4.esm", nkString);
    row("light plugins", P({7, 2}), "light plugins", nkLabel);
    row("light plugin", P({7, 2, 3}), "3 - TinyFixes.esl", nkString);
    row("location word", P({8, 0}), "Form ID array offest: 1234", nkCalculated);
    // Row 2 is the third word, hence the 3; the 0 after it is the value MarkedSave() put in
    // Unused[2].
    row("unused word", P({8, 10, 2}), "3 0", nkInteger);
    row("global data entry", P({9, 0}), "1 Misc Stats", nkEntry);
    row("global data type", P({9, 3, 0}), "Type: 3 [Global Variables]", nkLabel);
    row("global data raw", P({10, 0, 2}), "Data", nkRawData);
    row("change form caption", P({11, 11}), "12 [0A 00 00] REFR", nkEntry);
    // A text ending in an open bracket is a mark for texts(): the form ID here comes from the
    // generator, so only the start of the caption and its end, "] ECZN", are compared.
    row("change form mended type", P({11, 12}), "13 [", nkEntry);
    row("change form id", P({11, 11, 0}), "Form ID: 0A 00 00", nkLabel);
    // Flags show as eight hex digits and then as decimal: 0x401 is 1024 + 1 = 1025.
    row("change flags", P({11, 11, 1}), "Change flags: [0x00000401] 1025", nkFlags);
    row("type with top bits", P({11, 11, 2}), "Type: 128 [REFR]", nkLabel);
    row("change form data", P({11, 11, 6}), "Data", nkFormData);
    row("form id entry", P({14, 0}), "0 [00 10 AB] ", nkEntry);
    row("form id count", P({14, 2, 1}), "Count: 2", nkInteger);
    row("worldspace", P({16, 0}), "0 [0x0000003C] 60", nkHexInteger);
    row("unknown count", P({18, 0}), "Count: 4", nkCalculated);
    row("unknown entry", P({18, 1, 1}), "1 - Commonwealth", nkString);
}

void TestStructureTree::texts()
{
    QFETCH(TNodePath, path);
    QFETCH(QString, text);
    QFETCH(int, kind);
    TFOSFile f = MarkedSave(68);
    // Gives the "save number" row its 42; it must be set before the text is read, as the other
    // marked values are.
    f.Header.SaveNumber = 42;
    TStructureModel tree;
    tree.BuildStructureTree(f, "/saves/one.fos");
    const QModelIndex idx = tree.indexOf(path);
    QVERIFY(idx.isValid());
    // The way back has to give the same path, otherwise an index could show the right text and
    // still name another node.
    QCOMPARE(tree.pathOf(idx), path);
    QCOMPARE(int(tree.record(idx).Kind), kind);
    const QString shown = tree.data(idx).toString();
    if (text.endsWith('['))
        QVERIFY2(shown.startsWith(text) && shown.endsWith("] ECZN"), qPrintable(shown));
    else
        QCOMPARE(shown, text);
}

void TestStructureTree::childCounts_data()
{
    QTest::addColumn<TNodePath>("path");
    QTest::addColumn<int>("children");
    // The root has its own index. If P({}) gave an invalid index, rowCount() would count the top
    // level and return 1 instead of 19.
    QTest::newRow("root") << P({}) << 19;
    QTest::newRow("magic") << P({0}) << 0;
    QTest::newRow("header") << P({2}) << 13;
    QTest::newRow("plugin info") << P({7}) << 3;
    QTest::newRow("plugins") << P({7, 1}) << 12;
    QTest::newRow("light plugins") << P({7, 2}) << 4;
    QTest::newRow("file location table") << P({8}) << 11;
    QTest::newRow("unused") << P({8, 10}) << 15;
    QTest::newRow("change forms") << P({11}) << 20;
    QTest::newRow("change form") << P({11, 19}) << 7;
    QTest::newRow("global data entry") << P({12, 0}) << 3;
    QTest::newRow("worldspaces") << P({16}) << 3;
    QTest::newRow("worldspace") << P({16, 0}) << 0;
    QTest::newRow("unknown 3 count") << P({18, 0}) << 0;
    QTest::newRow("unknown list") << P({18, 1}) << 4;
}

void TestStructureTree::childCounts()
{
    QFETCH(TNodePath, path);
    QFETCH(int, children);
    TFOSFile f = MarkedSave(68);
    TStructureModel tree;
    tree.BuildStructureTree(f, "one.fos");
    QCOMPARE(tree.rowCount(tree.indexOf(path)), children);
}

// With form version 61 the plugin section has two children instead of three, so {7, 2} must not
// resolve. An emptied list is a different case: its section stays in the tree with its plain
// caption and no rows.
void TestStructureTree::olderSavesHaveNoLightPlugins()
{
    TFOSFile f = MarkedSave(61);
    f.VisitedWorldspaces.clear();
    TStructureModel tree;
    tree.BuildStructureTree(f, "old.fos");
    QCOMPARE(tree.rowCount(tree.indexOf(P({7}))), 2);
    QVERIFY(!tree.indexOf(P({7, 2})).isValid());
    QCOMPARE(tree.rowCount(tree.indexOf(P({16}))), 0);
    QCOMPARE(tree.data(tree.indexOf(P({16}))).toString(), QString("Visited Worldspace Array"));
}

void TestStructureTree::rootCaptionIsTheFileNameAlone()
{
    TFOSFile f = MarkedSave(68);
    TStructureModel tree;
    tree.BuildStructureTree(f, "/home/player/Saves/Save 12 - Sanctuary.fos");
    QCOMPARE(tree.data(tree.index(0, 0)).toString(), QString("Save 12 - Sanctuary.fos"));
    // Seen from the invalid index there is one row, the root; the sections are its children.
    QCOMPARE(tree.rowCount(), 1);
}

void TestStructureTree::passesTheItemModelTester()
{
    TFOSFile f = MarkedSave(68);
    TStructureModel tree;
    // Attached before the build so that it also watches the tree being filled. In this mode a
    // broken model rule fails the running test. Being declared after the tree, it is destroyed
    // before it.
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
    tree.BuildStructureTree(f, "one.fos");
    // The tester walks the whole tree once; every index must lead back to its parent.
    QVERIFY(!QTest::currentTestFailed());
    // The last one: followers change their captions on purpose, which the tester would flag.
    tree.DeleteNode(tree.indexOf(P({11, 19})), [&] { f.ChangeForms.pop_back(); });
    // The save is changed inside the callback, not before the call, so that the model can announce
    // the new row at the right moment to whoever listens, here the tester.
    tree.AddChildNode(tree.indexOf(P({16})), [&] { f.VisitedWorldspaces.push_back(7); });
    tree.Clear();
}

void TestStructureTree::clearLetsGoOfTheFile()
{
    // Held by pointer so that the save can be destroyed while the tree still exists.
    auto f = std::make_unique<TFOSFile>(MarkedSave(68));
    TStructureModel tree;
    tree.BuildStructureTree(*f, "one.fos");
    const QPersistentModelIndex kept = tree.indexOf(P({11, 5, 6}));
    tree.Clear();
    f.reset(); // the model may go now: nothing in the tree refers to it
    QVERIFY(!kept.isValid());
    QCOMPARE(tree.rowCount(), 0);
    QVERIFY(!tree.isBuilt());
    // Asking by path after Clear() gives an empty record. Reading the save here would touch memory
    // that has just been freed.
    QCOMPARE(tree.record(P({1})).Caption, QString());
}

void TestStructureTree::findChildAndNeighbour()
{
    TFOSFile f = MarkedSave(68);
    // One single entry, so that {16, 0} has no sibling on either side for the last neighbour case.
    f.VisitedWorldspaces = {5};
    TStructureModel tree;
    tree.BuildStructureTree(f, "one.fos");
    const QModelIndex form = tree.indexOf(P({11, 4}));
    QCOMPARE(tree.pathOf(tree.FindChild(form, cfLength2)), P({11, 4, cfLength2}));
    // A change form has seven children, rows 0 to 6, so 7 is the first row past the end. It gives
    // an invalid index, as an invalid parent does on the next line.
    QVERIFY(!tree.FindChild(form, 7).isValid());
    QVERIFY(!tree.FindChild(QModelIndex(), 0).isValid());

    // The neighbour is the sibling before; the first row has none and gets the one after, and an
    // only child gets its parent.
    QCOMPARE(tree.pathOf(tree.NeighbourNode(form)), P({11, 3}));
    QCOMPARE(tree.pathOf(tree.NeighbourNode(tree.indexOf(P({11, 0})))), P({11, 1}));
    QCOMPARE(tree.pathOf(tree.NeighbourNode(tree.indexOf(P({16, 0})))), P({16}));
}

void TestStructureTree::nodeObjectsFollowWhatWasOpened()
{
    TFOSFile f = MakeSampleSave({5000, 3, 68});
    TStructureModel tree;
    tree.BuildStructureTree(f, "big.fos");
    const QModelIndex forms = tree.indexOf(P({11}));
    // Listing and reading every change form, as a view does when the list is expanded and
    // scrolled through, creates node objects only for the list's parents.
    for (int row = 0; row < tree.rowCount(forms); ++row)
        QVERIFY(!tree.data(tree.index(row, 0, forms)).toString().isEmpty());
    QCOMPARE(tree.nodeObjectCount(), size_t(2)); // root and "Change forms"
    // Asking for a child of the last change form needs an object for that form, so the count grows
    // by exactly one, whatever the length of the list.
    tree.index(0, 0, tree.index(4999, 0, forms));
    QCOMPARE(tree.nodeObjectCount(), size_t(3));
}

void TestStructureTree::searchCaptionsAreTheRecordsCaptions()
{
    TFOSFile f = MarkedSave(68);
    TStructureModel tree;
    tree.BuildStructureTree(f, QString::fromUtf8("/saves/\xC3\xA4rger.fos"));
    // The same string is reused for each node, so captionOf() must replace what is in it; text
    // left over from the node before would fail the comparison.
    std::string caption = "left over from an earlier node";
    int nodes = 0;
    // An empty optional asks for the first node, and the walk ends when NextNode() gives none.
    for (auto n = NextNode(f, std::nullopt); n; n = NextNode(f, n), ++nodes) {
        tree.captionOf(*n, caption);
        QCOMPARE(QString::fromUtf8(caption), tree.record(*n).Caption);
    }
    // Without this, a walk that stopped at once would compare nothing and still pass.
    QVERIFY(nodes > 100);
    tree.captionOf(P({}), caption);
    QCOMPARE(caption, std::string("\xC3\xA4rger.fos"));
    // The 20 change forms are rows 0 to 19. A path past them must empty the string rather than
    // leave the previous caption in it.
    tree.captionOf(P({11, 20}), caption); // past the last change form
    QCOMPARE(caption, std::string());
    // The walk went by path only, so not even the root has a node object yet.
    QCOMPARE(tree.nodeObjectCount(), size_t(0));
    tree.Clear();
    tree.captionOf(P({1}), caption);
    QCOMPARE(caption, std::string());
}

void TestStructureTree::findNodeWalksWithoutNodeObjects_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("fromTop");
    QTest::addColumn<TNodePath>("start");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("found");
    QTest::addColumn<TNodePath>("expected");

    // Each optional is split into a flag and a path, because the empty path already means the root
    // and can't also stand for "none".
    const auto row = [](const char *name, const char *file, std::optional<TNodePath> start,
                        const char *pattern, std::optional<TNodePath> expected) {
        QTest::newRow(name) << QString::fromUtf8(file) << !start.has_value()
                            << start.value_or(TNodePath()) << QString::fromUtf8(pattern)
                            << expected.has_value() << expected.value_or(TNodePath());
    };
    // Patterns are in upper case while the captions are not, so each hit also shows that case is
    // folded.
    row("root first", "a.fos", std::nullopt, "*A.FOS*", P({}));
    // Both {1}, "Header size", and {2}, "Header", match; the earlier one wins from the top, and
    // starting at {1} the next row moves on to {2}.
    row("from the top", "a.fos", std::nullopt, "*HEADER*", P({1}));
    row("after the start", "a.fos", P({1}), "*HEADER*", P({2}));
    // Nothing after {2} has the word, so the search passes the end and finds {1} from the top.
    row("wraps round", "a.fos", P({2}), "*HEADER*", P({1}));
    // Only the start matches, so it is found after a full round, as the last node tried.
    row("start itself last", "a.fos", P({0}), "*MAGIC*", P({0}));
    row("inside a closed branch", "a.fos", P({12}), "*CHANGE FLAGS*", P({11, 0, cfChangeFlags}));
    // The first change form whose type is a REFR, the way its caption names it.
    const TFOSFile marked = MarkedSave(68);
    // The generator picks the types, so the first match is looked up rather than written down. The
    // loop needs no bound of its own: MarkedSave() makes form 11 a REFR, so it stops there at the
    // latest.
    int refr = 0;
    while (std::string(ChangeFormTypeName(marked.ChangeForms[size_t(refr)].Type), 0, 4) != "REFR")
        ++refr;
    QVERIFY(refr <= 11); // form 11 is one
    row("a type name in a caption", "a.fos", std::nullopt, "*] REFR*", P({11, refr}));
    row("the magic is part of its caption", "a.fos", std::nullopt, "*FO4_SAVEGAME*", P({0}));
    // The tree shows this text after "Program version:", but the search looks at captions, and a
    // string's value is not part of its caption.
    row("not even a string value", "a.fos", std::nullopt, "*RGER 1.0*", std::nullopt);
    row("letters beyond ASCII fold too", "\xC3\xA4rger.fos", P({3}), "*\xC3\x84RGER*", P({}));
    // There is no change form 500; a start that doesn't exist must not fail the search, and {1} is
    // still found.
    row("a start that is gone", "a.fos", P({11, 500}), "*HEADER*", P({1}));
    row("nothing", "a.fos", P({5}), "*NO SUCH CAPTION*", std::nullopt);
}

void TestStructureTree::findNodeWalksWithoutNodeObjects()
{
    QFETCH(QString, fileName);
    QFETCH(bool, fromTop);
    QFETCH(TNodePath, start);
    QFETCH(QString, pattern);
    QFETCH(bool, found);
    QFETCH(TNodePath, expected);
    TFOSFile f = MarkedSave(68);
    TStructureModel tree;
    tree.BuildStructureTree(f, fileName);
    const auto hit = tree.FindNode(fromTop ? std::nullopt : std::optional<TNodePath>(start),
                                   pattern.toUtf8().toStdString());
    QCOMPARE(hit.has_value(), found);
    if (found)
        QCOMPARE(*hit, expected);
    QCOMPARE(tree.nodeObjectCount(), size_t(0));
    tree.Clear();
    // A cleared tree has no nodes, so even the pattern that matches anything finds nothing.
    QVERIFY(!tree.FindNode(std::nullopt, "*").has_value());
}

void TestStructureTree::deletingANodeRenumbersItsFollowers()
{
    TFOSFile f = MarkedSave(68);
    // Three forms with distinct IDs, so each can be recognised after the rows shift; 111 marks the
    // form whose child is kept open.
    f.ChangeForms.resize(3);
    f.ChangeForms[1].FormID = {0x01, 0x02, 0x03};
    f.ChangeForms[2].FormID = {0x04, 0x05, 0x06};
    f.ChangeForms[1].Length1 = 111;
    TStructureModel tree;
    tree.BuildStructureTree(f, "one.fos");
    // Open the second form's children so that its node object has to move.
    const QPersistentModelIndex length1 = tree.indexOf(P({11, 1, cfLength1}));
    QSignalSpy changed(&tree, &QAbstractItemModel::dataChanged);

    tree.DeleteNode(tree.indexOf(P({11, 0})), [&] { f.ChangeForms.erase(f.ChangeForms.begin()); });

    const QModelIndex forms = tree.indexOf(P({11}));
    QCOMPARE(tree.rowCount(forms), 2);
    // Thirteen characters are the number, the bracketed ID and the space after it, which leaves
    // out the type name the generator chose. The form that was second is now numbered 1.
    QCOMPARE(tree.data(tree.index(0, 0, forms)).toString().left(13), QString("1 [01 02 03] "));
    QCOMPARE(tree.data(tree.index(1, 0, forms)).toString().left(13), QString("2 [04 05 06] "));
    QVERIFY(length1.isValid());
    // The persistent index moves up with its form, from {11, 1} to {11, 0}, and still reads that
    // form's 111 rather than the value of the row now in the old place.
    QCOMPARE(tree.pathOf(length1), P({11, 0, cfLength1}));
    QCOMPARE(tree.data(length1).toString(), QString("Length 1: 111"));
    // Two followers got new numbers, but one signal covers them both.
    QCOMPARE(changed.count(), 1);
}

void TestStructureTree::addingANodeAppendsIt()
{
    TFOSFile f = MarkedSave(68);
    TStructureModel tree;
    tree.BuildStructureTree(f, "one.fos");
    const QModelIndex plugins = tree.indexOf(P({7, 1}));
    QSignalSpy inserted(&tree, &QAbstractItemModel::rowsInserted);
    tree.AddChildNode(plugins, [&] { f.PluginInfo.Plugins.push_back(StrToWString("New.esp")); });
    QCOMPARE(inserted.count(), 1);
    // The signal's arguments are parent, first row and last row. The 12 plugins were rows 0 to 11,
    // so the new one is row 12.
    QCOMPARE(inserted.front().at(1).toInt(), 12);
    QCOMPARE(tree.data(tree.index(12, 0, plugins)).toString(), QString("12 - New.esp"));
}

void TestStructureTree::deletingManyChildrenAtOnce()
{
    TFOSFile f = MarkedSave(68);
    TStructureModel tree;
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
    tree.BuildStructureTree(f, "one.fos");
    const QPersistentModelIndex section = tree.indexOf(P({11}));
    const QPersistentModelIndex opened = tree.indexOf(P({11, 15, cfData}));
    const QPersistentModelIndex elsewhere = tree.indexOf(P({14, 0}));
    // Copied before the change: erasing three forms moves this one to the front, and its ID must
    // then show in row 0.
    const TFormID fourth = f.ChangeForms[3].FormID;
    QSignalSpy removed(&tree, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&tree, &QAbstractItemModel::rowsInserted);

    tree.DeleteChildNodes(section, [&] {
        // Within the change the branch already shows no rows.
        QCOMPARE(tree.rowCount(section), 0);
        f.ChangeForms.erase(f.ChangeForms.begin(), f.ChangeForms.begin() + 3);
    });
    QVERIFY(!QTest::currentTestFailed());
    // The branch is emptied and refilled in one step each: one removal, then one insertion of rows
    // 0 to 16 for the 17 forms that are left.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.front().at(2).toInt(), 16);
    QCOMPARE(tree.rowCount(section), 17);
    QCOMPARE(tree.data(tree.index(0, 0, section)).toString().left(12),
             "1 [" + QString::fromStdString(FormIDToStr(fourth)) + "]");
    // This form was not erased from the save, yet its index is lost. DeleteNode() keeps the
    // indexes of followers; DeleteChildNodes() drops those below the section and keeps the ones in
    // other sections.
    QVERIFY(!opened.isValid()); // the removed branch's nodes are gone from the views
    QVERIFY(elsewhere.isValid());
    QCOMPARE(tree.pathOf(elsewhere), P({14, 0}));
    QCOMPARE(tree.rowCount(tree.index(0, 0, section)), int(kChangeFormChildren));

    // Every element gone: the branch stays empty.
    tree.DeleteChildNodes(section, [&] { f.ChangeForms.clear(); });
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(tree.rowCount(section), 0);
    // With nothing left there are no rows to put back, so the count is still the one from the
    // first deletion.
    QCOMPARE(inserted.count(), 1);
    tree.Clear();
}

// The model needs no widgets, so the test runs without a graphical application.
QTEST_GUILESS_MAIN(TestStructureTree)
#include "tst_structuretree.moc"
