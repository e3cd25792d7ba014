/*
 * Writes a generated save with a generated script block into a temporary folder, walks the
 * window's structure tree to nodes inside that block, and compares what the page and its hex
 * editor show with the same block read directly. The block, its parsed index and the entry's
 * position are made once and shared, so expected bytes come from offsets in that index. Each test
 * starts with a new window that has the sample open, and steps down from the root by child
 * positions. One test opens a real save instead and is skipped where that file does not exist.
 */
#include "app/tfmain.h"
#include "testwindow.h"

#include "../realsaves.h"
#include "browser/structuremodel.h"
#include "controls/thexeditor.h"
#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrussample.h"
#include "model/papyrus/papyrustext.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/structure/papyrusnodes.h"

#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <filesystem>

using namespace quillmark;

namespace {

const auto P = TNodePath::of;

} // namespace

// The script data in the window, driven by keys and the mouse as a user would.
class TestPapyrusWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keysReachAnInstanceWhoseBytesShowReadOnly();
    void clickedVariableShowsItsOwnBytes();
    void realSaveShowsItsScriptData();

private:
    QTreeView *tree() const { return w->findChild<QTreeView *>("vtStructure"); }
    THexEditor *hex() const { return w->findChild<THexEditor *>("hePapyrus"); }
    QString shownPage() const
    {
        return w->findChild<QStackedWidget *>("pcEditors")->currentWidget()->objectName();
    }
    TNodePath current() const { return w->structureModel()->pathOf(tree()->currentIndex()); }
    // From the current node, opens it with Right and moves down to its child at `position`.
    void keyIntoChild(int position);
    // Cuts the bytes from the test's own block, not from the window's save, so the expected value
    // does not depend on anything the window did.
    QByteArray blockBytes(TPapyrusSpan span) const
    {
        return QByteArray(reinterpret_cast<const char *>(m_block.data() + span.Offset),
                          qsizetype(span.Size));
    }

    QTemporaryDir m_dir;
    QString m_sample;
    std::vector<uint8_t> m_block;
    // Its spans are offsets into m_block, so the two belong together: changing the block after the
    // read would make them point at other bytes.
    TPapyrusRead m_read;
    // Serves both as the index into global data table 3 and as the child position in the tree,
    // which lists the table in the same order.
    int m_entry = -1;
    TTestWindow *w = nullptr;
};

void TestPapyrusWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    TFOSFile f = MakeSampleSave({30, 2, 68});
    m_block = MakePapyrusBlock({40, 9, 68});
    for (size_t i = 0; i < f.GlobalDataTable3.size(); ++i)
        if (f.GlobalDataTable3[i].Type == kPapyrusEntryType)
            m_entry = int(i);
    QVERIFY(m_entry >= 0);
    // The block is copied in, as the tests still compare against m_block; Length is a field of its
    // own and has to be set along with the data.
    f.GlobalDataTable3[size_t(m_entry)].Data = TBytes(m_block);
    f.GlobalDataTable3[size_t(m_entry)].Length = uint32_t(m_block.size());
    m_sample = m_dir.filePath("scripts.fos");
    QCOMPARE(SaveFOSFile(f, QFile::encodeName(m_sample).toStdString()), 0);
    // Read with the form version both samples were made for, since the reader takes it as a
    // parameter and does not find it in the block.
    m_read = ReadPapyrus(m_block, 68);
    QVERIFY(m_read.Understood);
}

void TestPapyrusWindow::init()
{
    w = new TTestWindow;
    w->resize(1200, 800);
    w->show();
    w->OpenFile(m_sample);
    QVERIFY(w->messages.isEmpty());
    tree()->setFocus();
}

void TestPapyrusWindow::cleanup()
{
    delete w;
    w = nullptr;
}

// Right is pressed only on a collapsed node, because on an open one it would not open anything.
// The first Down reaches child 0, so position 2 takes three presses. This counts rows, so the
// siblings before the wanted child must be collapsed.
void TestPapyrusWindow::keyIntoChild(int position)
{
    const TNodePath parent = current();
    if (!tree()->isExpanded(tree()->currentIndex()))
        QTest::keyClick(tree(), Qt::Key_Right);
    QVERIFY(tree()->isExpanded(tree()->currentIndex()));
    for (int i = 0; i <= position; ++i)
        QTest::keyClick(tree(), Qt::Key_Down);
    QCOMPARE(current(), parent.child(position));
}

void TestPapyrusWindow::keysReachAnInstanceWhoseBytesShowReadOnly()
{
    QCOMPARE(current(), TNodePath::root());
    for (const int position : {int(secGlobalData3), m_entry, int(gdPapyrus), int(pgInstances), 5})
        keyIntoChild(position);
    // The instance by its script first, then its ID.
    QCOMPARE(tree()->currentIndex().data().toString(),
             QString::fromStdString(PapyrusStringText(MakePapyrusView(m_block, m_read.Index, 68),
                                                      m_read.Index.Instances[5].Script)) +
                 " 0x0000000000001005");
    QCOMPARE(shownPage(), QString("tsPapyrus"));
    QVERIFY(w->findChild<QWidget *>("pcEditors")->isVisible());
    QVERIFY(hex()->isVisible());
    QVERIFY(hex()->ReadOnly());
    // Its header record, then its data record.
    const TPapyrusInstance &instance = m_read.Index.Instances[5];
    const QByteArray expected = blockBytes(instance.Where) + blockBytes(instance.Data);
    QCOMPARE(hex()->data(), expected);
    QVERIFY2(
        w->findChild<QLabel *>("lbPapyrusPlace")
            ->text()
            .contains(
                QString("data record at offset %1").arg(QLocale().toString(instance.Data.Offset))),
        qPrintable(w->findChild<QLabel *>("lbPapyrusPlace")->text()));
    // The page says that its bytes do not take typing, and where they do.
    QVERIFY2(w->findChild<QLabel *>("lbPapyrusPlace")
                 ->text()
                 .endsWith(QString::fromUtf8("\u2014 read-only here; the script entry's Data "
                                             "edits the block")),
             qPrintable(w->findChild<QLabel *>("lbPapyrusPlace")->text()));

    // Typing changes nothing, and leaving the node writes nothing back.
    hex()->setFocus();
    // All four characters are hex digits, so an editor that accepted typing would really change
    // its bytes here.
    QTest::keyClicks(hex(), "00ff");
    QTest::keyClick(hex(), Qt::Key_Delete);
    QCOMPARE(hex()->data(), expected);
    tree()->setFocus();
    // Up leaves the instance's page, the moment at which a page could write back; the whole block
    // is compared afterwards, not just this instance.
    QTest::keyClick(tree(), Qt::Key_Up);
    QCOMPARE(w->fosFile().GlobalDataTable3[size_t(m_entry)].Data.toVector(), m_block);
    QVERIFY(w->messages.isEmpty());
}

void TestPapyrusWindow::clickedVariableShowsItsOwnBytes()
{
    for (const int position : {int(secGlobalData3), m_entry, int(gdPapyrus), int(pgArrays), 3})
        keyIntoChild(position);
    QTest::keyClick(tree(), Qt::Key_Right); // open the array
    const QModelIndex second = tree()->model()->index(1, 0, tree()->currentIndex());
    QVERIFY(second.isValid());
    tree()->scrollTo(second);
    // The tree's panel is narrow: deep rows are reached by scrolling it sideways.
    QScrollBar *sideways = tree()->horizontalScrollBar();
    // The row's left edge is in viewport coordinates, so adding it to the scroll value brings that
    // edge to the panel's left: at value 0 with the edge at 180, the bar goes to 180. The
    // rectangle must be asked for again afterwards.
    sideways->setValue(sideways->value() + tree()->visualRect(second).left());
    const QRect row = tree()->visualRect(second);
    // Near the left end of the text, since the centre of a wide row could lie outside the narrow
    // panel.
    const QPoint onText(row.left() + 4, row.center().y());
    QVERIFY(tree()->viewport()->rect().contains(onText));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, onText);
    QCOMPARE(current(), (P({secGlobalData3, m_entry, gdPapyrus, pgArrays, 3, 1})));
    // The next 32-bit float above 0.5, which is 0.5 + 2^-24: a text rounded to fewer digits would
    // show plain 0.5 and fail.
    QCOMPARE(second.data().toString(), QString("[1] Float 0.500000059604645"));
    // The element's bytes: after the array's ID and its first element, five bytes.
    const TPapyrusArray &a = m_read.Index.Arrays[3];
    // Element 1 starts at 8 + 5 = 13 bytes into the array's data record and covers bytes 13 to 17.
    QCOMPARE(hex()->data(), blockBytes({a.Data.Offset + 8 + 5, 5}));
    QVERIFY(hex()->ReadOnly());
    QCOMPARE(shownPage(), QString("tsPapyrus"));
}

void TestPapyrusWindow::realSaveShowsItsScriptData()
{
    const std::string path = realsaves::LaunchEraSample();
    if (!std::filesystem::exists(path))
        QSKIP(realsaves::NotFound(path).c_str());
    // Replaces the sample that init opened. The steps below start from the current node, so they
    // rely on the root being current again after opening.
    w->OpenFile(QString::fromStdString(path));
    QVERIFY(w->messages.isEmpty());
    // Searched for anew, because m_entry is the position in the generated sample and need not hold
    // for this save.
    int entry = -1;
    for (size_t i = 0; i < w->fosFile().GlobalDataTable3.size(); ++i)
        if (w->fosFile().GlobalDataTable3[i].Type == kPapyrusEntryType)
            entry = int(i);
    QVERIFY(entry >= 0);
    for (const int position : {int(secGlobalData3), entry, int(gdPapyrus), int(pgInstances), 0})
        keyIntoChild(position);
    // The count belongs to this one save; another file in its place would need another number.
    QCOMPARE(tree()->currentIndex().parent().data().toString(),
             QString("Script instances (15955)"));
    QCOMPARE(shownPage(), QString("tsPapyrus"));
    QVERIFY(hex()->Size() > 0);
    QVERIFY(w->messages.isEmpty());
}

QTEST_MAIN(TestPapyrusWindow)
#include "tst_papyrus.moc"
