/*
 * Builds structure trees over a sample save that carries a synthetic script-engine block and
 * checks the Papyrus branch below its global data entry. TScriptSave owns the save and can swap
 * the block. The tests hand the save to a TStructureModel, turn node paths into indexes and read
 * rows and texts back. Tests that edit change the save first and then call RefreshNode, since the
 * model keeps its earlier reading until told. One test reads a real save instead and is skipped
 * when that file is absent.
 */
#include "../realsaves.h"
#include "browser/structuremodel.h"
#include "model/papyrus/papyrussample.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/structure/papyrusnodes.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

using namespace quillmark;

namespace {

// Builds a path from child numbers, root first: P({secGlobalData3, entry, gdData}) is the Data
// node of one entry in the third table.
const auto P = TNodePath::of;

// A sample save whose script-engine entry holds the synthetic block (whatever the save sample
// puts there itself).
struct TScriptSave
{
    TFOSFile f;
    // Position in GlobalDataTable3, not the entry's type; it serves as the second step of the
    // entry's paths.
    int entry = -1;

    // The block is written for form version 68 and read by the save's own FormVersion, so the two
    // have to agree for the groups to appear.
    explicit TScriptSave(uint32_t instances = 20) : f(MakeSampleSave({10, 1, 68}))
    {
        // If several entries had the type, the last would win. If none had it, entry stays -1 and
        // at() in setBlock throws, because -1 turns into a huge index.
        for (size_t i = 0; i < f.GlobalDataTable3.size(); ++i)
            if (f.GlobalDataTable3[i].Type == kPapyrusEntryType)
                entry = int(i);
        // With entries in the lists, so that the unbinds have nodes.
        setBlock(MakePapyrusBlock(
            {.Instances = instances, .Seed = 5, .FormVersion = 68, .Lists = true}));
    }
    // Replaces the entry's bytes in the save alone. A tree already built knows nothing of it until
    // RefreshNode is called.
    void setBlock(std::vector<uint8_t> bytes)
    {
        TGlobalData &e = f.GlobalDataTable3.at(size_t(entry));
        // The length is taken before the move below, which leaves the vector without its content.
        e.Length = uint32_t(bytes.size());
        e.Data = TBytes(std::move(bytes));
    }
    TNodePath papyrus() const { return P({secGlobalData3, entry, gdPapyrus}); }
    // Path of a node below Papyrus, one number per level: under({pgScripts, 7}) is row 7 of the
    // Scripts group, and under({0}) is the first row whatever it holds, a group or the notice.
    TNodePath under(std::initializer_list<int> sub) const
    {
        TNodePath p = papyrus();
        for (int s : sub)
            p = p.child(s);
        return p;
    }
};

// Texts of the direct children in row order, read through the model's public interface. A parent
// without children gives an empty list.
QStringList ChildTexts(const TStructureModel &tree, const QModelIndex &parent)
{
    QStringList texts;
    for (int row = 0; row < tree.rowCount(parent); ++row)
        texts << tree.data(tree.index(row, 0, parent)).toString();
    return texts;
}

} // namespace

class TestPapyrusTree : public QObject
{
    Q_OBJECT
private slots:
    void entryKeepsItsChildrenAndGainsPapyrusLast();
    void groupsInOrderWithCounts();
    void passesTheItemModelTester();
    void longListsCostNoNodeObjects();
    void notUnderstoodShowsTheNoticeAlone();
    void dataEditIsReadAgain();
    void unchangedDataKeepsTheBranch();
    void formVersionEditIsReadAgain();
    void searchFindsScriptAndInstanceNames();
    void realSaveShowsItsScriptData();
};

// The new node has to come last, because the paths of the other children are their row numbers: a
// node put before Data would shift gdData.
void TestPapyrusTree::entryKeepsItsChildrenAndGainsPapyrusLast()
{
    TScriptSave s;
    TStructureModel tree;
    tree.BuildStructureTree(s.f, "x.fos");
    const QModelIndex entry = tree.indexOf(P({secGlobalData3, s.entry}));
    const QStringList children = ChildTexts(tree, entry);
    QCOMPARE(children.size(), 4);
    QVERIFY2(children[0].startsWith("Type: 1001 ["), qPrintable(children[0]));
    QCOMPARE(children[1], QString("Length: %1").arg(s.f.GlobalDataTable3[size_t(s.entry)].Length));
    QCOMPARE(children[2], QString("Data"));
    QCOMPARE(children[3], QString("Papyrus"));
    // Data keeps its raw kind, so it still opens as bytes although the same bytes are also shown
    // decoded beside it.
    QCOMPARE(tree.record(entry.model()->index(2, 0, entry)).Kind, nkRawData);
    // Entries of other types keep their three.
    QCOMPARE(tree.rowCount(tree.indexOf(P({secGlobalData3, s.entry == 0 ? 1 : 0}))), 3);
}

void TestPapyrusTree::groupsInOrderWithCounts()
{
    TScriptSave s(25);
    TStructureModel tree;
    tree.BuildStructureTree(s.f, "x.fos");
    const QStringList groups = ChildTexts(tree, tree.indexOf(s.papyrus()));
    // The order matters as much as the counts, since the pg constants are used as row numbers in
    // this list. Only the instance count, 25, is chosen here; the others come with the sample
    // block.
    QCOMPARE(groups,
             (QStringList{"Strings (57)", "Scripts (22)", "Structs (2)", "Script instances (25)",
                          "References (3)", "Struct instances (3)", "Arrays (9)",
                          "Active scripts (2)", "Function messages (1)", "Suspended stacks (1)",
                          "Queued unbinds (2)", "Other VM data (10 bytes)"}));
    const QStringList scripts = ChildTexts(tree, tree.indexOf(s.under({pgScripts})));
    QCOMPARE(scripts.size(), 22);
    QCOMPARE(scripts[1], QString("Form : ScriptObject"));
    // SampleMod:Script3 declares two members.
    QCOMPARE(ChildTexts(tree, tree.indexOf(s.under({pgScripts, 7}))),
             (QStringList{"level : Int", "speed : Float"}));
    // An instance: its form, its state, then its variables.
    const QStringList instance = ChildTexts(tree, tree.indexOf(s.under({pgInstances, 7})));
    QVERIFY2(instance.size() >= 3, qPrintable(instance.join('|')));
    QVERIFY2(instance[0].startsWith("Form: RefID "), qPrintable(instance[0]));
    QCOMPARE(instance[1], QString("State: waiting"));
    QVERIFY2(instance[2].startsWith("[0] "), qPrintable(instance[2]));
    // An element carries decoded script data, while its group is a mere label with nothing to
    // edit.
    QCOMPARE(tree.record(tree.indexOf(s.under({pgInstances, 7}))).Kind, nkPapyrus);
    QCOMPARE(tree.record(tree.indexOf(s.under({pgInstances}))).Kind, nkLabel);
}

void TestPapyrusTree::passesTheItemModelTester()
{
    TScriptSave s(8);
    TStructureModel tree;
    // Attached before the tree is built, so that the tester also watches the signals of the build
    // itself. In QtTest mode a broken model rule fails this test.
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
    tree.BuildStructureTree(s.f, "x.fos");
    // Walk every node below Papyrus through the model's own interface.
    std::vector<QModelIndex> open = {tree.indexOf(s.papyrus())};
    int nodes = 0;
    // Depth first with a list of open nodes instead of recursion. The plain indexes in it stay
    // usable because nothing changes the model during the walk.
    while (!open.empty()) {
        const QModelIndex n = open.back();
        open.pop_back();
        // Round trip: the path made from an index must lead back to a node with the same path.
        QCOMPARE(tree.pathOf(n), tree.pathOf(tree.indexOf(tree.pathOf(n))));
        QVERIFY(!tree.data(n).toString().isEmpty());
        for (int row = 0; row < tree.rowCount(n); ++row)
            open.push_back(tree.index(row, 0, n));
        ++nodes;
    }
    QVERIFY2(nodes > 150, qPrintable(QString::number(nodes)));
    // Deepest nodes: the opcodes of a stack frame.
    QVERIFY(tree.indexOf(s.under({pgActiveScripts, 0, 0, 6})).isValid());
    // Row 6 exists and row 7 does not, so the frame has exactly seven children, and a path past
    // the last one gives an invalid index.
    QVERIFY(!tree.indexOf(s.under({pgActiveScripts, 0, 0, 7})).isValid());
}

// Guards the cost of big lists: rows are described on demand, so 200000 instances must not become
// 200000 objects.
void TestPapyrusTree::longListsCostNoNodeObjects()
{
    TScriptSave s(200000);
    TStructureModel tree;
    tree.BuildStructureTree(s.f, "x.fos");
    const QModelIndex instances = tree.indexOf(s.under({pgInstances}));
    QCOMPARE(tree.rowCount(instances), 200000);
    // Taken after the list was found and its rows counted, so that the difference below covers
    // only what asking for single rows costs.
    const size_t before = tree.nodeObjectCount();
    // A view asking for the first and the last rows, their texts and whether they have children.
    for (const int row : {0, 1, 199998, 199999}) {
        const QModelIndex idx = tree.index(row, 0, instances);
        QVERIFY(idx.isValid());
        // The script, then the ID.
        QVERIFY(tree.data(idx).toString().contains(QRegularExpression(" 0x[0-9A-F]{16}$")));
        QVERIFY(tree.hasChildren(idx));
    }
    QCOMPARE(tree.nodeObjectCount(), before + 1); // the list's own object, none per row
    QVERIFY(tree.data(tree.index(199999, 0, instances)).toString().startsWith("RemovedMod:Stub2 "));
}

// A block that cannot be read must not hide the entry or show half a reading: the Papyrus node
// stays as fourth child and holds a single line with the reason.
void TestPapyrusTree::notUnderstoodShowsTheNoticeAlone()
{
    TScriptSave s;
    std::vector<uint8_t> block = MakePapyrusBlock({20, 5, 68});
    block[2] = 0xFF; // the string count now claims more than the block holds
    block[3] = 0xFF;
    s.setBlock(block);
    TStructureModel tree;
    tree.BuildStructureTree(s.f, "x.fos");
    QCOMPARE(tree.rowCount(tree.indexOf(P({secGlobalData3, s.entry}))), 4);
    const QStringList notice = ChildTexts(tree, tree.indexOf(s.papyrus()));
    QCOMPARE(notice.size(), 1);
    QVERIFY2(notice[0].startsWith("Not understood: the string count: "), qPrintable(notice[0]));
    QVERIFY2(notice[0].endsWith("(offset 6)"), qPrintable(notice[0]));
    // The notice is a leaf; under({0}) reaches it because it takes the row where Strings would be.
    QCOMPARE(tree.rowCount(tree.indexOf(s.under({0}))), 0);
}

void TestPapyrusTree::dataEditIsReadAgain()
{
    // Declared before the model, and so destroyed after it: the model reads this save again on a
    // refresh instead of keeping a copy of its own.
    TScriptSave s(20);
    TStructureModel tree;
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
    tree.BuildStructureTree(s.f, "x.fos");
    const QModelIndex instances = tree.indexOf(s.under({pgInstances}));
    QCOMPARE(tree.rowCount(instances), 20);
    QVERIFY(tree.index(0, 0, tree.index(3, 0, instances)).isValid()); // opened below
    // A persistent index, because only the children of Papyrus are replaced. The node itself has
    // to survive the refresh, while plain indexes below it must not be used afterwards.
    const QPersistentModelIndex papyrus = tree.indexOf(s.papyrus());

    s.setBlock(MakePapyrusBlock({30, 6, 68}));
    // Until the model is told, the tree shows the reading it has, of the old bytes.
    QCOMPARE(tree.rowCount(instances), 20);
    // The spies start after the first build, so they count only what the refresh does.
    QSignalSpy removed(&tree, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&tree, &QAbstractItemModel::rowsInserted);
    tree.RefreshNode(P({secGlobalData3, s.entry, gdData}));
    // Waits with the event loop running, as the rows need not have changed by the time RefreshNode
    // returns.
    QTRY_COMPARE(inserted.count(), 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.front().at(0).toModelIndex(), QModelIndex(papyrus));
    QVERIFY(papyrus.isValid());
    QCOMPARE(tree.data(tree.index(pgInstances, 0, papyrus)).toString(),
             QString("Script instances (30)"));
    QCOMPARE(tree.rowCount(tree.index(pgInstances, 0, papyrus)), 30);
    // The bytes of a node are those of the new block.
    const TMyRec rec = tree.record(s.under({pgInstances, 29}));
    // The record must carry the new tree: offsets from one reading applied to the bytes of another
    // would show the wrong part of the block.
    QCOMPARE(rec.Papyrus.Tree->bytes().toVector(),
             s.f.GlobalDataTable3[size_t(s.entry)].Data.toVector());

    // Damaged by an edit: the notice replaces the groups.
    std::vector<uint8_t> cut = s.f.GlobalDataTable3[size_t(s.entry)].Data.toVector();
    cut.resize(cut.size() - 20);
    s.setBlock(cut);
    tree.RefreshNode(P({secGlobalData3, s.entry, gdData}));
    // The spy counts on from the first refresh, so the second insertion makes 2.
    QTRY_COMPARE(inserted.count(), 2);
    const QStringList notice = ChildTexts(tree, QModelIndex(papyrus));
    QCOMPARE(notice.size(), 1);
    QVERIFY2(notice[0].startsWith("Not understood: "), qPrintable(notice[0]));
}

void TestPapyrusTree::unchangedDataKeepsTheBranch()
{
    TScriptSave s(20);
    TStructureModel tree;
    tree.BuildStructureTree(s.f, "x.fos");
    QCOMPARE(tree.rowCount(tree.indexOf(s.under({pgInstances}))), 20);
    const std::shared_ptr<const TPapyrusTree> held = tree.papyrusCache().held(s.entry);
    // Without this check the comparison at the end could pass with two null pointers.
    QVERIFY(held);
    // The same bytes written back as a new array, as the Data page does on leaving.
    s.setBlock(s.f.GlobalDataTable3[size_t(s.entry)].Data.toVector());
    QSignalSpy removed(&tree, &QAbstractItemModel::rowsRemoved);
    tree.RefreshNode(P({secGlobalData3, s.entry, gdData}));
    // Gives a reading that was put off the chance to run; otherwise the count of 0 would prove
    // nothing.
    QCoreApplication::processEvents();
    QCOMPARE(removed.count(), 0);
    // Compares pointers, not contents: the very same tree object is still held, so nodes opened by
    // the user stay open.
    QCOMPARE(tree.papyrusCache().held(s.entry), held);
}

// The entry's own bytes do not change here, so comparing bytes alone would miss that they now have
// to be read differently.
void TestPapyrusTree::formVersionEditIsReadAgain()
{
    TScriptSave s(20);
    TStructureModel tree;
    tree.BuildStructureTree(s.f, "x.fos");
    QCOMPARE(tree.rowCount(tree.indexOf(s.papyrus())), int(kPapyrusGroupCount));
    // The block's string indexes are 32 bits wide; read as 16 they do not fit.
    s.f.FormVersion = 61;
    tree.RefreshNode(P({secFormVersion}));
    // The path is looked up anew on each try, so no index is held across the replacement. One row
    // instead of twelve groups is the notice.
    QTRY_COMPARE(tree.rowCount(tree.indexOf(s.papyrus())), 1);
    QVERIFY(tree.data(tree.indexOf(s.under({0}))).toString().startsWith("Not understood: "));
}

void TestPapyrusTree::searchFindsScriptAndInstanceNames()
{
    TScriptSave s(20);
    TStructureModel tree;
    tree.BuildStructureTree(s.f, "x.fos");
    const size_t objects = tree.nodeObjectCount();
    // A script by its name and parent.
    const auto script = tree.FindNode(std::nullopt, "SAMPLEMOD:SCRIPT7 : *");
    QVERIFY(script);
    QCOMPARE(*script, s.under({pgScripts, 11}));
    // The first instance of a stub script: the list's next to last.
    const auto instance = tree.FindNode(std::nullopt, "REMOVEDMOD:STUB1 0X*");
    QVERIFY(instance);
    QCOMPARE(*instance, s.under({pgInstances, 18}));
    // From there on, round past the end of the tree back to it.
    QCOMPARE(tree.FindNode(*instance, "REMOVEDMOD:STUB1 0X*"), instance);
    // A variable's text.
    const auto variable = tree.FindNode(std::nullopt, "*VARIANT INT*");
    QVERIFY(variable);
    // Three levels below Papyrus: the group, its element, then the variable.
    QCOMPARE(variable->level, s.papyrus().level + 3);
    // Searching goes through all those texts without creating node objects, so a search in a large
    // save does not fill the tree.
    QCOMPARE(tree.nodeObjectCount(), objects);
}

// The counts belong to this one sample file; another save in its place would fail here although
// the reading is right.
void TestPapyrusTree::realSaveShowsItsScriptData()
{
    const std::string path = realsaves::LaunchEraSample();
    if (!std::filesystem::exists(path))
        QSKIP(realsaves::NotFound(path).c_str());
    TFOSFile f;
    QCOMPARE(LoadFOSFile(f, path), 0);
    TStructureModel tree;
    tree.BuildStructureTree(f, QString::fromStdString(path));
    int entry = -1;
    for (size_t i = 0; i < f.GlobalDataTable3.size(); ++i)
        if (f.GlobalDataTable3[i].Type == kPapyrusEntryType)
            entry = int(i);
    QVERIFY(entry >= 0);
    const QModelIndex papyrus = tree.indexOf(P({secGlobalData3, entry, gdPapyrus}));
    const QStringList groups = ChildTexts(tree, papyrus);
    QCOMPARE(groups.size(), int(kPapyrusGroupCount));
    QCOMPARE(groups[pgStrings], QString("Strings (7512)"));
    QCOMPARE(groups[pgScripts], QString("Scripts (1145)"));
    QCOMPARE(groups[pgStructs], QString("Structs (50)"));
    QCOMPARE(groups[pgInstances], QString("Script instances (15955)"));
    QCOMPARE(groups[pgReferences], QString("References (0)"));
    QCOMPARE(groups[pgStructInstances], QString("Struct instances (1528)"));
    QCOMPARE(groups[pgArrays], QString("Arrays (1093)"));
    QCOMPARE(groups[pgActiveScripts], QString("Active scripts (0)"));
    // Every instance, struct instance and array element reads whole: no text says otherwise.
    for (const int group : {int(pgInstances), int(pgStructInstances), int(pgArrays)}) {
        const QModelIndex list = tree.index(group, 0, papyrus);
        // Walks whole lists, not samples, since one misread length would spoil the elements after
        // it. The failure text names group, row and child.
        for (int row = 0; row < tree.rowCount(list); ++row) {
            const QModelIndex element = tree.index(row, 0, list);
            for (int c = 0; c < tree.rowCount(element); ++c) {
                const QString text = tree.data(tree.index(c, 0, element)).toString();
                QVERIFY2(!text.isEmpty() && !text.contains("the bytes end") &&
                             !text.contains("Unknown variable type") &&
                             !text.contains("(no such string)"),
                         qPrintable(QString("%1/%2/%3: %4").arg(group).arg(row).arg(c).arg(text)));
            }
        }
    }
}

QTEST_MAIN(TestPapyrusTree)
#include "tst_papyrustree.moc"
