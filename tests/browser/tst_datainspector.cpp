// The data inspector, Go to offset and the status strip of the Data page, as a user drives
// them: the caret moved with keys, a row edited with F2 and Enter, Ctrl+G, the toggle.

#include "browser/datainspector.h"
#include "browser/datapage.h"
#include "browser/editorhost.h"
#include "browser/structuremodel.h"
#include "controls/thexeditor.h"
#include "model/save/fossample.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>

#include "../pagehost.h"

using namespace quillmark;

namespace {

constexpr int kForm = 1;
// The data of form 1: a u8 of 200, a u16 of 4660 at 1, a float 1.0 at 3, a wstring "Abc" at
// 7, then filler to 64 bytes.
std::vector<uint8_t> Fixture()
{
    std::vector<uint8_t> bytes = {0xC8, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 3, 0, 'A', 'b', 'c'};
    bytes.resize(64, 0x11);
    return bytes;
}

struct THarness : testhost::TPageHost
{
    TDataPage *page = nullptr;

    THarness()
    {
        f = MakeSampleSave({20, 3, 68});
        TChangeForm &form = f.ChangeForms[kForm];
        form.Data = TBytes(Fixture());
        form.Length1 = uint32_t(form.Data.size());
        form.Length2 = 0;
        build(
            [this](TEditorPage id) -> TNodePage * {
                return id == epData ? page = new TDataPage : nullptr;
            },
            900, 500);
        host->selectNode(tree.indexOf(TNodePath::of({secChangeForms, kForm, cfData})));
        if (host->currentWidget() != page)
            qFatal("the Data page does not show the form's data");
        // Keys reach shortcuts and editors of the active window only.
        host->activateWindow();
        if (!QTest::qWaitForWindowActive(host.get()))
            qFatal("the page's window does not become active");
    }
    THexEditor *editor() const { return child<THexEditor>("heData"); }
    QTableView *inspector() const { return child<QTableView>("tvInspector"); }
    QString value(int row) const { return inspector()->model()->index(row, 1).data().toString(); }
    std::vector<uint8_t> bytes() const
    {
        const std::span<const uint8_t> data = editor()->GetData();
        return {data.begin(), data.end()};
    }
    void caretTo(int offset)
    {
        QTest::keyClick(editor(), Qt::Key_Home, Qt::ControlModifier);
        // The digits area: a step a digit, two a byte.
        for (int i = 0; i < 2 * offset; ++i)
            QTest::keyClick(editor(), Qt::Key_Right);
        QCOMPARE(editor()->Caret().Pos, offset);
    }
    // The ways a row's box opens: F2 on the row (clicked on its type or its value), or a
    // double-click on either cell.
    enum Opening { F2OnValue, F2OnType, DoubleClickOnValue, DoubleClickOnType };
    QLineEdit *openRow(int row, Opening how = F2OnValue)
    {
        QTableView *view = inspector();
        const int column = how == F2OnType || how == DoubleClickOnType ? 0 : 1;
        const QPoint at = view->visualRect(view->model()->index(row, column)).center();
        if (how == F2OnValue || how == F2OnType) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::keyClick(view, Qt::Key_F2);
        } else {
            // The first click of a double-click comes as a click of its own.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        }
        return view->viewport()->findChild<QLineEdit *>();
    }
    // The row's box opened, the text typed over what it starts with, Enter; the box is left
    // as Enter left it.
    QPointer<QLineEdit> typeIntoRow(int row, const QString &text)
    {
        QPointer<QLineEdit> box = openRow(row);
        if (!box)
            return box;
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        // A closed box is deleted later: let it be, so that a test sees it gone.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return box;
    }
    // As typeIntoRow, for a value that is taken: the view commits and closes the box.
    void editRow(int row, const QString &text)
    {
        QPointer<QLineEdit> box = typeIntoRow(row, text);
        QTRY_VERIFY(box.isNull());
    }
};

enum Row {
    rU8,
    rI8,
    rU16,
    rI16,
    rU32,
    rI32,
    rU64,
    rI64,
    rF32,
    rF64,
    rBool,
    rRefID,
    rFormID,
    rWString,
    rFileTime,
    rVsVal
};

} // namespace

class TestDataInspector : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void rowsFollowTheCaret();
    void anEditedRowIsOneUndoStep();
    void anyCellOfARowOpensItsValue_data();
    void anyCellOfARowOpensItsValue();
    void aValueThatDoesNotFitIsRefused();
    void aRowThatCannotBeReadIsWritten();
    void goToOffsetMovesTheCaret();
    void theEditorKeepsItsTextColumnBesideTheInspector();
    void theToggleIsRemembered();
};

void TestDataInspector::init()
{
    QSettings().remove("dataPage/inspector");
    TestDialogs().reset();
}

void TestDataInspector::rowsFollowTheCaret()
{
    THarness h;
    QTableView *view = h.inspector();
    QCOMPARE(view->model()->rowCount(), 16);
    QStringList labels;
    for (int r = 0; r < 16; ++r)
        labels << view->model()->index(r, 0).data().toString();
    QCOMPARE(labels.join('|'), QString("u8|i8|u16|i16|u32|i32|u64|i64|f32|f64|bool|RefID|Form "
                                       "ID|wstring|FILETIME|vsval"));
    h.editor()->setFocus();
    h.caretTo(0);
    QCOMPARE(h.value(rU8), QString("200 (0xC8)"));
    QCOMPARE(h.value(rI8), QString("-56 (0xC8)"));
    h.caretTo(1);
    QCOMPARE(h.value(rU16), QString("4660 (0x1234)"));
    QVERIFY(h.value(rRefID).startsWith("34 12 00 = "));
    h.caretTo(3);
    QCOMPARE(h.value(rF32), QString("1"));
    h.caretTo(7);
    QCOMPARE(h.value(rWString), QString("Abc"));
    // At the last byte only the one-byte rows show anything.
    QTest::keyClick(h.editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(h.editor(), Qt::Key_Left);
    QTest::keyClick(h.editor(), Qt::Key_Left);
    QCOMPARE(h.editor()->Caret().Pos, 63);
    QCOMPARE(h.value(rU8), QString("17 (0x11)"));
    QVERIFY(h.value(rU16).isEmpty());
    QVERIFY(h.value(rFileTime).isEmpty());

    const QString status = h.child<QLabel>("lbDataPosition")->text();
    QVERIFY2(status.startsWith("Offset 63 (0x3F)"), qPrintable(status));
    // A selection says where it starts and ends, and the rows read from its start.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(h.editor(), Qt::Key_Left, Qt::ShiftModifier);
    QVERIFY2(h.child<QLabel>("lbDataPosition")
                 ->text()
                 .contains("Selection 61 (0x3D) to 62 (0x3E), 2 (0x2) bytes"),
             qPrintable(h.child<QLabel>("lbDataPosition")->text()));
}

void TestDataInspector::anEditedRowIsOneUndoStep()
{
    THarness h;
    h.editor()->setFocus();
    h.caretTo(1);
    const std::vector<uint8_t> before = h.bytes();
    h.editRow(rU16, "65535");
    std::vector<uint8_t> expected = before;
    expected[1] = expected[2] = 0xFF;
    QCOMPARE(h.bytes(), expected);
    QCOMPARE(h.value(rU16), QString("65535 (0xFFFF)"));
    QCOMPARE(h.editor()->Caret().Pos, 1);
    QVERIFY(h.messages.isEmpty());
    // One Ctrl+Z takes the whole value back.
    h.editor()->setFocus();
    QTest::keyClick(h.editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.bytes(), before);

    // A longer wstring writes its length and its text over what follows.
    h.caretTo(7);
    h.editRow(rWString, "Vault");
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(h.bytes().data()) + 7, 7),
             QByteArray("\x05\x00Vault", 7));
    QCOMPARE(h.value(rWString), QString("Vault"));
    h.editor()->setFocus();
    QTest::keyClick(h.editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.bytes(), before);
}

void TestDataInspector::anyCellOfARowOpensItsValue_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("F2 on the value") << int(THarness::F2OnValue);
    QTest::newRow("F2 on the type") << int(THarness::F2OnType);
    QTest::newRow("double-click on the value") << int(THarness::DoubleClickOnValue);
    QTest::newRow("double-click on the type") << int(THarness::DoubleClickOnType);
}

void TestDataInspector::anyCellOfARowOpensItsValue()
{
    QFETCH(int, how);
    THarness h;
    h.editor()->setFocus();
    h.caretTo(1);
    QPointer<QLineEdit> box = h.openRow(rU16, THarness::Opening(how));
    QVERIFY(box);
    QCOMPARE(box->text(), QString("4660"));
    // The box covers the value, not the type.
    const QModelIndex value = h.inspector()->model()->index(rU16, 1);
    QVERIFY(h.inspector()->visualRect(value).contains(box->geometry().center()));
    box->selectAll();
    QTest::keyClicks(box, "1");
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY(box.isNull());
    QCOMPARE(h.bytes()[1], uint8_t(1));
    QCOMPARE(h.bytes()[2], uint8_t(0));
}

void TestDataInspector::aValueThatDoesNotFitIsRefused()
{
    struct Case
    {
        int caret;
        int row;
        QString typed;
        QString message;
    };
    const Case cases[] = {
        {0, rU8, "300", "'300' does not fit in u8"},
        // A text longer than the bytes left after the caret.
        {7, rWString, QString(60, 'x'),
         "The wstring value takes 62 bytes; 57 are left after the caret"},
        {60, rU64, "1", "The u64 value takes 8 bytes; 4 are left after the caret"},
        // Its counts grouped as every count of the window is.
        {7, rWString, QString(1000, 'y'),
         "The wstring value takes " + QLocale().toString(1002) +
             " bytes; 57 are left after the caret"},
    };
    THarness h;
    const std::vector<uint8_t> before = h.bytes();
    for (const Case &c : cases) {
        h.messages.clear();
        h.editor()->setFocus();
        h.caretTo(c.caret);
        QPointer<QLineEdit> box = h.typeIntoRow(c.row, c.typed);
        QCOMPARE(h.bytes(), before);
        QCOMPARE(h.messages.size(), 1);
        QCOMPARE(h.messages[0].title, QString("Convert error"));
        QCOMPARE(h.messages[0].text, c.message);
        // The box stays with what was typed, to be mended; Escape gives up.
        QVERIFY2(box, qPrintable(c.message));
        QCOMPARE(box->text(), c.typed);
        QVERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(box.isNull());
        QCOMPARE(h.bytes(), before);
        QCOMPARE(h.messages.size(), 1);
    }
    // Mended in the box that stayed open, the value is written.
    h.editor()->setFocus();
    h.caretTo(0);
    QPointer<QLineEdit> box = h.typeIntoRow(rU8, "300");
    QVERIFY(box);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY(box.isNull());
    QCOMPARE(h.bytes()[0], uint8_t(3));
}

void TestDataInspector::aRowThatCannotBeReadIsWritten()
{
    THarness h;
    h.editor()->setFocus();
    // The filler read as a wstring's length runs far past the end.
    h.caretTo(60);
    QVERIFY(h.value(rWString).isEmpty());
    // Opened and left empty, the row writes nothing.
    QPointer<QLineEdit> box = h.openRow(rWString);
    QVERIFY(box);
    QVERIFY(box->text().isEmpty());
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY(box.isNull());
    const std::vector<uint8_t> before = h.bytes();
    QVERIFY(h.messages.isEmpty());
    h.editRow(rWString, "ab");
    QVERIFY(h.messages.isEmpty());
    std::vector<uint8_t> expected = before;
    const uint8_t written[] = {2, 0, 'a', 'b'};
    std::copy(std::begin(written), std::end(written), expected.begin() + 60);
    QCOMPARE(h.bytes(), expected);
    QCOMPARE(h.value(rWString), QString("ab"));
}

void TestDataInspector::goToOffsetMovesTheCaret()
{
    THarness h;
    h.editor()->setFocus();
    h.caretTo(10);
    TestDialogs().textAnswers = {"0x20", "-2", "100"};
    QTest::keyClick(h.editor(), Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(h.editor()->Caret().Pos, 32);
    QVERIFY(h.child<QLabel>("lbDataPosition")->text().startsWith("Offset 32 (0x20)"));
    QTest::keyClick(h.editor(), Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(h.editor()->Caret().Pos, 30);
    // Past the end: refused, the caret stays.
    QTest::keyClick(h.editor(), Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(h.editor()->Caret().Pos, 30);
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(h.messages[0].text, QString("Offset 100 is past the end of the data (64 bytes)"));
    QCOMPARE(TestDialogs().textQuestions.size(), 3);
    QVERIFY(TestDialogs().textQuestions[0].startsWith("Go to offset|"));
}

void TestDataInspector::theEditorKeepsItsTextColumnBesideTheInspector()
{
    THarness h;
    THexEditor *editor = h.editor();
    auto *panel = h.child<QWidget>("pnInspector");
    const int line = FullLineWidth(*editor);
    // The page's room beside the two, whatever its margins and spacing are, measured where
    // both have all they ask for.
    h.host->resize(line + 1000, h.host->height());
    QApplication::processEvents();
    const int besides = h.host->width() - editor->width() - panel->width();
    struct Case
    {
        const char *what;
        int room; // for the editor and the inspector together
        int inspector;
    };
    const Case cases[] = {
        {"room for both", line + 300, 260},
        {"the inspector gives up width", line + 200, 200},
        {"down to its least", line + 170, 170},
    };
    for (const Case &c : cases) {
        h.host->resize(besides + c.room, h.host->height());
        QApplication::processEvents();
        QVERIFY2(editor->width() >= line, c.what);
        QCOMPARE(panel->width(), c.inspector);
        // The text column's last cell is inside the viewport.
        const THexLayout layout = editor->core().layout();
        QVERIFY2(layout.totalColumns * editor->cellWidth() <= editor->viewport()->width(), c.what);
    }
}

void TestDataInspector::theToggleIsRemembered()
{
    {
        THarness h;
        auto *toggle = h.child<QPushButton>("btnInspector");
        QVERIFY(h.inspector()->isVisible());
        QVERIFY(toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!h.inspector()->isVisible());
    }
    // The next page starts as the last was left.
    THarness h;
    QVERIFY(!h.inspector()->isVisible());
    QVERIFY(!h.child<QPushButton>("btnInspector")->isChecked());
    QTest::mouseClick(h.child<QPushButton>("btnInspector"), Qt::LeftButton);
    QVERIFY(h.inspector()->isVisible());
}

QTEST_MAIN(TestDataInspector)
#include "tst_datainspector.moc"
