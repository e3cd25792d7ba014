/*
 * Tests the editor pages for single values by sending mouse and key events to their widgets and
 * then reading the save. Selecting a node by path makes the host show and fill the page for it,
 * child widgets are found by object name, and leave() ends the edit. The integer page writes to
 * the save while the user types or clicks; the float, flags and string tests read the save after
 * leaving or committing. Messages to the user are collected in the harness, where a test can check
 * or clear them. The tests share no save or tree, only the process's locale and the clipboard.
 */
#include "browser/editorhost.h"
#include "browser/flagspage.h"
#include "browser/floatpage.h"
#include "browser/integerpage.h"
#include "browser/readcalcpage.h"
#include "browser/stringpage.h"
#include "browser/structuremodel.h"
#include "model/save/fossample.h"
#include "browser/pagecommits.h"
#include "model/structure/nodetable.h"
#include "model/text/vocabulary.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "../pagehost.h"

#include <cstring>
#include <memory>

using namespace quillmark;

// Needed for paths to be stored in the QTest data columns.
Q_DECLARE_METATYPE(quillmark::TNodePath)

namespace {

// Row numbers from the root down, so P({2, 3}) is the fourth child of the third section.
const auto P = TNodePath::of;

// A small save in a tree and an editor area holding the value pages, as the window has them.
struct THarness : testhost::TPageHost
{
    // Makes a save with three change forms, then hands build() a function that creates a page by
    // id. Only the five value pages exist here; other ids give null, so a test can only select
    // nodes that one of these pages edits.
    THarness()
    {
        f = MakeSampleSave({3, 2, 68});
        build(
            [](TEditorPage id) -> TNodePage * {
                switch (id) {
                case epInteger:
                    return new TIntegerPage;
                case epReadCalc:
                    return new TReadCalcPage;
                case epString:
                    return new TStringPage;
                case epFloat:
                    return new TFloatPage;
                case epFlags:
                    return new TFlagsPage;
                default:
                    return nullptr;
                }
            },
            762, 400);
    }

    void select(const TNodePath &path) { host->selectNode(tree.indexOf(path)); }
    QString current() const { return host->currentWidget()->objectName(); }
    // Reads the field through the node table, not from the page, so a comparison shows what was
    // really stored. A node that is no integer has width 0 and ends the run, since that is a
    // mistake in the test itself.
    uint64_t value(const TNodePath &path)
    {
        const TNodeInfo info = NodeInfo(f, path);
        if (UnsignedFieldWidth(info.Data) == 0)
            qFatal("not an integer node");
        return UnsignedFieldValue(info.Data);
    }
};

// Replaces the whole text of `edit` as a user would: select all, then type or delete.
void TypeInto(QLineEdit *edit, const QString &keys)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Sending no keys would leave the selected old text in place, so an empty string needs an
    // explicit delete.
    if (keys.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, keys);
}

// Puts the text in with Ctrl+V, which gets round the filter for typed characters and so can place
// letters or signs in a number box. It overwrites the clipboard.
void PasteInto(QLineEdit *edit, const QString &text)
{
    QApplication::clipboard()->setText(text);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// Red text is how an integer box shows that the typed number doesn't fit the field's width.
bool IsRed(const QLineEdit *edit)
{
    return edit->palette().color(QPalette::Text) == QColor(Qt::red);
}

int ShownBitButtons(const THarness &h)
{
    int shown = 0;
    // The buttons are named by bit with two digits, sb00 to sb31. isHidden() tells whether a
    // button itself was hidden, and does not depend on the window being on screen as isVisible()
    // would.
    for (int bit = 0; bit < 32; ++bit)
        if (!h.child<QToolButton>(qPrintable(QString("sb%1").arg(bit, 2, 10, QChar('0'))))
                 ->isHidden())
            ++shown;
    return shown;
}

} // namespace

// A test starts with its own harness or its own host, so an edit in one can't reach another.
class TestValuePages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void integerPage_data();
    void integerPage();
    void integerPageLayoutFollowsTheFieldWidth_data();
    void integerPageLayoutFollowsTheFieldWidth();
    void bitButtonsWriteThrough();
    void pastedTextIsNotFilteredButMustBeANumber();
    void integerFillDoesNotLeakIntoTheNextNode();
    void readCalcPage_data();
    void readCalcPage();
    void floatTextRoundTrips();
    void floatBoxFiltersTypedCharacters();
    void flagsBits0And31AreCheckedAndBold();
    void windows1252BytesSurviveTheStringPage();
    void unencodableCharacterIsRefused();
    void pagesTakeTheirPlaceByIdInAnyOrder();
};

void TestValuePages::initTestCase()
{
    // Fixes the decimal point and number format, so the expected texts hold on a machine with any
    // regional setting. It runs once, before the other tests.
    QLocale::setDefault(QLocale::c());
}

// A row types keys into one box and gives the text left after the filter, the number stored in the
// save and whether the box turns red. A number too wide for its field is cut to the low bits, not
// refused.
void TestValuePages::integerPage_data()
{
    QTest::addColumn<TNodePath>("path");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown"); // the typed box's text after the filter
    QTest::addColumn<qulonglong>("stored");
    QTest::addColumn<bool>("red");

    const TNodePath oneByte = P({4});        // form version
    const TNodePath twoBytes = P({2, 7});    // player sex
    const TNodePath fourBytes = P({2, 3});   // player level
    const TNodePath hexInteger = P({16, 0}); // a visited worldspace
    QTest::newRow("2 bytes, top") << twoBytes << "edIntDec"
                                  << "65535"
                                  << "65535" << 65535ull << false;
    // 65536 is 0x10000; its low 16 bits are 0, so 0 is stored and the box is red while the typed
    // text stays.
    QTest::newRow("2 bytes, one past") << twoBytes << "edIntDec"
                                       << "65536"
                                       << "65536" << 0ull << true;
    // 300 is 256 + 44, and one byte keeps the 44.
    QTest::newRow("1 byte, 300") << oneByte << "edIntDec"
                                 << "300"
                                 << "300" << 44ull << true;
    // Nine hex digits are 36 bits; the low 32 are kept, which are again all ones.
    QTest::newRow("4 bytes, nine hex digits") << fourBytes << "edIntHex"
                                              << "FFFFFFFFF"
                                              << "FFFFFFFFF" << 4294967295ull << true;
    // The low 32 bits of 2^32 are 0. Unlike the narrower fields above, the decimal box of a 4-byte
    // field does not turn red here.
    QTest::newRow("4 bytes, decimal 2^32") << fourBytes << "edIntDec"
                                           << "4294967296"
                                           << "4294967296" << 0ull << false;
    // An empty box counts as 0 and brings up no message, so a user can clear it before typing a
    // new number.
    QTest::newRow("emptied") << fourBytes << "edIntDec"
                             << ""
                             << "" << 0ull << false;
    // The filter changes letters to upper case as they are typed; 0xABC is 2748.
    QTest::newRow("hex typed in lower case") << hexInteger << "edIntHex"
                                             << "abc"
                                             << "ABC" << 0xABCull << false;
    QTest::newRow("letters are not typed") << fourBytes << "edIntDec"
                                           << "1a2-b"
                                           << "12" << 12ull << false;
    // The box being typed in is not rewritten from the stored value, otherwise 007 would turn into
    // 7 under the cursor.
    QTest::newRow("leading zeros stay as typed") << oneByte << "edIntDec"
                                                 << "007"
                                                 << "007" << 7ull << false;
    QTest::newRow("binary digits only") << oneByte << "edIntBin"
                                        << "1012x"
                                        << "101" << 5ull << false;
    // The first 32 digits count and the last eight are ignored: a one, thirty zeros and a one make
    // 0x80000001. The whole text stays in the box.
    QTest::newRow("binary of 40 digits uses 32")
        << fourBytes << "edIntBin"
        << "1000000000000000000000000000000111111111"
        << "1000000000000000000000000000000111111111" << 0x80000001ull << false;
    // Nine ones are 511; the low eight bits give 255, and the box is red.
    QTest::newRow("binary too wide for 1 byte") << oneByte << "edIntBin"
                                                << "111111111"
                                                << "111111111" << 255ull << true;
}

void TestValuePages::integerPage()
{
    QFETCH(TNodePath, path);
    QFETCH(QString, box);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(qulonglong, stored);
    QFETCH(bool, red);

    THarness h;
    // Taken before any typing, because the range label is expected to go on showing this value.
    const uint64_t original = h.value(path);
    h.select(path);
    QCOMPARE(h.current(), QString("tsInteger"));
    // Created after the page is filled, so the signals it counts come from the typing.
    QSignalSpy refreshed(&h.tree, &QAbstractItemModel::dataChanged);
    auto *typed = h.child<QLineEdit>(qPrintable(box));
    TypeInto(typed, keys);

    QCOMPARE(typed->text(), shown);
    QCOMPARE(h.value(path), uint64_t(stored)); // written through, no commit needed
    QCOMPARE(IsRed(typed), red);
    const int size = NodeInfo(h.f, path).Size;
    // The expected texts come from the stored number, not from the typed one. For 300 in one byte
    // the decimal box keeps 300, while the other two show 44 as 2C and 101100.
    const TIntegerTexts texts = IntegerTexts(stored, size);
    for (const char *name : {"edIntDec", "edIntHex", "edIntBin"}) {
        auto *other = h.child<QLineEdit>(name);
        // The typed box was compared above and may differ from the stored value, so only the other
        // two are checked here.
        if (other == typed)
            continue;
        QVERIFY2(!IsRed(other), name);
        QCOMPARE(other->text(), name == QString("edIntDec")   ? texts.dec
                                : name == QString("edIntHex") ? texts.hex
                                                              : texts.bin);
    }
    // The shift binds tighter than the &, so this picks one bit: for 44, which is 101100 in
    // binary, buttons 2, 3 and 5 show 1.
    for (int bit = 0; bit < size * 8; ++bit) {
        auto *button =
            h.child<QToolButton>(qPrintable(QString("sb%1").arg(bit, 2, 10, QChar('0'))));
        QCOMPARE(button->text(), QString(stored >> bit & 1 ? "1" : "0"));
    }
    // The tree's text follows at once.
    QVERIFY(!refreshed.isEmpty());
    QCOMPARE(refreshed.last().at(0).toModelIndex(), h.tree.indexOf(path));
    // Both the plain and the hexadecimal form end with the decimal value.
    QVERIFY2(h.tree.data(h.tree.indexOf(path)).toString().endsWith(" " + QString::number(stored)),
             qPrintable(h.tree.data(h.tree.indexOf(path)).toString()));
    // The range label keeps the value the field had when the page was filled.
    QVERIFY2(
        h.child<QLabel>("lbRange")->text().endsWith("Orginal value:\n" + QString::number(original)),
        qPrintable(h.child<QLabel>("lbRange")->text()));
    // A number that is too wide is shown by colour alone; a message is kept for text that is no
    // number.
    QVERIFY(h.messages.isEmpty());

    // Leaving writes nothing more: the value stays as typed.
    h.leave();
    QCOMPARE(h.value(path), uint64_t(stored));
}

void TestValuePages::integerPageLayoutFollowsTheFieldWidth_data()
{
    QTest::addColumn<TNodePath>("path");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("range");
    QTest::newRow("1 byte") << P({4}) << 8 << "0..255";
    QTest::newRow("2 bytes") << P({2, 7}) << 16 << "0..65535";
    QTest::newRow("4 bytes") << P({2, 3}) << 32 << "0..4294967295";
    QTest::newRow("change form version") << P({11, 1, cfVersion}) << 8 << "0..255";
}

void TestValuePages::integerPageLayoutFollowsTheFieldWidth()
{
    QFETCH(TNodePath, path);
    QFETCH(int, buttons);
    QFETCH(QString, range);
    THarness h;
    // A wide field first, so a narrow one has buttons to hide.
    h.select(P({2, 3}));
    // Left first, so that the next selection has to refit a page already laid out for 32 bits.
    h.leave();
    h.select(path);
    QCOMPARE(ShownBitButtons(h), buttons);
    // The count alone would not show which buttons are left; they have to be the lowest ones, from
    // sb00 up.
    for (int bit = 0; bit < buttons; ++bit)
        QVERIFY(!h.child<QToolButton>(qPrintable(QString("sb%1").arg(bit, 2, 10, QChar('0'))))
                     ->isHidden());
    const QString value = QString::number(h.value(path));
    QCOMPARE(h.child<QLabel>("lbRange")->text(),
             "Value range:\n" + range + "\n\nOrginal value:\n" + value);
    QCOMPARE(h.child<QLineEdit>("edIntDec")->text(), value);
    for (const char *name : {"edIntDec", "edIntHex", "edIntBin"})
        QVERIFY(h.child<QLineEdit>(name)->alignment() & Qt::AlignRight);
    // Positions: bit 31 at 16, bit 0 at 518, a 2-pixel gap between groups of eight.
    QCOMPARE(h.child<QToolButton>("sb31")->geometry().left(), 16);
    QCOMPARE(h.child<QToolButton>("sb24")->geometry().left(), 16 + 7 * 16);
    // Bit 23 starts the second group: eight buttons of 16 pixels and one gap put it at 16 + 128 +
    // 2 = 146.
    QCOMPARE(h.child<QToolButton>("sb23")->geometry().left(), 16 + 8 * 16 + 2);
    // 31 buttons and three gaps lie to the left: 16 + 496 + 6 = 518. Positions are the same for
    // each width, so a narrow field shows the right-hand end of the row.
    QCOMPARE(h.child<QToolButton>("sb00")->geometry(), QRect(518, 52, 16, 16));
    // The label spans the row of buttons exactly: 16 + 518 = 534, which is also where bit 0 ends,
    // 518 + 16.
    QCOMPARE(h.child<QLabel>("lbRange")->geometry(), QRect(16, 88, 518, 74));
    // Filling twice gives the same page.
    const QString bin = h.child<QLineEdit>("edIntBin")->text();
    h.select(path);
    QCOMPARE(h.child<QLineEdit>("edIntBin")->text(), bin);
    QCOMPARE(ShownBitButtons(h), buttons);
}

void TestValuePages::bitButtonsWriteThrough()
{
    THarness h;
    // Set in the save before selecting, because the page takes its value when it is filled.
    h.f.FormVersion = 0;
    h.select(P({4}));
    QTest::mouseClick(h.child<QToolButton>("sb07"), Qt::LeftButton);
    QCOMPARE(h.f.FormVersion, uint8_t(128));
    QCOMPARE(h.child<QLineEdit>("edIntDec")->text(), QString("128"));
    QCOMPARE(h.child<QLineEdit>("edIntHex")->text(), QString("80"));
    QCOMPARE(h.child<QLineEdit>("edIntBin")->text(), QString("10000000"));
    QCOMPARE(h.child<QToolButton>("sb07")->text(), QString("1"));
    // A click flips one bit and leaves the others: 128 becomes 129 here, and the second click on
    // bit 7 takes it down to 1.
    QTest::mouseClick(h.child<QToolButton>("sb00"), Qt::LeftButton);
    QCOMPARE(h.f.FormVersion, uint8_t(129));
    QTest::mouseClick(h.child<QToolButton>("sb07"), Qt::LeftButton);
    QCOMPARE(h.f.FormVersion, uint8_t(1));
    QCOMPARE(h.child<QLineEdit>("edIntHex")->text(), QString("1"));
    h.leave();

    h.f.Header.PlayerLevel = 0;
    h.select(P({2, 3}));
    // The top bit must give 2147483648, not a negative number.
    QTest::mouseClick(h.child<QToolButton>("sb31"), Qt::LeftButton);
    QCOMPARE(h.f.Header.PlayerLevel, 0x80000000u);
    QCOMPARE(h.child<QLineEdit>("edIntDec")->text(), QString("2147483648"));
    // Typing turns the buttons to the new value.
    TypeInto(h.child<QLineEdit>("edIntHex"), "5");
    // 5 is 101 in binary, so bits 2 and 0 are on and bit 31, set by the click before, goes off.
    QCOMPARE(h.child<QToolButton>("sb31")->text(), QString("0"));
    QCOMPARE(h.child<QToolButton>("sb02")->text(), QString("1"));
    QCOMPARE(h.child<QToolButton>("sb00")->text(), QString("1"));
    QCOMPARE(h.f.Header.PlayerLevel, 5u);
    QCOMPARE(h.tree.data(h.tree.indexOf(P({2, 3}))).toString(), QString("Player level: 5"));
    QVERIFY(h.messages.isEmpty());
}

void TestValuePages::pastedTextIsNotFilteredButMustBeANumber()
{
    THarness h;
    h.f.Header.PlayerLevel = 42;
    h.select(P({2, 3}));
    auto *dec = h.child<QLineEdit>("edIntDec");
    const struct
    {
        const char *text;
        // Each case is text the box can't convert: letters in the decimal box, twenty nines, which
        // is more than 64 bits can hold, and letters that are no hex digits.
        const char *box;
    } refused[] = {{"abc", "edIntDec"}, {"99999999999999999999", "edIntDec"}, {"XYZ", "edIntHex"}};
    for (const auto &r : refused) {
        // The list grows with each message, so it is emptied to count those of this paste alone.
        h.messages.clear();
        PasteInto(h.child<QLineEdit>(r.box), r.text);
        QCOMPARE(h.child<QLineEdit>(r.box)->text(), QString(r.text)); // pasted as it was
        QCOMPARE(h.messages.size(), 1);
        QCOMPARE(h.messages[0].title, QString("Convert error"));
        QCOMPARE(h.messages[0].icon, QMessageBox::Critical);
        QCOMPARE(h.messages[0].text, QString("'%1' is not a valid integer value").arg(r.text));
        // A refused text leaves the stored number alone, unlike one that is too wide, whose low
        // bits are written.
        QCOMPARE(h.f.Header.PlayerLevel, 42u);
    }
    // Still connected: the next edit goes through.
    h.messages.clear();
    TypeInto(dec, "7");
    QCOMPARE(h.f.Header.PlayerLevel, 7u);
    QCOMPARE(h.child<QLineEdit>("edIntHex")->text(), QString("7"));
    // A pasted sign is not filtered away; the decimal keeps its low 32 bits.
    PasteInto(dec, "-5");
    QCOMPARE(dec->text(), QString("-5"));
    // -5 in 32 bits is 2^32 - 5 = 4294967291, which is FFFFFFFB.
    QCOMPARE(h.f.Header.PlayerLevel, 0xFFFFFFFBu);
    QCOMPARE(h.child<QLineEdit>("edIntHex")->text(), QString("FFFFFFFB"));
    QVERIFY(h.messages.isEmpty());
}

void TestValuePages::integerFillDoesNotLeakIntoTheNextNode()
{
    THarness h;
    const uint32_t level = h.f.Header.PlayerLevel;
    h.select(P({2, 7}));
    TypeInto(h.child<QLineEdit>("edIntDec"), "65536"); // red
    h.leave();
    h.select(P({2, 3}));
    // The same boxes serve both nodes, so the red from the field before has to be taken off when
    // the page is filled again.
    QVERIFY(!IsRed(h.child<QLineEdit>("edIntDec")));
    QCOMPARE(h.child<QLineEdit>("edIntDec")->text(), QString::number(level));
    QCOMPARE(h.f.Header.PlayerLevel, level);
    // The low 16 bits of 65536, written while it was typed. Filling the page for the next node
    // must not write to this one or to the player level.
    QCOMPARE(h.f.Header.PlayerSex, uint16_t(0));
    // After the model is let go of, the boxes no longer reach it.
    h.host->release();
    // setText() emits textChanged just as typing does, so a handler still connected would store
    // the 9.
    h.child<QLineEdit>("edIntDec")->setText("9");
    QCOMPARE(h.f.Header.PlayerLevel, level);
}

// The page serves two kinds of node, read-only and calculated, and shows one of two labels. The
// number boxes appear only for integers, so the magic and the file time have none.
void TestValuePages::readCalcPage_data()
{
    QTest::addColumn<TNodePath>("path");
    QTest::addColumn<bool>("boxes");
    QTest::addColumn<bool>("readOnly"); // else calculated
    QTest::newRow("magic") << P({0}) << false << true;
    QTest::newRow("file time") << P({2, 10}) << false << true;
    QTest::newRow("shot width") << P({2, 11}) << true << true;
    QTest::newRow("header size") << P({1}) << true << false;
    QTest::newRow("length 1") << P({11, 0, cfLength1}) << true << false;
    QTest::newRow("plugin count") << P({7, 0}) << true << false;
}

void TestValuePages::readCalcPage()
{
    QFETCH(TNodePath, path);
    QFETCH(bool, boxes);
    QFETCH(bool, readOnly);
    THarness h;
    // The zero in the high byte's upper digit shows whether the texts are padded: 0x0102 must read
    // as 102, not 0102.
    h.f.Header.ShotWidth = 0x0102;
    // A full copy taken before the page is filled, so that the checks at the end also catch a
    // write made while filling.
    const TFOSFile before = h.f;
    h.select(path);
    QCOMPARE(h.current(), QString("tsReadCalc"));
    QCOMPARE(!h.child<QLabel>("lbReadOnly")->isHidden(), readOnly);
    QCOMPARE(!h.child<QLabel>("lbCalc")->isHidden(), !readOnly);
    QCOMPARE(h.child<QLabel>("lbReadOnly")->text(),
             QString("Value is read only and can't be changed."));
    QCOMPARE(h.child<QLabel>("lbCalc")->text(),
             QString("Value is calculated durring save and can't set manualy."));
    for (const char *name : {"edRODec", "edROHex", "edROBin"}) {
        auto *box = h.child<QLineEdit>(name);
        QCOMPARE(!box->isHidden(), boxes);
        QVERIFY(box->isReadOnly());
        QVERIFY(box->alignment() & Qt::AlignRight);
    }
    if (boxes) {
        const TNodeInfo info = NodeInfo(h.f, path);
        const TIntegerTexts texts = IntegerTexts(h.value(path), info.Size);
        QCOMPARE(h.child<QLineEdit>("edRODec")->text(), texts.dec);
        QCOMPARE(h.child<QLineEdit>("edROHex")->text(), texts.hex);
        QCOMPARE(h.child<QLineEdit>("edROBin")->text(), texts.bin);
        // 0x0102 is 258, in binary 100000010: nine digits, with the leading zeros dropped although
        // the field is 16 bits wide.
        if (path == P({2, 11})) {
            QCOMPARE(texts.hex, QString("102"));
            QCOMPARE(texts.bin, QString("100000010"));
        }
    }
    h.leave();
    QCOMPARE(h.f.HeaderSize, before.HeaderSize);
    QCOMPARE(h.f.Header.ShotWidth, before.Header.ShotWidth);
    QCOMPARE(h.f.ChangeForms[0].Length1, before.ChangeForms[0].Length1);
}

void TestValuePages::floatTextRoundTrips()
{
    THarness h;
    h.f.Header.PlayerCurrentExperience = 0.1f;
    const float original = h.f.Header.PlayerCurrentExperience;
    // Compares the bytes, since == would also accept a different bit pattern such as -0 for 0.
    const auto sameBits = [&] {
        return std::memcmp(&h.f.Header.PlayerCurrentExperience, &original, sizeof original) == 0;
    };
    h.select(P({2, 8}));
    QCOMPARE(h.current(), QString("tsFloat"));
    auto *edit = h.child<QLineEdit>("edFloat");
    QCOMPARE(edit->text(), QString("0.100000001490116"));
    h.leave();
    // Leaving an untouched page must not change the number, although the box holds a rounded
    // decimal text.
    QVERIFY(sameBits());
    // Typing the shown text again converts back to the same single.
    h.select(P({2, 8}));
    // Nine significant digits are enough to find a single again, and the box shows fifteen, so the
    // retyped text gives back the same bits.
    TypeInto(edit, "0.100000001490116");
    h.leave();
    QVERIFY(sameBits());
    QVERIFY(h.messages.isEmpty());
}

void TestValuePages::floatBoxFiltersTypedCharacters()
{
    THarness h;
    h.select(P({2, 9}));
    auto *edit = h.child<QLineEdit>("edFloat");
    // The plus, the x and the space are dropped and the e becomes a capital, which leaves -1.5E3.
    TypeInto(edit, "+-1.5e3x ");
    QCOMPARE(edit->text(), QString("-1.5E3"));
    // The text is no complete number for a moment. That must bring no message, because the float
    // is converted on leaving: -1.5E2 is then stored as -150.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString("-1.5E"));
    QTest::keyClicks(edit, "2");
    h.leave();
    QCOMPARE(h.f.Header.PlayerLevelUpExperience, -150.0f);
    // Pasting is not filtered; the commit judges the text.
    h.select(P({2, 9}));
    PasteInto(edit, "+7");
    QCOMPARE(edit->text(), QString("+7"));
    h.leave();
    QVERIFY(h.messages.isEmpty());
    QCOMPARE(h.f.Header.PlayerLevelUpExperience, 7.0f);
}

void TestValuePages::flagsBits0And31AreCheckedAndBold()
{
    THarness h;
    h.f.ChangeForms[0].ChangeFlags = 0x80000001u;
    h.select(P({11, 0, cfChangeFlags}));
    QCOMPARE(h.current(), QString("tsFlags"));
    auto *tv = h.child<QTreeWidget>("tvFlags");
    QCOMPARE(tv->topLevelItemCount(), 32);
    // Bit numbers are padded to two characters, so single digits begin with a space.
    QCOMPARE(tv->topLevelItem(0)->text(0), QString(" 0 - CHANGE_FORM_FLAGS"));
    for (int i = 0; i < 32; ++i) {
        const bool on = i == 0 || i == 31;
        QCOMPARE(GetFlagChecked(tv, i), on);
        QCOMPARE(tv->topLevelItem(i)->font(0).bold(), on);
    }
    // Rows run from 0 to 31. Reading just outside them gives false, and setting there must neither
    // fail nor add a row.
    QVERIFY(!GetFlagChecked(tv, -1));
    QVERIFY(!GetFlagChecked(tv, 32));
    SetFlagChecked(tv, 32, true); // ignored
    SetFlagChecked(tv, -1, true);
    QCOMPARE(tv->topLevelItemCount(), 32);

    // Toggling turns the bold mark with it; Space toggles the current item.
    SetFlagChecked(tv, 0, false);
    QVERIFY(!tv->topLevelItem(0)->font(0).bold());
    // The key goes to the current item, so focus and current item are set before Space is sent.
    tv->setFocus();
    tv->setCurrentItem(tv->topLevelItem(5));
    QTest::keyClick(tv->viewport(), Qt::Key_Space);
    QVERIFY(GetFlagChecked(tv, 5));
    QVERIFY(tv->topLevelItem(5)->font(0).bold());
    h.leave();
    // From 0x80000001, bit 0 was cleared by the call and bit 5, 0x20, set by the key; bit 31 was
    // not touched and stays.
    QCOMPARE(h.f.ChangeForms[0].ChangeFlags, 0x80000020u);

    // A refill starts from the model again, bold marks included.
    h.f.ChangeForms[0].ChangeFlags = 2;
    // 2 is bit 1 alone. The list's items still carry the bold mark on bit 31 from the first fill,
    // which has to go.
    h.select(P({11, 0, cfChangeFlags}));
    QVERIFY(!tv->topLevelItem(31)->font(0).bold());
    QVERIFY(tv->topLevelItem(1)->font(0).bold());
}

void TestValuePages::windows1252BytesSurviveTheStringPage()
{
    THarness h;
    std::string bytes = "N";
    // This range includes 81, 8D, 8F, 90 and 9D, to which Windows-1252 assigns no character. They
    // have to survive the way to the box and back as well.
    for (int b = 0x80; b <= 0xA0; ++b)
        bytes += char(b);
    bytes += "\xE9\xFFz";
    h.f.Header.PlayerName = StrToWString(bytes);
    const TNodePath name = P({2, 2});
    auto *edit = h.child<QLineEdit>("edWString");
    // QLineEdit stops at 32767 characters unless told otherwise, which would cut longer texts.
    QCOMPARE(edit->maxLength(), 65535);

    // Untouched.
    h.select(name);
    QCOMPARE(h.current(), QString("tsString"));
    h.leave();
    QCOMPARE(std::string(h.f.Header.PlayerName.Data()), bytes);

    // Edited at the end and at the start; every other byte comes back as it was.
    h.select(name);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "x");
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, "A");
    h.leave();
    std::string edited = "A";
    // The bytes between the two new letters must be the original ones, and the length grows by
    // exactly two.
    edited.append(bytes).append("x");
    QCOMPARE(std::string(h.f.Header.PlayerName.Data()), edited);
    QCOMPARE(size_t(h.f.Header.PlayerName.Length()), bytes.size() + 2);
    QVERIFY(h.messages.isEmpty());

    // Edited in the middle, between the 0x8F and 0x90 bytes.
    h.select(name);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_Home);
    for (int i = 0; i < 1 + 1 + 0x10; ++i) // past "A", "N" and 0x80..0x8F
        QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClicks(edit, "-");
    h.leave();
    // One byte is one character in the box, so the 18 cursor steps match the first 18 bytes: A, N
    // and 0x80 to 0x8F.
    std::string expected = edited.substr(0, 2 + 0x10);
    expected.append("-").append(edited.substr(2 + 0x10));
    QCOMPARE(std::string(h.f.Header.PlayerName.Data()), expected);
}

void TestValuePages::unencodableCharacterIsRefused()
{
    THarness h;
    const std::string before = std::string(h.f.Header.PlayerLocation.Data());
    const TNodePath location = P({2, 4});
    h.select(location);
    auto *edit = h.child<QLineEdit>("edWString");
    // The literal is split because a d right after \xB3 would be read as another hex digit. The
    // last letter can't be stored either, but a single message is expected, naming the first.
    PasteInto(edit, QString::fromUtf8("\xC5\x81\xC3\xB3"
                                      "d\xC5\xBA")); // the first refused is the L
    // A commit while the node stays open (as Save does) refuses and keeps the text.
    h.host->CommitEditedNode();
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(h.messages[0].title, QString("Error"));
    QCOMPARE(h.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(h.messages[0].text,
             QString::fromUtf8("Character \"\xC5\x81\" (U+0141) cannot be stored in the save's "
                               "8-bit text (Windows-1252)."));
    QCOMPARE(std::string(h.f.Header.PlayerLocation.Data()), before);
    QCOMPARE(edit->text(), QString::fromUtf8("\xC5\x81\xC3\xB3"
                                             "d\xC5\xBA"));
    QCOMPARE(*h.host->editedNode(), location);
    QCOMPARE(h.current(), QString("tsString"));

    // Leaving refuses it again rather than taking the text as written, and the page stays on
    // the node with the text, so the user can correct it.
    h.messages.clear();
    // Starts after the refused commit, so it shows whether leaving announces a change to the tree;
    // as nothing is written, nothing may be announced.
    QSignalSpy refreshed(&h.tree, &QAbstractItemModel::dataChanged);
    h.leave();
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(std::string(h.f.Header.PlayerLocation.Data()), before);
    QVERIFY(refreshed.isEmpty());
    // Leaving did not take effect: the node is still the edited one, and the page and its text are
    // unchanged.
    QCOMPARE(*h.host->editedNode(), location);
    QCOMPARE(h.current(), QString("tsString"));
    QCOMPARE(edit->text(), QString::fromUtf8("\xC5\x81\xC3\xB3"
                                             "d\xC5\xBA"));

    // The same text without the character is stored.
    h.messages.clear();
    PasteInto(edit, QString::fromUtf8("L\xC3\xB3"
                                      "dz \xE2\x82\xAC"));
    h.leave();
    QVERIFY(h.messages.isEmpty());
    // The accented o becomes the byte F3 and the euro sign 0x80, its place in Windows-1252; the
    // plain L and z need no conversion.
    QCOMPARE(std::string(h.f.Header.PlayerLocation.Data()), std::string("L\xF3"
                                                                        "dz \x80"));
}

// Adds the pages in a mixed order and checks that each one still sits at the position equal to its
// id, since the host's pages are looked up by both.
void TestValuePages::pagesTakeTheirPlaceByIdInAnyOrder()
{
    TFOSFile f = MakeSampleSave({3, 2, 68});
    TStructureModel tree;
    tree.BuildStructureTree(f, "x.fos");
    TEditorHost host(f, tree, TestDialogs(), TestRunner());
    // Every other id from the last down, then the rest from the first up.
    std::vector<int> order;
    // With five pages this gives 4, 2, 0 and the second loop adds 1, 3; with six it gives 5, 3, 1
    // and then 0, 2, 4. Starting the second loop at the remainder makes the two halves meet
    // without repeats for odd and even counts.
    for (int id = kEditorPageCount - 1; id >= 0; id -= 2)
        order.push_back(id);
    for (int id = kEditorPageCount % 2; id < kEditorPageCount; id += 2)
        order.push_back(id);
    QCOMPARE(int(order.size()), int(kEditorPageCount));
    std::vector<TNodePage *> added(kEditorPageCount);
    for (const int id : order) {
        // Plain pages are enough to check places and names; the integer page is real because a
        // node is selected on it at the end.
        added[size_t(id)] = id == epInteger ? new TIntegerPage : new TNodePage(TEditorPage(id));
        host.addPage(added[size_t(id)]);
    }
    QCOMPARE(host.count(), int(kEditorPageCount));
    for (int id = 0; id < kEditorPageCount; ++id) {
        QCOMPARE(host.widget(id), added[size_t(id)]);
        QCOMPARE(host.page(TEditorPage(id)), added[size_t(id)]);
        QCOMPARE(host.widget(id)->objectName(), QString(kEditorPages[id].name));
        QCOMPARE(host.widget(id)->windowTitle(), QString(kEditorPages[id].caption));
    }
    // Goes through the host's own choice of page: the first header field is an integer, so the
    // page added under epInteger must come up.
    QVERIFY(host.selectNode(tree.indexOf(P({secHeader, 0}))));
    QCOMPARE(host.currentWidget(), added[epInteger]);
}

// The pages are widgets, so this test needs a full QApplication.
QTEST_MAIN(TestValuePages)
#include "tst_valuepages.moc"
