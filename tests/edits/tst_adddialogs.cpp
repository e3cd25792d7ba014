/*
 * Works through two dialogs, one adding a change form and one adding a form ID array entry, by
 * typing and clicking as a user would, then checks the controls and the record handed to the
 * dialog. Many tests build a dialog on the stack and show it without blocking. Others call
 * RunAddForm or RunAddFormIDArray, which block until the dialog closes, so their steps have to be
 * queued beforehand with DriveModal. Controls are found by object name, which makes those names
 * part of what is tested. The file chooser is a shared hook that is cleared around each test.
 */
#include "edits/adddialogs.h"

#include "browser/datapage.h"
#include "model/save/compression.h"
#include "model/text/vocabulary.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "../testbytes.h"
#include "../testdialogs.h"

#include <functional>

using namespace quillmark;

// Lets a TFormID be kept in a QVariant, which the test data columns need. The macro has to stand
// at global scope, hence the full name.
Q_DECLARE_METATYPE(quillmark::TFormID)

namespace {

// A model with two change forms and two form ID array entries to collide with.
TFOSFile SmallModel()
{
    TFOSFile f;
    TChangeForm a;
    // Bytes are in the order in which an ID is typed, so "123456" in a field collides with this
    // form.
    a.FormID = {0x12, 0x34, 0x56};
    TChangeForm b;
    // An ID with leading zeros, to show that they count as digits when IDs are compared.
    b.FormID = {0x00, 0x00, 0x14};
    f.ChangeForms = {a, b};
    // These IDs are not among the change forms. ABCDEF is therefore a new ID for the form dialog
    // but a duplicate for the array dialog, and tests of both rely on that.
    f.FormIDArray = {TFormIDEntry{{0xAB, 0xCD, 0xEF}, 1}, TFormIDEntry{{0x01, 0x02, 0x03}, 7}};
    return f;
}

// Searches all levels below the dialog for an object of this type and name. A missing control ends
// the whole run, so callers can use the result without a null check, also inside lambdas and
// functions that return a value.
template <class T> T *Child(QWidget *dialog, const char *name)
{
    T *w = dialog->findChild<T *>(name);
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Clicks into the field, empties it and types `keys` from its start, as a user would.
void TypeFromStart(QLineEdit *edit, const QString &keys)
{
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(3, edit->height() / 2));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    // After emptying, the cursor need not be at the first place, so Home puts it there before the
    // digits are typed.
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, keys);
}

// Replaces the whole text of a plain field.
void Retype(QLineEdit *edit, const QString &keys)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, keys);
}

// Tab moves the focus on, and it is on losing the focus that the ID fields check their text, set
// the hint and switch the add button.
void Leave(QWidget *field)
{
    QTest::keyClick(field, Qt::Key_Tab);
}

void ShowActive(QDialog &dialog)
{
    dialog.show();
    // The fields react to gaining and losing the focus, which needs an active window, so tests
    // call this before they type.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// Runs `drive` on the modal dialog the caller is about to open, once it is active; a dialog
// still open afterwards is cancelled, so a failed step cannot hang the test.
void DriveModal(std::function<void(QDialog *)> drive)
{
    // A timer of zero fires as soon as an event loop runs, here the one of the modal dialog. Call
    // DriveModal before the blocking call; `drive` is copied because the lambda runs after this
    // function has returned.
    QTimer::singleShot(0, [drive] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            QFAIL("no modal dialog");
        dialog->activateWindow();
        if (QTest::qWaitForWindowActive(dialog))
            drive(dialog);
        else
            qWarning("the dialog did not become active");
        // Closing the dialog ends its event loop and lets the blocked caller go on.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Gives the expected compressed bytes as a QByteArray, so that they can be compared directly with
// what the dialog stored.
QByteArray Level9(const std::vector<uint8_t> &bytes)
{
    const std::vector<uint8_t> out = testbytes::ZlibLevel9(bytes);
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}


QString WriteFile(const QTemporaryDir &dir, const char *name, const std::vector<uint8_t> &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write fixture");
    // The file is closed when `file` goes out of scope on return, so the contents are on disk
    // before a dialog opens the path.
    file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
    return path;
}

// Answers the next message box with OK and keeps its title and text. It polls, since the
// box only opens once the click that causes it has been handled.
struct TBoxCatcher
{
    QString title;
    QString text;
    // Call this before the click that raises the box, since that click does not return until the
    // box is answered. The timer holds a pointer to this object, which must live until the box has
    // been caught.
    void arm()
    {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // Title and text are copied before the box is accepted, as the box may be gone
                // afterwards.
                title = box->windowTitle();
                text = box->text();
                // Stopped before accept, so that no further tick handles a second box; deleteLater
                // then frees the timer once its own handler has finished.
                timer->stop();
                timer->deleteLater();
                box->accept();
            }
        });
        timer->start();
    }
};

} // namespace

class TestAddDialogs : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls init before and cleanup after each test, and for tests with data around each
    // row.
    void init();
    void cleanup();
    void textToFormID_data();
    void textToFormID();
    void startsWithHintAndAddDisabled();
    void formIDTypingTakesOnlyHexInUpperCase();
    void leavingFormIDField_data();
    void leavingFormIDField();
    void aFormIDCutShortAfterLeavingIsNotAdded();
    void confirmWithoutDataStoresEveryField();
    void versionAndType_data();
    void versionAndType();
    void dropDownOpensOnChosenType();
    void checkedFlagsAreBoldAndStored();
    void importedDataIsCompressedWhenSmaller_data();
    void importedDataIsCompressedWhenSmaller();
    void importFailuresAreReported();
    void escapeAndCancelGiveNothing();
    void runAddFormReturnsTheBuiltForm();
    void formIDArrayCount_data();
    void formIDArrayCount();
    void formIDArrayDuplicateOnlyHints();
    void upDownStepsTheCount();
    void runAddFormIDArray();
    void buttonCaptionsAreNotCut();
};

void TestAddDialogs::init()
{
    SetBinOpenChooser(nullptr);
}

void TestAddDialogs::cleanup()
{
    // Runs also when a test stopped early at a failed check. One test installs a chooser that
    // refers to a local variable, which must not stay reachable after that test.
    SetBinOpenChooser(nullptr);
}

void TestAddDialogs::textToFormID_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TFormID>("id");
    // The first pair typed becomes the first byte; nothing is swapped.
    QTest::newRow("stored order") << "12 34 56" << TFormID{0x12, 0x34, 0x56};
    QTest::newRow("lower case") << "ab cd ef" << TFormID{0xAB, 0xCD, 0xEF};
    QTest::newRow("blanks around") << "   0A 0B 0C  " << TFormID{0x0A, 0x0B, 0x0C};
    // Pairs are read at offsets 0, 3 and 6, so whatever stands at offsets 2 and 5 does not matter.
    QTest::newRow("separators not looked at") << "12x34y56" << TFormID{0x12, 0x34, 0x56};
    // Seven characters cannot hold three pairs, and the result is the zero ID, which stands for no
    // ID.
    QTest::newRow("too short") << "12 34 5" << TFormID{};
    // Eleven characters with the blanks but seven without them: the length counts after trimming.
    QTest::newRow("short after trimming") << "  12 34 5  " << TFormID{};
    QTest::newRow("empty") << "" << TFormID{};
    // One bad digit voids the whole ID; the two good pairs before it are not kept.
    QTest::newRow("not hex in last") << "12 34 5G" << TFormID{};
    QTest::newRow("not hex in first") << "Z2 34 56" << TFormID{};
    // Places not yet filled in show as underscores, which are not hex, so a half typed ID reads as
    // none.
    QTest::newRow("mask placeholders") << "12 __ 56" << TFormID{};
    QTest::newRow("longer text reads the first eight")
        << "12 34 56 78" << TFormID{0x12, 0x34, 0x56};
}

void TestAddDialogs::textToFormID()
{
    QFETCH(QString, text);
    QFETCH(TFormID, id);
    QCOMPARE(TextToFormID(text.toStdString()), id);
}

void TestAddDialogs::startsWithHintAndAddDisabled()
{
    const TFOSFile f = SmallModel();
    TChangeForm form;
    form.Version = 74;
    TfAddForm dialog(form, f, TestDialogs());
    // Read before the dialog is shown on purpose: the label changes from "None" to the name of the
    // type when the dialog appears, as checked again below.
    QCOMPARE(Child<QLabel>(&dialog, "stTypeView")->text(), QString("None"));
    ShowActive(dialog);
    QCOMPARE(dialog.windowTitle(), QString("Add Change Form"));
    QCOMPARE(dialog.minimumSize(), QSize(640, 220));
    auto *hint = Child<QLabel>(&dialog, "stIDExists");
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), QString("FormID can't be empty"));
    QCOMPARE(hint->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(!Child<QPushButton>(&dialog, "Add form")->isEnabled());
    QVERIFY(Child<QPushButton>(&dialog, "Import")->isEnabled());
    QCOMPARE(Child<QLineEdit>(&dialog, "meFormID")->text(), QString("00 00 00"));
    QCOMPARE(Child<QLineEdit>(&dialog, "edVersion")->text(), QString("74"));
    QCOMPARE(Child<QLabel>(&dialog, "stSize")->text(), QString("0 bytes"));
    QCOMPARE(Child<QLabel>(&dialog, "stTypeView")->text(), QString("REFR"));
    auto *types = Child<QComboBox>(&dialog, "cbType");
    // Types 0 to 48. Comparing the last item with its name catches a list that is shifted or cut
    // short.
    QCOMPARE(types->count(), 49);
    QCOMPARE(types->itemText(48), QString::fromStdString(ChangeFormTypeName(48)));
    QCOMPARE(types->maxVisibleItems(), 32);
    // An editable combo box brings a completer by default. It would add to the typed text, and a
    // number such as 6 has to stay as typed.
    QVERIFY(!types->completer());
    // One row for each bit of the 32-bit change flags.
    QCOMPARE(Child<QTreeWidget>(&dialog, "tvFlags")->topLevelItemCount(), 32);
}

void TestAddDialogs::formIDTypingTakesOnlyHexInUpperCase()
{
    const TFOSFile f = SmallModel();
    TChangeForm form;
    TfAddForm dialog(form, f, TestDialogs());
    ShowActive(dialog);
    auto *edit = Child<QLineEdit>(&dialog, "meFormID");
    // The letters g and z, the dash and the blank are refused, and the other six characters fill
    // the three pairs in upper case.
    TypeFromStart(edit, "g1z-a2 B3c");
    QCOMPARE(edit->text(), QString("1A 2B 3C"));
    // Entering the field hides the hint until it is left.
    QVERIFY(!Child<QLabel>(&dialog, "stIDExists")->isVisible());
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString("1A 2B 3C"));
}

void TestAddDialogs::leavingFormIDField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("hintShown");
    QTest::addColumn<bool>("addEnabled");
    // Success hides the hint but leaves its text alone, so the row expects the starting text
    // together with a hint that is not shown.
    QTest::newRow("new id") << "ABCDEF"
                            << "FormID can't be empty" << false << true;
    QTest::newRow("existing id") << "123456"
                                 << "FormID already exists" << true << false;
    // Matches the form 00 00 14 of the model.
    QTest::newRow("existing with leading zeros") << "000014"
                                                 << "FormID already exists" << true << false;
    QTest::newRow("zero id") << "000000"
                             << "FormID can't be empty" << true << false;
    // A part of an id reads as none: the button stays disabled rather than add 00 00 00.
    QTest::newRow("incomplete") << "1234"
                                << "FormID can't be empty" << true << false;
    QTest::newRow("first byte only") << "12"
                                     << "FormID can't be empty" << true << false;
}

void TestAddDialogs::leavingFormIDField()
{
    QFETCH(QString, typed);
    QFETCH(QString, hint);
    QFETCH(bool, hintShown);
    QFETCH(bool, addEnabled);
    const TFOSFile f = SmallModel();
    TChangeForm form;
    TfAddForm dialog(form, f, TestDialogs());
    ShowActive(dialog);
    auto *edit = Child<QLineEdit>(&dialog, "meFormID");
    TypeFromStart(edit, typed);
    Leave(edit);
    // Makes sure that Tab really left the field; otherwise the checks below would look at the
    // state before the ID was examined.
    QVERIFY(!edit->hasFocus());
    auto *label = Child<QLabel>(&dialog, "stIDExists");
    QCOMPARE(label->isVisible(), hintShown);
    QCOMPARE(label->text(), hint);
    auto *add = Child<QPushButton>(&dialog, "Add form");
    QCOMPARE(add->isEnabled(), addEnabled);
    // A disabled button ignores the click, so the dialog is accepted exactly in the rows that
    // expect the button to be enabled.
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(dialog.result() == QDialog::Accepted, addEnabled);
}

namespace {

// Enables the add button with a whole id, then cuts the id to "12 __ __" and clicks the button
// straight away, without leaving the field. True when the dialog refused: still open, not
// accepted, its button disabled again.
bool RefusesACutShortFormID(QDialog &dialog, const char *editName, const char *buttonName)
{
    ShowActive(dialog);
    auto *edit = Child<QLineEdit>(&dialog, editName);
    auto *add = Child<QPushButton>(&dialog, buttonName);
    // This ID is in neither list of the model, so both dialogs take it as new and enable their
    // button.
    TypeFromStart(edit, "ABCDE1");
    Leave(edit);
    // Without an enabled button there would be nothing to refuse, so this counts as a failure and
    // not as a refusal.
    if (!add->isEnabled())
        return false;
    TypeFromStart(edit, "12");
    QTest::mouseClick(add, Qt::LeftButton);
    // All three are needed: a dialog that closed without being accepted, or one that left its
    // button enabled, does not count as having refused.
    return dialog.isVisible() && dialog.result() != QDialog::Accepted && !add->isEnabled();
}

} // namespace

void TestAddDialogs::aFormIDCutShortAfterLeavingIsNotAdded()
{
    const TFOSFile f = SmallModel();
    TChangeForm form;
    TfAddForm dialog(form, f, TestDialogs());
    QVERIFY(RefusesACutShortFormID(dialog, "meFormID", "Add form"));
    // The dialog writes into the caller's form, so a refusal must leave its ID at zero.
    QCOMPARE(form.FormID, TFormID{});
    QCOMPARE(Child<QLabel>(&dialog, "stIDExists")->text(), QString("FormID can't be empty"));

    TFormIDEntry entry;
    TfAddFormIDArray array(entry, f);
    QVERIFY(RefusesACutShortFormID(array, "meFormIDArray", "Add formID array"));
    QCOMPARE(entry.FormID, TFormID{});
}

void TestAddDialogs::confirmWithoutDataStoresEveryField()
{
    const TFOSFile f = SmallModel();
    TChangeForm form;
    form.Version = 74;
    TfAddForm dialog(form, f, TestDialogs());
    ShowActive(dialog);
    auto *edit = Child<QLineEdit>(&dialog, "meFormID");
    TypeFromStart(edit, "0a0b0c");
    Leave(edit);
    QTest::mouseClick(Child<QPushButton>(&dialog, "Add form"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The record passed by reference holds the result once the dialog is accepted.
    QCOMPARE(form.FormID, (TFormID{0x0A, 0x0B, 0x0C}));
    QCOMPARE(form.ChangeFlags, 0u);
    QCOMPARE(form.Type, uint8_t(0));
    QCOMPARE(form.Version, uint8_t(74));
    // With nothing imported, both lengths stay 0 and there is no data to compress.
    QCOMPARE(form.Length1, 0u);
    QCOMPARE(form.Length2, 0u);
    QVERIFY(form.Data.empty());
}

void TestAddDialogs::versionAndType_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("storedVersion");
    QTest::addColumn<int>("storedType");
    QTest::addColumn<QString>("typeView");
    // The version is stored in one byte: 300 - 256 = 44.
    QTest::newRow("low byte of version") << "300"
                                         << "" << 44 << 0 << "REFR";
    // An empty field keeps the version the form came with, 74.
    QTest::newRow("empty version") << ""
                                   << "" << 74 << 0 << "REFR";
    QTest::newRow("letters are not typed") << "1x2"
                                           << "" << 12 << 0 << "REFR";
    // 65 lies past the 49 listed items but is accepted as a number and stored whole, and the view
    // still finds a name for it.
    QTest::newRow("integer type") << "74"
                                  << "65" << 74 << 65 << "ACHR";
    // The text of a list item stands for its index, here 9.
    QTest::newRow("item text") << "74"
                               << "NPC_" << 74 << 9 << "NPC_";
    // Cut to one byte as well, 300 - 256 = 44, and the view shows the name of type 44 rather than
    // of the number typed.
    QTest::newRow("type past a byte") << "74"
                                      << "300" << 74 << 44 << "LVLI";
    // Text that is neither keeps the last chosen type: "6" was read on the way to "6x".
    QTest::newRow("neither item nor integer") << "74"
                                              << "6x" << 74 << 6 << "CELL";
}

void TestAddDialogs::versionAndType()
{
    QFETCH(QString, version);
    QFETCH(QString, type);
    QFETCH(int, storedVersion);
    QFETCH(int, storedType);
    QFETCH(QString, typeView);
    const TFOSFile f = SmallModel();
    TChangeForm form;
    form.Version = 74;
    TfAddForm dialog(form, f, TestDialogs());
    ShowActive(dialog);
    auto *edit = Child<QLineEdit>(&dialog, "meFormID");
    TypeFromStart(edit, "ABCDEF");
    Leave(edit);
    Retype(Child<QLineEdit>(&dialog, "edVersion"), version);
    // Rows with an empty type leave the combo box untouched, which tests the preset type 0.
    if (!type.isEmpty())
        Retype(Child<QComboBox>(&dialog, "cbType")->lineEdit(), type);
    // Checked before the add button is clicked, because the view has to follow the typing.
    QCOMPARE(Child<QLabel>(&dialog, "stTypeView")->text(), typeView);
    QTest::mouseClick(Child<QPushButton>(&dialog, "Add form"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(int(form.Version), storedVersion);
    QCOMPARE(int(form.Type), storedType);
}

void TestAddDialogs::dropDownOpensOnChosenType()
{
    const TFOSFile f = SmallModel();
    TChangeForm form;
    TfAddForm dialog(form, f, TestDialogs());
    ShowActive(dialog);
    auto *types = Child<QComboBox>(&dialog, "cbType");
    // A number is not the text of any item, yet it sets the chosen type to 9.
    Retype(types->lineEdit(), "9");
    QCOMPARE(dialog.chosenType(), 9);
    // Opening the list selects the row of the chosen type, which turns the typed "9" into "NPC_".
    // The choice itself must stay the same.
    types->showPopup();
    QCOMPARE(types->currentText(), QString("NPC_"));
    QCOMPARE(dialog.chosenType(), 9);
    types->hidePopup();
}

void TestAddDialogs::checkedFlagsAreBoldAndStored()
{
    const TFOSFile f = SmallModel();
    TChangeForm form;
    TfAddForm dialog(form, f, TestDialogs());
    ShowActive(dialog);
    auto *edit = Child<QLineEdit>(&dialog, "meFormID");
    TypeFromStart(edit, "ABCDEF");
    Leave(edit);
    auto *flags = Child<QTreeWidget>(&dialog, "tvFlags");
    QCOMPARE(flags->topLevelItem(0)->text(0), QString::fromLatin1(kChangeFlagLabels[0]));
    // The lowest bit, one in between and the highest, which would show a sign error in the shift.
    for (int bit : {0, 5, 31}) {
        // Space toggles the current item, so the tree gets the focus and the item is made current
        // first.
        flags->setFocus(Qt::TabFocusReason);
        flags->setCurrentItem(flags->topLevelItem(bit));
        QTest::keyClick(flags, Qt::Key_Space);
    }
    // Goes over all 32 rows, so a flag that was changed by mistake is found too.
    for (int bit = 0; bit < 32; ++bit) {
        const bool checked = bit == 0 || bit == 5 || bit == 31;
        QCOMPARE(flags->topLevelItem(bit)->checkState(0) == Qt::Checked, checked);
        QCOMPARE(flags->topLevelItem(bit)->font(0).bold(), checked);
    }
    QTest::mouseClick(Child<QPushButton>(&dialog, "Add form"), Qt::LeftButton);
    // Bits 0, 5 and 31 are 0x1 + 0x20 + 0x80000000.
    QCOMPARE(form.ChangeFlags, 0x80000021u);
}

void TestAddDialogs::importedDataIsCompressedWhenSmaller_data()
{
    QTest::addColumn<std::vector<uint8_t>>("bytes");
    QTest::addColumn<bool>("compressed");
    QTest::newRow("1000 zeros") << std::vector<uint8_t>(1000) << true;
    // Random-looking bytes do not shrink, so they must be stored as they are. The fixed last
    // argument keeps the data the same from run to run.
    QTest::newRow("noise") << testbytes::Noise(1000, 987654) << false;
    // The header and checksum of a zlib stream are already longer than this single byte.
    QTest::newRow("one byte") << std::vector<uint8_t>{0x41} << false;
    QTest::newRow("empty file") << std::vector<uint8_t>{} << false;
}

void TestAddDialogs::importedDataIsCompressedWhenSmaller()
{
    QFETCH(std::vector<uint8_t>, bytes);
    QFETCH(bool, compressed);
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "in.bin", bytes);
    SetBinOpenChooser([path](QWidget *) { return path; });
    const TFOSFile f = SmallModel();
    TChangeForm form;
    // Old data that the import has to replace, visible first as "3 bytes" and then as the size of
    // the file.
    form.Data = TBytes(std::vector<uint8_t>{1, 2, 3});
    TfAddForm dialog(form, f, TestDialogs());
    ShowActive(dialog);
    QCOMPARE(Child<QLabel>(&dialog, "stSize")->text(), QString("3 bytes"));
    QTest::mouseClick(Child<QPushButton>(&dialog, "Import"), Qt::LeftButton);
    QCOMPARE(Child<QLabel>(&dialog, "stSize")->text(), QString("%1 bytes").arg(bytes.size()));
    // Kept as read until the form is added.
    QCOMPARE(form.Data.toVector(), bytes);
    auto *edit = Child<QLineEdit>(&dialog, "meFormID");
    TypeFromStart(edit, "ABCDEF");
    Leave(edit);
    QTest::mouseClick(Child<QPushButton>(&dialog, "Add form"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    if (compressed) {
        // For compressed data Length2 holds the size before compression and Length1 the size as
        // stored.
        QCOMPARE(form.Length2, uint32_t(bytes.size()));
        const QByteArray level9 = Level9(bytes);
        QCOMPARE(form.Length1, uint32_t(level9.size()));
        QCOMPARE(
            QByteArray(reinterpret_cast<const char *>(form.Data.data()), int(form.Data.size())),
            level9);
    } else {
        // A Length2 of 0 marks data that is stored uncompressed, and Length1 is then simply its
        // size.
        QCOMPARE(form.Length2, 0u);
        QCOMPARE(form.Length1, uint32_t(bytes.size()));
        QCOMPARE(form.Data.toVector(), bytes);
    }
}

void TestAddDialogs::importFailuresAreReported()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.bin");
    const QString huge = dir.filePath("huge.bin");
    bool haveHuge = false;
    {
        QFile file(huge);
        // 2147483648 bytes, one more than a signed 32-bit integer can hold. Only the size is set,
        // so file systems with sparse files need hardly any space. The inner block closes the file
        // before it is imported.
        haveHuge = file.open(QIODevice::WriteOnly) && file.resize(qint64(1) << 31);
    }
    struct Case
    {
        QString path;
        QString text;
    };
    // Just the start of the message is fixed; the reason given by the system follows it and
    // differs between platforms.
    std::vector<Case> cases = {{missing, "Can't open selected file:\n" + missing + "\n"}};
    if (haveHuge)
        cases.push_back({huge, "File is to large!"});
    else
        qWarning("a 2 GiB sparse file cannot be made here; its case is left out");
    for (const Case &c : cases) {
        // The lambda refers to `c`, which stays valid because the list of cases is not changed
        // while the loop runs.
        SetBinOpenChooser([&c](QWidget *) { return c.path; });
        const TFOSFile f = SmallModel();
        TChangeForm form;
        form.Data = TBytes(std::vector<uint8_t>{1, 2, 3});
        TfAddForm dialog(form, f, TestDialogs());
        ShowActive(dialog);
        TBoxCatcher box;
        box.arm();
        QTest::mouseClick(Child<QPushButton>(&dialog, "Import"), Qt::LeftButton);
        QCOMPARE(box.title, QString("Error"));
        QVERIFY2(box.text.startsWith(c.text), qPrintable(box.text));
        QVERIFY(dialog.isVisible());
        // The two failures leave different states: a file that is too large empties the earlier
        // data, while one that cannot be opened leaves the three bytes alone.
        if (c.path == huge) {
            QVERIFY(form.Data.empty());
            QCOMPARE(Child<QLabel>(&dialog, "stSize")->text(), QString("0 bytes"));
        } else {
            QVERIFY2(box.text.size() > c.text.size(), "the system's reason is missing");
            QCOMPARE(form.Data.size(), size_t(3));
        }
    }
}

void TestAddDialogs::escapeAndCancelGiveNothing()
{
    const TFOSFile f = SmallModel();
    // Both dialogs are left once with Escape and once with Cancel.
    for (const bool escape : {true, false}) {
        DriveModal([escape](QDialog *dialog) {
            auto *edit = Child<QLineEdit>(dialog, "meFormID");
            // A valid new ID is entered first, so the empty result comes from cancelling and not
            // from a missing ID.
            TypeFromStart(edit, "ABCDEF");
            Leave(edit);
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(Child<QPushButton>(dialog, "Cancel"), Qt::LeftButton);
            QVERIFY2(!dialog->isVisible(), "the dialog stayed open");
        });
        // Blocks while the queued steps run inside the dialog, then returns an empty optional.
        QVERIFY(!RunAddForm(nullptr, f, TestDialogs()));
        DriveModal([escape](QDialog *dialog) {
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(Child<QPushButton>(dialog, "Cancel"), Qt::LeftButton);
            QVERIFY2(!dialog->isVisible(), "the dialog stayed open");
        });
        QVERIFY(!RunAddFormIDArray(nullptr, f));
    }
}

void TestAddDialogs::runAddFormReturnsTheBuiltForm()
{
    const TFOSFile f = SmallModel();
    DriveModal([](QDialog *dialog) {
        // No version is passed in, so 74 is the one RunAddForm gives to a new form.
        QCOMPARE(Child<QLineEdit>(dialog, "edVersion")->text(), QString("74"));
        auto *edit = Child<QLineEdit>(dialog, "meFormID");
        TypeFromStart(edit, "FF0001");
        Leave(edit);
        QTest::mouseClick(Child<QPushButton>(dialog, "Add form"), Qt::LeftButton);
    });
    const std::optional<TChangeForm> form = RunAddForm(nullptr, f, TestDialogs());
    QVERIFY(form);
    QCOMPARE(form->FormID, (TFormID{0xFF, 0x00, 0x01}));
    QCOMPARE(form->Version, uint8_t(74));
    QCOMPARE(form->Length1, 0u);
    QCOMPARE(form->Length2, 0u);
}

void TestAddDialogs::formIDArrayCount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("count");
    QTest::newRow("plain") << "17" << 17;
    // The count is one byte too, so 300 becomes 44 without an error.
    QTest::newRow("low byte") << "300" << 44;
    // An empty field keeps the count of 1 the entry started with.
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("letters are not typed") << "2a5" << 25;
}

void TestAddDialogs::formIDArrayCount()
{
    QFETCH(QString, typed);
    QFETCH(int, count);
    const TFOSFile f = SmallModel();
    TFormIDEntry entry;
    entry.Count = 1;
    TfAddFormIDArray dialog(entry, f);
    ShowActive(dialog);
    QCOMPARE(dialog.windowTitle(), QString("Add FormID Array"));
    // 250 pixels wide, or as wide as the button row needs in a wider font: the fields' margin
    // of 8, "Add formID array", a gap of 4, Cancel's 75 and its margin of 4.
    const int row = 8 + Child<QPushButton>(&dialog, "Add formID array")->sizeHint().width() + 83;
    // The 83 in `row` is 4 + 75 + 4. A button that needs 120 pixels gives 8 + 120 + 83 = 211 and
    // the dialog stays at 250; one that needs 170 gives 261 and widens it.
    QCOMPARE(dialog.size(), QSize(std::max(250, row), 120));
    QCOMPARE(Child<QLineEdit>(&dialog, "edCount")->text(), QString("1"));
    auto *spin = Child<QSpinBox>(&dialog, "udCount");
    // The limits of the spin box are those of a one-byte count. The text field beside it takes
    // larger numbers, which are cut when stored.
    QCOMPARE(spin->minimum(), 0);
    QCOMPARE(spin->maximum(), 255);
    QCOMPARE(spin->value(), 1);
    auto *edit = Child<QLineEdit>(&dialog, "meFormIDArray");
    TypeFromStart(edit, "0a0b0c");
    Leave(edit);
    Retype(Child<QLineEdit>(&dialog, "edCount"), typed);
    QTest::mouseClick(Child<QPushButton>(&dialog, "Add formID array"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(entry.FormID, (TFormID{0x0A, 0x0B, 0x0C}));
    QCOMPARE(int(entry.Count), count);
}

void TestAddDialogs::formIDArrayDuplicateOnlyHints()
{
    struct Case
    {
        const char *typed;
        const char *hint;
        bool hintShown;
        bool enabled;
    };
    // Unlike a change form, an ID that is already in the array may be added again: the hint
    // appears but the button stays enabled. The button is disabled just for an ID that reads as
    // zero.
    const Case cases[] = {
        {"abcdef", "FormID array already exists", true, true},
        {"000000", "FormID array can't be empty", true, false},
        {"12", "FormID array can't be empty", true, false}, // 12 __ __ would add 00 00 00
        {"111111", "FormID can't be empty", false, true},
    };
    for (const Case &c : cases) {
        const TFOSFile f = SmallModel();
        TFormIDEntry entry;
        TfAddFormIDArray dialog(entry, f);
        ShowActive(dialog);
        auto *hint = Child<QLabel>(&dialog, "stIDExists");
        QVERIFY(hint->isVisible());
        // The starting hint speaks of a FormID; the wording with "array" appears after the field
        // has been left with an empty ID. The new ID in the last case keeps the starting text,
        // hidden.
        QCOMPARE(hint->text(), QString("FormID can't be empty"));
        auto *add = Child<QPushButton>(&dialog, "Add formID array");
        QVERIFY(!add->isEnabled());
        auto *edit = Child<QLineEdit>(&dialog, "meFormIDArray");
        TypeFromStart(edit, c.typed);
        Leave(edit);
        QCOMPARE(hint->isVisible(), c.hintShown);
        QCOMPARE(hint->text(), QString(c.hint));
        QCOMPARE(add->isEnabled(), c.enabled);
    }
}

void TestAddDialogs::upDownStepsTheCount()
{
    const TFOSFile f = SmallModel();
    TFormIDEntry entry;
    entry.Count = 1;
    TfAddFormIDArray dialog(entry, f);
    ShowActive(dialog);
    auto *count = Child<QLineEdit>(&dialog, "edCount");
    auto *upDown = Child<QSpinBox>(&dialog, "udCount");
    struct Step
    {
        const char *typed; // retyped into edCount first when set
        Qt::Key key;
        const char *shown;
    };
    // The steps share one dialog, so each starts from the value left by the one before: 1, 2, 1,
    // 0, 0 and, after retyping, 255, 255 and 16. The count stops at both ends and does not wrap
    // around.
    const Step steps[] = {
        {nullptr, Qt::Key_Up, "2"},   {nullptr, Qt::Key_Down, "1"}, {nullptr, Qt::Key_Down, "0"},
        {nullptr, Qt::Key_Down, "0"}, {"254", Qt::Key_Up, "255"},   {nullptr, Qt::Key_Up, "255"},
        {"17", Qt::Key_Down, "16"},
    };
    for (const Step &step : steps) {
        if (step.typed)
            Retype(count, step.typed);
        // The key goes to the spin box while the result is read from the text field, so typed text
        // must reach the spin box and its steps must come back.
        QTest::keyClick(upDown, step.key);
        QCOMPARE(count->text(), QString(step.shown));
    }
    auto *edit = Child<QLineEdit>(&dialog, "meFormIDArray");
    TypeFromStart(edit, "0a0b0c");
    Leave(edit);
    QTest::mouseClick(Child<QPushButton>(&dialog, "Add formID array"), Qt::LeftButton);
    // The value of the last step is what gets stored.
    QCOMPARE(entry.Count, uint8_t(16));
}

void TestAddDialogs::runAddFormIDArray()
{
    const TFOSFile f = SmallModel();
    DriveModal([](QDialog *dialog) {
        auto *edit = Child<QLineEdit>(dialog, "meFormIDArray");
        // The model already holds this ID with a count of 7. The result is a separate entry with
        // the default count of 1; the existing one is not merged into it.
        TypeFromStart(edit, "010203");
        Leave(edit);
        QTest::mouseClick(Child<QPushButton>(dialog, "Add formID array"), Qt::LeftButton);
    });
    const std::optional<TFormIDEntry> entry = RunAddFormIDArray(nullptr, f);
    QVERIFY(entry);
    QCOMPARE(entry->FormID, (TFormID{0x01, 0x02, 0x03}));
    QCOMPARE(entry->Count, uint8_t(1));
}

void TestAddDialogs::buttonCaptionsAreNotCut()
{
    // A caption wider than its button loses its last letters ("Add formID arra"); each button
    // takes the width its caption and image need in the font it is shown in, and the buttons of
    // a row do not overlap.
    const QFont original = QApplication::font();
    QFont large = original;
    large.setPointSize(large.pointSize() + 4);
    for (const QFont &font : {original, large}) {
        // Set before the dialogs are built, so that they work out their widths with this font.
        QApplication::setFont(font);
        const TFOSFile f = SmallModel();
        TChangeForm form;
        TFormIDEntry entry;
        TfAddForm addForm(form, f, TestDialogs());
        TfAddFormIDArray addArray(entry, f);
        ShowActive(addForm);
        ShowActive(addArray);
        const std::pair<QDialog *, const char *> rows[] = {{&addForm, "Add form"},
                                                            {&addArray, "Add formID array"}};
        for (const auto &[dialog, caption] : rows) {
            auto *add = Child<QPushButton>(dialog, caption);
            auto *cancel = Child<QPushButton>(dialog, "Cancel");
            QVERIFY2(add->width() >= add->sizeHint().width(), caption);
            // Both rectangles are in the coordinates of the same parent, so the add button has to
            // end before Cancel begins.
            QVERIFY2(add->geometry().right() < cancel->geometry().left(), caption);
            // A row that grows to the left must not push its first button out of the dialog.
            QVERIFY2(add->x() >= 0, caption);
        }
        // The font belongs to the whole application, so it is put back for whatever runs next.
        QApplication::setFont(original);
    }
}

QTEST_MAIN(TestAddDialogs)
#include "tst_adddialogs.moc"
