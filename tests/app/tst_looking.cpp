// Looking at a save is never an edit: every node shown and left again leaves the save as it was
// loaded, and undoing real steps walks back to exactly the loaded file, whatever pages were
// shown on the way.

#include "app/tfmain.h"
#include "testwindow.h"

#include "browser/structuremodel.h"
#include "controls/styled/tglassbutton.h"
#include "edits/savehistory.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"

#include <QFile>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace quillmark;

namespace {

const auto P = TNodePath::of;

QByteArray FileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLooking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyNodeShownAndLeftChangesNothing();
    void undoReachesTheLoadedFileThroughDataPages();
    void undoneFillLeavesNothingBehind();

private:
    void open();
    void select(const TNodePath &path)
    {
        tree()->setCurrentIndex(w->structureModel()->indexOf(path));
        tree()->setFocus();
    }
    TNodePath currentPath() const
    {
        return w->structureModel()->pathOf(tree()->currentIndex());
    }
    QTreeView *tree() const { return w->findChild<QTreeView *>("vtStructure"); }
    bool modifiedShown() const
    {
        auto *label = w->findChild<QLabel *>("lbModified");
        return w->isWindowModified() || (label && label->isVisible());
    }
    QByteArray savedBytes(const QString &name)
    {
        w->saveAnswers = {m_dir.filePath(name)};
        if (!w->pmiClick(TSaveMode::Normal))
            return {};
        return FileBytes(m_dir.filePath(name));
    }
    // The first change form stored deflated, and the first stored plain, with data.
    int formAt(bool compressed) const
    {
        const auto &forms = w->fosFile().ChangeForms;
        for (size_t i = 0; i < forms.size(); ++i)
            if (forms[i].isCompressed() == compressed && !forms[i].Data.empty())
                return int(i);
        return -1;
    }
    void clickButton(const char *page, const char *caption)
    {
        for (auto *button : w->findChild<QWidget *>(page)->findChildren<TGlassButton *>())
            if (button->text() == caption) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        QFAIL(qPrintable(QString("no button %1 on %2").arg(caption, page)));
    }

    QTemporaryDir m_dir;
    QString m_sample;
    QByteArray m_sampleBytes;
    TTestWindow *w = nullptr;
};

void TestLooking::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The sample deflates its forms more weakly than the editor does, and keeps its small
    // forms plain: a page that wrote back what it showed would change both kinds.
    TFOSFile f = MakeSampleSave({40, 4, 68});
    m_sample = m_dir.filePath("sample.fos");
    QCOMPARE(SaveFOSFile(f, QFile::encodeName(m_sample).toStdString()), 0);
    m_sampleBytes = FileBytes(m_sample);
}

void TestLooking::init()
{
    w = new TTestWindow;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestLooking::cleanup()
{
    delete w;
    w = nullptr;
}

void TestLooking::open()
{
    w->OpenFile(m_sample);
    QCOMPARE(w->currentFileName(), m_sample);
    QVERIFY(!modifiedShown());
}

void TestLooking::everyNodeShownAndLeftChangesNothing()
{
    open();
    QVERIFY(formAt(true) >= 0 && formAt(false) >= 0);
    tree()->expandAll();
    select(P({}));
    // Down through every node the expanded tree shows: each page kind is filled and left.
    QSet<int> pages;
    int nodes = 0;
    auto *editors = w->findChild<QStackedWidget *>("pcEditors");
    QVERIFY(editors);
    for (QModelIndex last; tree()->currentIndex() != last; ++nodes) {
        last = tree()->currentIndex();
        if (editors->isVisible())
            pages.insert(editors->currentIndex());
        tree()->setFocus();
        QTest::keyClick(tree(), Qt::Key_Down);
        QVERIFY2(!modifiedShown(), qPrintable("modified after leaving " + last.data().toString()));
    }
    QVERIFY(nodes > 200);
    QVERIFY(pages.size() >= 6);
    QCOMPARE(w->history().count(), 0);
    QCOMPARE(savedBytes("looked.fos"), m_sampleBytes);
}

void TestLooking::undoReachesTheLoadedFileThroughDataPages()
{
    open();
    const int plain = formAt(false);
    const int deflated = formAt(true);
    // A real step first: a change form deleted from the tree.
    select(P({11, 0}));
    QTest::keyClick(tree(), Qt::Key_Delete);
    QCOMPARE(w->history().count(), 1);
    const int filled = (deflated > 0 ? deflated : plain) - 1;

    select(P({11, filled, cfData}));
    clickButton("tsData", "Fill zeros");
    QCOMPARE(w->history().count(), 2);
    select(P({11, plain > 0 ? plain - 1 : 1, cfData}));
    select(P({3}));

    // Each Ctrl+Z takes back one real step, whatever page it leaves shown.
    QTest::keyClick(tree(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(currentPath(), P({11, filled, cfData}));
    QCOMPARE(w->history().count(), 2);
    QVERIFY(w->history().undoText().startsWith("Undo Delete "));
    QTest::keyClick(tree(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->fosFile().ChangeForms.size(), size_t(40));
    for (int more = 0; more < 8; ++more)
        QTest::keyClick(tree(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->history().count(), 2);
    QVERIFY(!modifiedShown());
    QCOMPARE(savedBytes("undone.fos"), m_sampleBytes);

    // Redo was kept through all of it.
    QTest::keyClick(tree(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(tree(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w->fosFile().ChangeForms.size(), size_t(39));
    QVERIFY(!w->history().canRedo());
}

void TestLooking::undoneFillLeavesNothingBehind()
{
    for (const bool compressed : {true, false}) {
        open();
        const int form = formAt(compressed);
        QVERIFY(form >= 0);
        const TChangeForm before = w->fosFile().ChangeForms[size_t(form)];
        select(P({11, form, cfData}));
        clickButton("tsData", "Fill zeros");
        QVERIFY(modifiedShown());
        QTest::keyClick(tree(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(currentPath(), P({11, form, cfData}));
        // Moving on from the restored bytes writes nothing.
        QTest::keyClick(tree(), Qt::Key_Down);
        const TChangeForm &after = w->fosFile().ChangeForms[size_t(form)];
        QCOMPARE(after.Length1, before.Length1);
        QCOMPARE(after.Length2, before.Length2);
        QVERIFY(after.Data == before.Data);
        QVERIFY(!modifiedShown());
        QCOMPARE(savedBytes("unfilled.fos"), m_sampleBytes);
    }
}

QTEST_MAIN(TestLooking)
#include "tst_looking.moc"
