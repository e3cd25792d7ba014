/*
 * Builds small payloads byte by byte, puts them into a save shown in an editor area, then works
 * the two pages with simulated clicks and keys and compares cells, messages, exported files and
 * stored bytes. StatsPayload and GlobalsPayload supply both the input and, after an edit, the
 * expected bytes, so a stray write anywhere in an entry shows up. THarness owns the save and the
 * pages; a test selects an entry before it looks at that entry's lists. Widgets are found by
 * object name and rows by display position, so sorting changes which statistic a row number means.
 * The default locale and the CSV file chooser are global state that cleanup resets between runs.
 */
#include "browser/editorhost.h"
#include "browser/structuremodel.h"
#include "controls/styled/tglassbutton.h"
#include "edits/globaldatapages.h"
#include "edits/listviews.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "../pagehost.h"
#include "../realsaves.h"
#include "../systemreasons.h"

#include <cstring>
#include <memory>

using namespace quillmark;

namespace {

// Shorthand for the two paths below. Their last numbers, 0 and 3, are the same indexes that
// THarness uses in GlobalDataTable1, so the tree entry and the bytes under test must be changed
// together.
const auto P = TNodePath::of;
const TNodePath kStatsEntry = P({9, 0});
const TNodePath kGlobalsEntry = P({9, 3});

using Bytes = std::vector<uint8_t>;

void Append(Bytes &b, const void *p, size_t n)
{
    // Byte by byte: GCC 12 at -O3 misreads a range insert here as an overflow.
    const auto *c = static_cast<const uint8_t *>(p);
    // Multi-byte values are copied in the machine's own byte order, so the payloads come out
    // little-endian only on a little-endian host. U32At reads back in the same way.
    for (size_t i = 0; i < n; ++i)
        b.push_back(c[i]);
}

// One statistic in the order in which it is stored: a 16-bit name length, the name without a
// terminator, one category byte and a 32-bit value. A record takes 7 bytes plus the name, so "A"
// takes 8.
struct TStat
{
    std::string name;
    uint8_t category;
    uint32_t value;
};

// A misc-statistics payload: `count` (the number of stats unless given), then the stats.
Bytes StatsPayload(const std::vector<TStat> &stats, std::optional<int32_t> count = {})
{
    Bytes b;
    // A given count replaces the real one without touching the records. That is how a payload that
    // promises 5 statistics and holds 2 is made.
    const int32_t n = count.value_or(int32_t(stats.size()));
    Append(b, &n, 4);
    for (const TStat &s : stats) {
        // The length field is 16 bits wide, so a name here must stay below 65536 bytes or the
        // stored length wraps and no longer matches the bytes that follow.
        const uint16_t len = uint16_t(s.name.size());
        Append(b, &len, 2);
        Append(b, s.name.data(), s.name.size());
        b.push_back(s.category);
        Append(b, &s.value, 4);
    }
    return b;
}

// One global variable as stored: three form ID bytes, then a 4-byte float, 7 bytes in all with no
// padding between records.
struct TVariable
{
    TFormID id;
    float value;
};

// A global-variables payload whose count is stored in `countBytes` (already shifted).
Bytes GlobalsPayload(const Bytes &countBytes, const std::vector<TVariable> &vars)
{
    // The count comes in ready-made because its width varies. The low two bits tell the width and
    // the rest is the number: 1 << 2 is a single byte meaning 1, while 09 00 is a two-byte count,
    // 9 >> 2 = 2.
    Bytes b = countBytes;
    for (const TVariable &v : vars) {
        Append(b, v.id.data(), 3);
        Append(b, &v.value, 4);
    }
    return b;
}

// A small save in a tree and an editor area holding the two global-data pages, as the window
// has them. Entries 0 and 3 of global data table 1 get the payloads given.
struct THarness : testhost::TPageHost
{
    // Both pointers stay null until the factory callback in init() is asked for the page in
    // question.
    TMiscStatsPage *gd01 = nullptr;
    TGlobalVariablesPage *gd04 = nullptr;

    // The defaults give each entry one valid record, for tests that need the lists but do not care
    // what is in them.
    explicit THarness(const Bytes &stats = StatsPayload({{"Days Passed", 0, 5}}),
                      const Bytes &globals = GlobalsPayload({1 << 2}, {{{1, 2, 3}, 2.5f}}))
    {
        f = MakeSampleSave({3, 2, 68});
        f.GlobalDataTable1[0].Data = TBytes(stats);
        // Only the payload bytes are replaced here. Whatever the save derives from their sizes is
        // brought up to date in init(), which therefore has to run after both assignments.
        f.GlobalDataTable1[3].Data = TBytes(globals);
        init();
    }
    // Takes over a complete save, such as one loaded from disk, and leaves its payloads as they
    // are. The caller's object is moved from and must not be read afterwards.
    explicit THarness(TFOSFile &&file)
    {
        f = std::move(file);
        init();
    }

    void init()
    {
        // Runs before build() so that the tree and the pages start from a save whose derived
        // fields already fit the new payloads.
        UpdateDerivedFields(f);
        build(
            [this](TEditorPage id) -> TNodePage * {
                // The page is both remembered and returned, so tests can call it directly while
                // the host shows it. Other page ids get null, as this harness has no page for
                // them.
                if (id == epGD01)
                    return gd01 = new TMiscStatsPage;
                if (id == epGD04)
                    return gd04 = new TGlobalVariablesPage;
                return nullptr;
            },
            700, 500);
    }

    // Selecting a node is what brings up its page and fills its lists. The path must exist in the
    // tree built from this save.
    void select(const TNodePath &path) { host->selectNode(tree.indexOf(path)); }
    QTreeView *list(const char *name) const { return child<QTreeView>(name); }
    // Returns a reference into the save, not a copy, so a test that keeps it sees later edits.
    // Being const, it also reads the bytes without giving a shared array cause to detach.
    const TBytes &stats() const { return f.GlobalDataTable1[0].Data; }
    const TBytes &globals() const { return f.GlobalDataTable1[3].Data; }
};

QString Cell(const QTreeView *list, int row, int column)
{
    // Reads the display text, which is what the user sees and the export writes. It can differ
    // from the stored value: after typing -1 the cell says "-1" while the bytes hold 0xFFFFFFFF.
    return list->model()->index(row, column).data().toString();
}

int RowCount(const QTreeView *list)
{
    return list->model()->rowCount();
}

QStringList Column(const QTreeView *list, int column)
{
    QStringList texts;
    for (int r = 0; r < RowCount(list); ++r)
        texts << Cell(list, r, column);
    return texts;
}

QStringList Row(const QTreeView *list, int row)
{
    QStringList texts;
    for (int c = 0; c < list->model()->columnCount(); ++c)
        texts << Cell(list, row, c);
    return texts;
}

uint32_t U32At(const TBytes &b, size_t offset)
{
    // The offset is often not a multiple of 4, hence memcpy instead of a cast pointer. Nothing
    // checks the range, so the caller must make sure that offset + 4 lies within the bytes.
    uint32_t v = 0;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

QPoint CellCentre(QTreeView *list, int row, int column)
{
    // In viewport coordinates, as the mouse events need. The cell's tab must be current and the
    // row in view, which is why tests switch to the "All" tab before they click in it.
    return list->visualRect(list->model()->index(row, column)).center();
}

// The two ways a user can start editing: the key, or a second click on the value of a row that is
// already selected.
enum class TGesture { F2, ClickOnSelected };

// Opens the value editor of `row` as a user would: a click selects the row, then F2 or a
// second click on its first cell. Null when no editor opened.
QLineEdit *OpenEditor(QTreeView *list, int row, TGesture gesture)
{
    // The first click goes to column 1, which is not editable, so it selects the row and cannot
    // open an editor by itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(list, row, 1));
    if (gesture == TGesture::F2)
        QTest::keyClick(list, Qt::Key_F2);
    else
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(list, row, 0));
    // A click on a selected row edits only once a double click can no longer follow.
    QLineEdit *editor = nullptr;
    (void)QTest::qWaitFor([&] { return (editor = list->findChild<QLineEdit *>()) != nullptr; },
                          QApplication::doubleClickInterval() + 500);
    // Still null if the wait ran out. The search takes the first line edit below the list, so an
    // earlier editor that is closed but not yet deleted would be returned instead of a new one.
    return editor;
}

// Types `text` over the editor's content and presses Enter.
bool EditValue(QTreeView *list, int row, const QString &text, TGesture gesture = TGesture::F2)
{
    // The result says only that an editor opened, not that the value was accepted. Tests for
    // refused values rely on this: they require true and then check that the cell and the bytes
    // are unchanged.
    QLineEdit *editor = OpenEditor(list, row, gesture);
    if (!editor)
        return false;
    // Selecting everything first makes the typed text replace the old value. Otherwise it might be
    // added to it, with "12" over "7" becoming "712" or "127".
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Enter);
    // Lets work that was queued by the commit run before the caller looks at the result.
    QCoreApplication::processEvents();
    return true;
}

void ClickHeader(QTreeView *list, int column)
{
    QHeaderView *h = list->header();
    // The middle of the section keeps the click off the resize grips at its edges, where it would
    // not count as a sort click.
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2,
                    h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

QByteArray ReadFile(const QString &name)
{
    QFile file(name);
    // The marker text keeps a file that was never written apart from one written empty, and it
    // shows up readably in a failed comparison.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

} // namespace

// A slot whose name ends in _data fills the table for the test of the same name, which then runs
// once per row. initTestCase runs once at the start, and cleanup after each run, including each
// data row and each failed one.
class TestGlobalData : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void statisticsGoToTheirCategoryAndToAll();
    void payloadOutcomes_data();
    void payloadOutcomes();
    void statisticEdits_data();
    void statisticEdits();
    void onlyTheValueIsEdited();
    void globalVariableEdits_data();
    void globalVariableEdits();
    void cellComparison_data();
    void cellComparison();
    void headerClicksSortStably();
    void exportWritesTheCellsAsTheyStand();
    void exportReportsAFileThatCannotBeCreated();
    void exportWithADecimalCommaSeparatesBySemicolons();
    void sortingKeepsTheSelectedRow();
    void aReplacedPayloadIsNotWrittenButReread_data();
    void aReplacedPayloadIsNotWrittenButReread();
    void realSaveRows();

    void modelSortsStablyAndMovesTheSelection_data();
    void modelSortsStablyAndMovesTheSelection();
    void anEditOfASortedRowWritesItsOwnValue_data();
    void anEditOfASortedRowWritesItsOwnValue();
    void aRefusedValueIsNotKept_data();
    void aRefusedValueIsNotKept();
    void rebuildsKeepTheColumnWidths();
};

void TestGlobalData::initTestCase()
{
    // Cell texts and number parsing follow the default locale, so it is pinned here. Otherwise
    // "2.5" would turn into "2,5" on a machine with other regional settings.
    QLocale::setDefault(QLocale::c());
}

void TestGlobalData::cleanup()
{
    QLocale::setDefault(QLocale::c());
    // The choosers that tests install capture local variables by reference. They must be dropped
    // before the next test runs, as those locals no longer exist by then.
    SetCsvFileChooser(nullptr);
}

void TestGlobalData::statisticsGoToTheirCategoryAndToAll()
{
    std::vector<TStat> stats;
    // Value = category * 10 makes rows easy to tell apart. Categories 6 and 9 have no tab of their
    // own, so s6 and s9 are expected in the "All" list only.
    for (uint8_t c : {0, 1, 2, 3, 4, 5, 6, 7, 9})
        stats.push_back({std::string("s").append(std::to_string(c)), c, c * 10u});
    // The largest 32-bit value must be displayed as 4294967295, not as -1, so stored values are
    // shown unsigned.
    stats.push_back({"big", 0, 0xFFFFFFFFu});
    THarness h(StatsPayload(stats));
    h.select(kStatsEntry);

    QCOMPARE(h.host->currentWidget()->objectName(), QString("tsGD01"));
    QVERIFY(!h.host->editedNode()); // the page keeps the data node to itself
    QCOMPARE(h.gd01->dataNode().value_or(TNodePath()), kStatsEntry.child(gdData));
    QCOMPARE(h.child<QTabWidget>("pcGD01")->currentIndex(), 0); // "General"
    QVERIFY(h.messages.isEmpty());

    // Tabs 1 to 6 stand for categories 0 to 5, and tab 7 for category 7, since 6 is skipped.
    // Within a tab the payload order is kept, so "big", stored last, follows s0.
    const QStringList expected[7] = {{"s0", "big"}, {"s1"}, {"s2"}, {"s3"}, {"s4"}, {"s5"}, {"s7"}};
    for (int i = 0; i < 7; ++i) {
        const QByteArray name = "lvGD01Type" + QByteArray::number(i + 1);
        QCOMPARE(Column(h.list(name), 1), expected[i]);
    }
    QTreeView *all = h.list("lvGD01All");
    // Nine categories plus "big" make ten rows: the "All" list leaves nothing out, whatever the
    // category.
    QCOMPARE(RowCount(all), 10);
    QCOMPARE(Row(all, 0), QStringList({"0", "General", "s0"}));
    QCOMPARE(Row(all, 6), QStringList({"60", "Unknown 6", "s6"}));
    QCOMPARE(Row(all, 7), QStringList({"70", "Other", "s7"}));
    QCOMPARE(Row(all, 8), QStringList({"90", "Unknown 9", "s9"}));
    QCOMPARE(Row(all, 9), QStringList({"4294967295", "General", "big"}));
}

void TestGlobalData::payloadOutcomes_data()
{
    QTest::addColumn<TNodePath>("entry");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("values"); // column 0 of "All" or lvGD04
    QTest::addColumn<QString>("title");      // of the one message, empty for none
    QTest::addColumn<QString>("text");

    const auto bytes = [](const Bytes &b) {
        return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
    };
    // Both records are complete, so the rows that add a fault to this payload can expect values 1
    // and 2 to be listed in spite of the message.
    const std::vector<TStat> two = {{"A", 0, 1}, {"B", 2, 2}};
    QTest::newRow("stats: count larger than the records")
        << kStatsEntry << bytes(StatsPayload(two, 5)) << QStringList({"1", "2"}) << "Error"
        << kMsgNotEnough;
    Bytes leftOver = StatsPayload(two);
    leftOver.push_back(0);
    // One extra byte after the last record changes none of the rows. It earns a warning, whereas
    // records that run out before the count is reached are an error.
    QTest::newRow("stats: bytes left over")
        << kStatsEntry << bytes(leftOver) << QStringList({"1", "2"}) << "Warning"
        << kMsgNotAllParsed;
    QTest::newRow("stats: count 0")
        << kStatsEntry << bytes(StatsPayload({})) << QStringList() << QString() << QString();
    // Two bytes cannot hold the 4-byte count. The page shows an empty list and stays silent,
    // unlike the case where the count is readable and the records are missing.
    QTest::newRow("stats: shorter than the count")
        << kStatsEntry << bytes({1, 0}) << QStringList() << QString() << QString();
    // 0.1f is listed as 0.100000001490116: the float widened to double and written with 15
    // significant digits, not the shortest text that reads back as the same float.
    QTest::newRow("globals: two-byte count")
        << kGlobalsEntry
        << bytes(GlobalsPayload({0x09, 0x00}, {{{1, 2, 3}, 2.5f}, {{4, 5, 6}, 0.1f}}))
        << QStringList({"2.5", "0.100000001490116"}) << QString() << QString();
    QTest::newRow("globals: cut inside a value")
        << kGlobalsEntry << bytes(GlobalsPayload({3 << 2}, {{{1, 2, 3}, -4}, {{4, 5, 6}, 1}}))
        << QStringList({"-4", "1"}) << "Error" << kMsgNotEnough;
}

void TestGlobalData::payloadOutcomes()
{
    QFETCH(TNodePath, entry);
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, values);
    QFETCH(QString, title);
    QFETCH(QString, text);

    const Bytes b(payload.begin(), payload.end());
    // The entry that is not under test gets a valid payload with no records, so any message that
    // arrives must come from the selected one.
    THarness h(entry == kStatsEntry ? b : StatsPayload({}),
               entry == kGlobalsEntry ? b : GlobalsPayload({0}, {}));
    h.select(entry);
    QTreeView *list = h.list(entry == kStatsEntry ? "lvGD01All" : "lvGD04");
    QCOMPARE(Column(list, 0), values);
    if (title.isEmpty()) {
        QCOMPARE(h.messages.size(), 0);
    } else {
        // Exactly one message is expected, which also catches a page that reports the same fault
        // once per list.
        QCOMPARE(h.messages.size(), 1);
        QCOMPARE(h.messages[0].title, title);
        QCOMPARE(h.messages[0].text, text);
        QCOMPARE(h.messages[0].icon,
                 title == "Error" ? QMessageBox::Critical : QMessageBox::Warning);
    }
    if (entry == kGlobalsEntry && !values.isEmpty())
        QCOMPARE(Cell(list, 0, 1), QString("01 02 03"));
    // Nothing is written by showing the lists.
    QCOMPARE((entry == kStatsEntry ? h.stats() : h.globals()).toVector(), b);
}

void TestGlobalData::statisticEdits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("gesture");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<uint>("stored");

    // Streamed values must have exactly the type declared for the column, so the gesture goes in
    // as int and the stored value as an unsigned literal.
    QTest::newRow("-1 by F2") << "-1" << int(TGesture::F2) << "-1" << 0xFFFFFFFFu;
    QTest::newRow("-1 by a click") << "-1" << int(TGesture::ClickOnSelected) << "-1" << 0xFFFFFFFFu;
    QTest::newRow("blanks round 12") << " 12 " << int(TGesture::F2) << "12" << 12u;
    QTest::newRow("3.5 refused") << "3.5" << int(TGesture::F2) << "7" << 7u;
    QTest::newRow("letters refused") << "abc" << int(TGesture::F2) << "7" << 7u;
    // Input is read as a signed 32-bit number, so 2147483648 is one too large, although the list
    // itself can show values up to 4294967295.
    QTest::newRow("2^31 refused") << "2147483648" << int(TGesture::F2) << "7" << 7u;
}

void TestGlobalData::statisticEdits()
{
    QFETCH(QString, typed);
    QFETCH(int, gesture);
    QFETCH(QString, shown);
    QFETCH(uint, stored);

    // The edited statistic is last in the payload, so its value is the final 4 bytes: 4 + 18 + 19
    // = 41 bytes in all, with the value at offset 37. Another record added behind it would break
    // the checks below.
    const Bytes payload = StatsPayload({{"Days Passed", 0, 5}, {"Locks Picked", 4, 7}});
    THarness h(payload);
    h.select(kStatsEntry);
    // The "All" list is on the eighth tab, index 7, behind the seven categories.
    h.child<QTabWidget>("pcGD01")->setCurrentIndex(7);
    QTreeView *all = h.list("lvGD01All");
    QVERIFY(EditValue(all, 1, typed, TGesture(gesture)));

    QCOMPARE(Cell(all, 1, 0), shown);
    QCOMPARE(U32At(h.stats(), payload.size() - 4), stored);
    // Nothing but the value's 4 bytes changed.
    Bytes expected = payload;
    std::memcpy(expected.data() + payload.size() - 4, &stored, 4);
    QCOMPARE(h.stats().toVector(), expected);
    QCOMPARE(Cell(all, 0, 0), QString("5"));
    // The category list's row for the same statistic is not touched until a rebuild.
    QCOMPARE(Cell(h.list("lvGD01Type5"), 0, 0), QString("7"));
    QVERIFY(h.messages.isEmpty());

    // Leaving and selecting again rebuilds the lists from the bytes. Now both lists agree, and an
    // accepted -1 reads 4294967295, because the typed text is gone and the stored value is
    // formatted afresh.
    h.leave();
    h.select(kStatsEntry);
    QCOMPARE(Cell(h.list("lvGD01Type5"), 0, 0), QString::number(stored));
    QCOMPARE(Cell(h.list("lvGD01All"), 1, 0), QString::number(stored));
}

void TestGlobalData::onlyTheValueIsEdited()
{
    THarness h(StatsPayload({{"Days Passed", 0, 5}}));
    h.select(kStatsEntry);
    QTreeView *general = h.list("lvGD01Type1");
    QTest::mouseClick(general->viewport(), Qt::LeftButton, {}, CellCentre(general, 0, 1));
    QTest::mouseClick(general->viewport(), Qt::LeftButton, {}, CellCentre(general, 0, 1));
    // An edit by click starts only after the double-click time has passed. Checking sooner would
    // find no editor even if one were about to open.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(!general->findChild<QLineEdit *>());
    // Without a selected row F2 opens nothing either.
    general->clearSelection();
    QTest::keyClick(general, Qt::Key_F2);
    QVERIFY(!general->findChild<QLineEdit *>());
    // Escape leaves the cell and the bytes alone.
    QLineEdit *editor = OpenEditor(general, 0, TGesture::F2);
    // The attempts above prove little unless an editor can open in this list at all. This one, on
    // the same row, shows that it can.
    QVERIFY(editor);
    QTest::keyClicks(editor, "99");
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(Cell(general, 0, 0), QString("5"));
    QCOMPARE(h.stats().toVector(), StatsPayload({{"Days Passed", 0, 5}}));
}

void TestGlobalData::globalVariableEdits_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<float>("stored");

    QTest::newRow("0.1") << "C"
                         << "0.1"
                         << "0.1" << 0.1f;
    QTest::newRow("exponent, blanks") << "C"
                                      << " -2.5e3 "
                                      << "-2.5e3" << -2500.0f;
    QTest::newRow("integral") << "C"
                              << "7"
                              << "7" << 7.0f;
    // The separator is a comma for input as well as for display, so 0,5 is stored as 0.5f and the
    // cell keeps the comma.
    QTest::newRow("decimal comma") << "de_DE"
                                   << "0,5"
                                   << "0,5" << 0.5f;
    QTest::newRow("letters refused") << "C"
                                     << "abc"
                                     << "2.5" << 2.5f;
    // 1e39 is a valid double but exceeds the largest float, about 3.4e38. It has to be refused,
    // not stored as infinity.
    QTest::newRow("beyond a float refused") << "C"
                                            << "1e39"
                                            << "2.5" << 2.5f;
}

void TestGlobalData::globalVariableEdits()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(float, stored);

    // Set before the harness exists, so that the listed texts and the parsing of the input use the
    // same locale. cleanup puts the C locale back.
    QLocale::setDefault(QLocale(locale));
    const Bytes payload = GlobalsPayload({2 << 2}, {{{0, 0, 1}, 1}, {{0, 0, 2}, 2.5f}});
    THarness h(StatsPayload({}), payload);
    h.select(kGlobalsEntry);
    QTreeView *list = h.list("lvGD04");
    QCOMPARE(list->columnWidth(0), 201);
    QVERIFY(EditValue(list, 1, typed));

    // The cell keeps the typed text without the blanks round it: "-2.5e3" is not turned into
    // -2500, and 0.1 does not become 0.100000001490116 until a rebuild.
    QCOMPARE(Cell(list, 1, 0), shown);
    float value = 0;
    std::memcpy(&value, h.globals().data() + payload.size() - 4, 4);
    QCOMPARE(value, stored);
    QCOMPARE(h.globals().size(), payload.size());
    // The count is one byte and the form ID three, so the first value starts at offset 4.
    // 0x3F800000 is the bit pattern of 1.0f.
    QCOMPARE(U32At(h.globals(), 4), 0x3F800000u); // the other row's 1.0
}

void TestGlobalData::cellComparison_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");

    QTest::newRow("smaller") << "-1"
                             << "0" << 0 << -1;
    QTest::newRow("larger") << "10"
                            << "9" << 0 << 1; // as numbers, not as text
    QTest::newRow("equal numbers") << "5"
                                   << "5" << 0 << 0;
    // Column 0 compares whole numbers in the signed 32-bit range. A cell that does not read as
    // one, such as this or 0.5, counts as equal to whatever it is compared with.
    QTest::newRow("above 2^31-1") << "4294967295"
                                  << "1" << 0 << 0;
    QTest::newRow("a fraction") << "0.5"
                                << "1" << 0 << 0;
    QTest::newRow("both unreadable") << "b"
                                     << "a" << 0 << 0;
    QTest::newRow("text") << "apple"
                          << "Banana" << 1 << -1;
    QTest::newRow("text, case ignored") << "ABC"
                                        << "abc" << 1 << 0;
    QTest::newRow("text, third column") << "b"
                                        << "A" << 2 << 1;
    // Outside column 0 the same two cells compare as text: "1" comes before "9", so 10 is the
    // smaller here and the larger in column 0.
    QTest::newRow("digits as text") << "10"
                                    << "9" << 1 << -1;
}

void TestGlobalData::cellComparison()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, column);
    QFETCH(int, order);
    QCOMPARE(CompareGlobalDataCells(a, b, column), order);
    // Swapping the cells must flip the sign. A sort that gets contradictory answers for the same
    // pair has no defined result.
    QCOMPARE(CompareGlobalDataCells(b, a, column), -order);
}

void TestGlobalData::headerClicksSortStably()
{
    // Two rows share the value 5 to show stability. 4294967295 equals both 3 and 5 for the
    // comparison although those two differ, so its own place depends on how the sort proceeds.
    THarness h(
        StatsPayload({{"b", 0, 5}, {"D", 0, 3}, {"a", 0, 10}, {"C", 0, 5}, {"e", 0, 0xFFFFFFFFu}}));
    h.select(kStatsEntry);
    QTreeView *list = h.list("lvGD01Type1");
    QHeaderView *header = list->header();

    ClickHeader(list, 0); // a fresh list: ascending
    // 4294967295 is equal to every value, so only the readable ones are checked for order.
    QStringList readable = Column(list, 0);
    readable.removeAll("4294967295");
    QCOMPARE(readable, QStringList({"3", "5", "5", "10"}));
    QStringList names = Column(list, 1);
    QVERIFY(names.indexOf("b") < names.indexOf("C")); // equal 5s keep payload order
    QCOMPARE(header->sortIndicatorSection(), 0);
    QVERIFY(SortArrowAscending(header));

    ClickHeader(list, 0); // the same column again: descending
    readable = Column(list, 0);
    readable.removeAll("4294967295");
    QCOMPARE(readable, QStringList({"10", "5", "5", "3"}));
    names = Column(list, 1);
    QVERIFY(names.indexOf("b") < names.indexOf("C"));
    QVERIFY(!SortArrowAscending(header));

    ClickHeader(list, 1); // another column keeps the direction
    QCOMPARE(Column(list, 1), QStringList({"e", "D", "C", "b", "a"}));
    QCOMPARE(header->sortIndicatorSection(), 1);
    QVERIFY(!SortArrowAscending(header));
    ClickHeader(list, 1);
    QCOMPARE(Column(list, 1), QStringList({"a", "b", "C", "D", "e"}));

    // A rebuild stands in payload order with the flag clear: the first click on another
    // column sorts descending.
    h.leave();
    h.select(kStatsEntry);
    QCOMPARE(Column(list, 1), QStringList({"b", "D", "a", "C", "e"}));
    ClickHeader(list, 1);
    // Had the direction or the sorted column survived the rebuild, this click would have given
    // another order. Before leaving, the list was sorted ascending by this very column.
    QCOMPARE(Column(list, 1), QStringList({"e", "D", "C", "b", "a"}));
    QVERIFY(!SortArrowAscending(header));
}

void TestGlobalData::exportWritesTheCellsAsTheyStand()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("list.csv");
    int asked = 0;
    SetCsvFileChooser([&](QWidget *) {
        ++asked;
        return file;
    });

    // 0xE9 is an 8-bit letter; it must come out as that one byte.
    THarness h(StatsPayload({{"Caf\xE9", 0, 5}, {"Odd", 6, 0xFFFFFFFFu}, {"Zed", 1, 2}}),
               GlobalsPayload({2 << 2}, {{{0x0A, 0x1B, 0x2C}, 0.1f}, {{1, 2, 3}, -3}}));
    h.select(kStatsEntry);
    h.child<QTabWidget>("pcGD01")->setCurrentIndex(7);
    QTreeView *all = h.list("lvGD01All");
    ClickHeader(all, 2);                // descending by description
    QVERIFY(EditValue(all, 0, " -1 ")); // "Zed", shown as typed
    QTest::mouseClick(h.child<QPushButton>("btnGD01All"), Qt::LeftButton);
    QCOMPARE(asked, 1);
    // Zed and Odd both hold 0xFFFFFFFF by now but are written differently, since the export takes
    // the cell texts: one was typed as -1, the other formatted from the bytes. The rows come in
    // the sorted order.
    QCOMPARE(ReadFile(file), QByteArray("-1,Quest,Zed\r\n"
                                        "4294967295,Unknown 6,Odd\r\n"
                                        "5,General,Caf\xE9\r\n"));

    h.select(kGlobalsEntry);
    QTest::mouseClick(h.child<QPushButton>("btnGD04"), Qt::LeftButton);
    QCOMPARE(asked, 2);
    // The same path is used again and nothing of the first export remains, so the file is replaced
    // and not appended to.
    QCOMPARE(ReadFile(file), QByteArray("0.100000001490116,0A 1B 2C\r\n"
                                        "-3,01 02 03\r\n"));

    // Cancelled: nothing written, nothing said.
    SetCsvFileChooser([](QWidget *) { return QString(); });
    // The earlier export has to be removed first. Otherwise the file would exist whether or not
    // the cancelled export wrote anything.
    QVERIFY(QFile::remove(file));
    QTest::mouseClick(h.child<QPushButton>("btnGD04"), Qt::LeftButton);
    QVERIFY(!QFile::exists(file));
    QVERIFY(h.messages.isEmpty());
}

void TestGlobalData::exportReportsAFileThatCannotBeCreated()
{
    QTemporaryDir dir;
    // The parent folder does not exist, so creating the file fails whatever rights the user has.
    const QString file = dir.filePath("no-such-folder/list.csv");
    SetCsvFileChooser([&](QWidget *) { return file; });
    THarness h;
    h.select(kGlobalsEntry);
    QTest::mouseClick(h.child<QPushButton>("btnGD04"), Qt::LeftButton);
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(h.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(h.messages[0].title, QString("Error"));
    // The path appears with the platform's separators, and the reason is obtained at run time for
    // the same path because its wording belongs to the system.
    QCOMPARE(h.messages[0].text, QString("Cannot create file \"%1\". %2")
                                     .arg(QDir::toNativeSeparators(file), SystemReasonCreating(file)));
}

void TestGlobalData::exportWithADecimalCommaSeparatesBySemicolons()
{
    // German numbers read 0,1: a comma between the fields would split the value in two.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Restores the locale on every way out of the function, including the early return that a
    // failed QCOMPARE or QVERIFY makes.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("list.csv");
    SetCsvFileChooser([&](QWidget *) { return file; });
    THarness h(StatsPayload({{"Zed", 1, 2}}),
               GlobalsPayload({2 << 2}, {{{0x0A, 0x1B, 0x2C}, 0.1f}, {{1, 2, 3}, -3}}));
    h.select(kGlobalsEntry);
    QTest::mouseClick(h.child<QPushButton>("btnGD04"), Qt::LeftButton);
    QCOMPARE(ReadFile(file), QByteArray("0,100000001490116;0A 1B 2C\r\n"
                                        "-3;01 02 03\r\n"));
    // This list holds no fraction, yet it gets semicolons too: the separator follows the locale,
    // not the contents of the rows.
    h.select(kStatsEntry);
    QTest::mouseClick(h.child<QPushButton>("btnGD01All"), Qt::LeftButton);
    QCOMPARE(ReadFile(file), QByteArray("2;Quest;Zed\r\n"));
    QVERIFY(h.messages.isEmpty());
}

void TestGlobalData::sortingKeepsTheSelectedRow()
{
    THarness h(StatsPayload({{"b", 0, 5}, {"D", 0, 3}, {"a", 0, 10}, {"C", 0, 7}}),
               GlobalsPayload({3 << 2}, {{{3, 0, 0}, 1}, {{1, 0, 0}, 3}, {{2, 0, 0}, 2}}));
    const struct
    {
        TNodePath entry;
        const char *list;
        int column; // the column that names the row
    } lists[] = {{kStatsEntry, "lvGD01Type1", 1}, {kGlobalsEntry, "lvGD04", 1}};
    for (const auto &l : lists) {
        h.select(l.entry);
        QTreeView *list = h.list(l.list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(list, 1, 1));
        // The row is remembered by its text, because its number changes with each sort. The texts
        // in this column must therefore be unique within the list.
        const QString chosen = Cell(list, 1, l.column);
        bool moved = false;
        // Each column is clicked twice, which covers both directions. The current index is checked
        // as well as the selection, since keyboard actions such as F2 start from the current one.
        for (int header : {0, 0, 1, 1}) {
            ClickHeader(list, header);
            const QModelIndexList selected = list->selectionModel()->selectedRows();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(Cell(list, selected.front().row(), l.column), chosen);
            QVERIFY(list->currentIndex().isValid());
            QCOMPARE(Cell(list, list->currentIndex().row(), l.column), chosen);
            moved = moved || list->currentIndex().row() != 1;
        }
        QVERIFY(moved); // the row went elsewhere, and the selection with it
    }
}

void TestGlobalData::aReplacedPayloadIsNotWrittenButReread_data()
{
    QTest::addColumn<int>("change");
    // The edit is refused here too, so the page cannot be comparing contents: it must notice that
    // the array is a different one from the one its rows were read from.
    QTest::newRow("equal bytes in a new array") << 0;
    QTest::newRow("other values, same size") << 1;
    QTest::newRow("grown") << 2;
    QTest::newRow("entry emptied") << 3;
}

void TestGlobalData::aReplacedPayloadIsNotWrittenButReread()
{
    QFETCH(int, change);
    const Bytes payload = StatsPayload({{"A", 0, 5}, {"B", 0, 6}});
    THarness h(payload);
    h.select(kStatsEntry);
    QTreeView *list = h.list("lvGD01Type1");

    // Behind the page's back, as an import or the hex editor's write-back would.
    Bytes replaced = payload;
    if (change == 1)
        replaced = StatsPayload({{"A", 0, 50}, {"B", 0, 60}});
    else if (change == 2)
        replaced = StatsPayload({{"A", 0, 5}, {"B", 0, 6}, {"C", 0, 8}});
    else if (change == 3)
        replaced.clear();
    // Assigning to the save directly leaves the page unaware. Its rows still carry offsets into
    // the old bytes, which may point at the wrong place or past the end of the new ones.
    h.f.GlobalDataTable1[0].Data = TBytes(replaced);

    // The editor still opens, as the old rows are on display, but the typed value must be dropped
    // instead of being written at an outdated offset.
    QVERIFY(EditValue(list, 1, "-1"));
    QCOMPARE(h.stats().toVector(), replaced);
    QCoreApplication::processEvents(); // the page rereads the entry
    QCOMPARE(h.stats().toVector(), replaced);
    const QStringList rows[4] = {{"5", "6"}, {"50", "60"}, {"5", "6", "8"}, {}};
    QCOMPARE(Column(list, 0), rows[change]);

    // The rows now belong to the new bytes and write into them.
    if (change != 3) {
        QVERIFY(EditValue(list, 0, "9"));
        // Offset 8 is the first statistic's value: 4 bytes of count, 2 of name length, 1 of name
        // and 1 of category. It is the same in all three replacements that have rows.
        QCOMPARE(U32At(h.stats(), 4 + 2 + 1 + 1), 9u);
    }
}

void TestGlobalData::realSaveRows()
{
    const QString path = QString::fromStdString(realsaves::LaunchEraSample());
    // The sample save need not be present on every machine, so its absence skips the test instead
    // of failing it.
    if (!QFile::exists(path))
        QSKIP(realsaves::NotFound(path.toStdString()).c_str());
    TFOSFile f;
    QCOMPARE(LoadFOSFile(f, path.toStdString()), 0);
    THarness h(std::move(f));
    h.select(kStatsEntry);
    // This count and the 896 below belong to that particular save and have to change if another
    // sample is used.
    QCOMPARE(RowCount(h.list("lvGD01All")), 87);
    int inTabs = 0;
    for (int i = 1; i <= 7; ++i)
        inTabs += RowCount(h.list(qPrintable(QString("lvGD01Type%1").arg(i))));
    // Not an equality, because statistics of a category without a tab appear in the "All" list
    // alone.
    QVERIFY(inTabs <= 87);
    h.select(kGlobalsEntry);
    QCOMPARE(RowCount(h.list("lvGD04")), 896);
    QVERIFY(h.messages.isEmpty());
}

void TestGlobalData::modelSortsStablyAndMovesTheSelection_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("cells"); // of `column`, in payload order
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QList<int>>("order"); // payload rows in display order

    // Enough equal values that a sort which is not stable would mix them.
    QStringList threeValues;
    QList<int> byValue[3];
    for (int r = 0; r < 60; ++r) {
        // The values run -10, 0, 10 and repeat, 20 rows each. byValue collects the payload rows
        // per value, so joining the three lists gives the only order a stable sort may produce.
        threeValues << QString::number(r % 3 * 10 - 10);
        byValue[r % 3].append(r);
    }
    QTest::newRow("values, ascending")
        << 0 << threeValues << true << byValue[0] + byValue[1] + byValue[2];
    QTest::newRow("values, descending")
        << 0 << threeValues << false << byValue[2] + byValue[1] + byValue[0];
    const QStringList names = {"a", "B", "A", "b", "a", "c", "B"};
    QTest::newRow("text, case ignored, ascending")
        << 1 << names << true << QList<int>({0, 2, 4, 1, 3, 6, 5});
    // Descending is no reversal: equal rows keep their order that way too.
    QTest::newRow("text, case ignored, descending")
        << 1 << names << false << QList<int>({5, 1, 3, 6, 0, 2, 4});
    // A cell that shows nothing goes after the others either way.
    const QStringList someEmpty = {"b", "", "a", "", "c", "a"};
    QTest::newRow("text with empty cells, ascending")
        << 1 << someEmpty << true << QList<int>({2, 5, 0, 4, 1, 3});
    QTest::newRow("text with empty cells, descending")
        << 1 << someEmpty << false << QList<int>({4, 0, 2, 5, 1, 3});
    const QStringList someValuesEmpty = {"5", "", "-1", "", "7", "6"};
    QTest::newRow("values with empty cells, ascending")
        << 0 << someValuesEmpty << true << QList<int>({2, 0, 5, 4, 1, 3});
    QTest::newRow("values with empty cells, descending")
        << 0 << someValuesEmpty << false << QList<int>({4, 5, 0, 2, 1, 3});
}

void TestGlobalData::modelSortsStablyAndMovesTheSelection()
{
    QFETCH(int, column);
    QFETCH(QStringList, cells);
    QFETCH(bool, ascending);
    QFETCH(QList<int>, order);

    TGlobalDataModel model({"Value", "Description"}, {});
    std::vector<TGlobalDataModel::TRow> rows;
    for (int r = 0; r < cells.size(); ++r) {
        QStringList texts = {"0", "x"};
        // The column under test gets the case's cell and the other one a constant, so a sort by
        // the wrong column would leave the rows in payload order.
        texts[column] = cells[r];
        // The offset doubles as the row's identity: payload row 3 gets 112, and (112 - 100) / 4
        // gives 3 back after the sort, even where the texts are equal.
        rows.push_back({texts, size_t(100 + 4 * r)});
    }
    model.setRows(rows);
    const int middle = int(order.size() / 2);
    const int chosen = order[middle]; // a row that moves in every case
    // A persistent index follows its row only if the model updates it while sorting. Views keep
    // selections in the same kind of index, so this stands in for a selected row.
    const QPersistentModelIndex selected = model.index(chosen, 1);

    model.sort(column, ascending);
    QList<int> shown;
    for (int r = 0; r < model.rowCount(); ++r)
        shown << int((model.valueOffset(r) - 100) / 4);
    QCOMPARE(shown, order);
    QCOMPARE(selected.row(), middle);
    QCOMPARE(selected.column(), 1);
    // Checks that the index still leads to its own value, and not merely that it moved to the
    // expected position.
    QCOMPARE(model.valueOffset(selected.row()), size_t(100 + 4 * chosen));
}

void TestGlobalData::anEditOfASortedRowWritesItsOwnValue_data()
{
    QTest::addColumn<TNodePath>("entry");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QList<int>>("headerClicks");
    QTest::addColumn<int>("payloadRow"); // the one shown first after the clicks

    // The first click on a column other than 0 sorts descending, so ascending by description takes
    // two. Column 0 is the other way round: one click ascends, two descend.
    QTest::newRow("a category, by description ascending")
        << kStatsEntry << "lvGD01Type1" << QList<int>({1, 1}) << 2; // a
    QTest::newRow("all, by description descending")
        << kStatsEntry << "lvGD01All" << QList<int>({2}) << 3; // e
    QTest::newRow("all, by value descending")
        << kStatsEntry << "lvGD01All" << QList<int>({0, 0}) << 2; // 10
    QTest::newRow("globals, by value ascending")
        << kGlobalsEntry << "lvGD04" << QList<int>({0}) << 2; // -1
    QTest::newRow("globals, by form ID descending")
        << kGlobalsEntry << "lvGD04" << QList<int>({1}) << 1; // 03 00 00
}

void TestGlobalData::anEditOfASortedRowWritesItsOwnValue()
{
    QFETCH(TNodePath, entry);
    QFETCH(QString, list);
    QFETCH(QList<int>, headerClicks);
    QFETCH(int, payloadRow);

    std::vector<TStat> stats = {{"b", 0, 5}, {"D", 0, 3}, {"a", 0, 10}, {"e", 0, 7}};
    std::vector<TVariable> vars = {{{1, 0, 0}, 1}, {{3, 0, 0}, 3}, {{2, 0, 0}, -1}};
    THarness h(StatsPayload(stats), GlobalsPayload({3 << 2}, vars));
    h.select(entry);
    if (entry == kStatsEntry)
        h.child<QTabWidget>("pcGD01")->setCurrentIndex(list == "lvGD01All" ? 7 : 0);
    QTreeView *view = h.list(qPrintable(list));
    // The header works on the list as shown, so the right tab must be current before these clicks.
    for (int column : headerClicks)
        ClickHeader(view, column);
    QVERIFY(EditValue(view, 0, "42"));

    if (entry == kStatsEntry) {
        // The model data is changed at the payload row, while the edit was made at display row 0.
        // The bytes match only if the page wrote through the row's own offset and not its
        // position.
        stats[size_t(payloadRow)].value = 42;
        QCOMPARE(h.stats().toVector(), StatsPayload(stats));
    } else {
        vars[size_t(payloadRow)].value = 42;
        QCOMPARE(h.globals().toVector(), GlobalsPayload({3 << 2}, vars));
    }
    QCOMPARE(Cell(view, 0, 0), QString("42"));
    QVERIFY(h.messages.isEmpty());
}

void TestGlobalData::aRefusedValueIsNotKept_data()
{
    QTest::addColumn<TNodePath>("entry");
    QTest::addColumn<QString>("refused");

    QTest::newRow("statistic, not a number") << kStatsEntry << "x1";
    // One below the smallest signed 32-bit number, -2147483648.
    QTest::newRow("statistic, beyond 32 bits") << kStatsEntry << "-2147483649";
    QTest::newRow("variable, not a number") << kGlobalsEntry << "1..5";
    QTest::newRow("variable, beyond a float") << kGlobalsEntry << "-1e39";
}

void TestGlobalData::aRefusedValueIsNotKept()
{
    QFETCH(TNodePath, entry);
    QFETCH(QString, refused);

    std::vector<TStat> stats = {{"A", 0, 5}, {"B", 0, 6}};
    std::vector<TVariable> vars = {{{0, 0, 1}, 1}, {{0, 0, 2}, 2.5f}};
    THarness h(StatsPayload(stats), GlobalsPayload({2 << 2}, vars));
    h.select(entry);
    const bool isStats = entry == kStatsEntry;
    QTreeView *list = h.list(isStats ? "lvGD01Type1" : "lvGD04");
    const TBytes &data = isStats ? h.stats() : h.globals();
    const Bytes before = data.toVector();
    // The address is kept along with the contents, since a write of identical bytes into a fresh
    // array would pass a comparison of contents alone.
    const uint8_t *const storage = data.data();

    QVERIFY(EditValue(list, 1, refused));
    QCOMPARE(data.toVector(), before);
    QCOMPARE(Cell(list, 1, 0), isStats ? QString("6") : QString("2.5"));
    // Committing again finds nothing kept: the bytes are not even touched.
    TGlobalDataPage *page = isStats ? static_cast<TGlobalDataPage *>(h.gd01) : h.gd04;
    // Called directly, as the host would do on a later commit. An empty result together with an
    // unchanged address means that the refused text did not linger as a pending edit.
    QVERIFY(page->commit(h.f, entry.child(gdData), TMyRec()).empty());
    QVERIFY(data.data() == storage);
    QCOMPARE(data.toVector(), before);

    // The next accepted edit writes its own row only. The closed editor goes first, or the
    // next look for an editor finds it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(EditValue(list, 0, "8"));
    // Both expectations are updated, but only the one for the entry under test is compared. Row 1
    // keeping its old value shows that the refused text was not written along with this edit.
    stats[0].value = 8;
    vars[0].value = 8;
    QCOMPARE(data.toVector(), isStats ? StatsPayload(stats) : GlobalsPayload({2 << 2}, vars));
    QCOMPARE(Cell(list, 1, 0), isStats ? QString("6") : QString("2.5"));
    QVERIFY(h.messages.isEmpty());
}

void TestGlobalData::rebuildsKeepTheColumnWidths()
{
    THarness h;
    // The first pass checks the widths as first set up. leave() at its end makes the second pass
    // rebuild the lists, which must not reset or add to them.
    for (int pass = 0; pass < 2; ++pass) {
        h.select(kStatsEntry);
        for (const char *name : {"lvGD01Type1", "lvGD01Type7", "lvGD01All"})
            QCOMPARE(h.list(name)->columnWidth(0), 100);
        QCOMPARE(h.list("lvGD01All")->columnWidth(1), 100);
        h.select(kGlobalsEntry);
        QCOMPARE(h.list("lvGD04")->columnWidth(0), 201);
        h.leave();
    }
}

// The moc output is included below because the Q_OBJECT class is defined in a source file and not
// in a header. Without it the class's meta-object code would be missing at link time.
QTEST_MAIN(TestGlobalData)
#include "tst_globaldata.moc"
