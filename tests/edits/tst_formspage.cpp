#include "edits/formspage.h"
#include "edits/listviews.h"
#include "../systemreasons.h"
#include "../testdialogs.h"

#include "controls/styled/tglassbutton.h"
#include "model/save/compression.h"
#include "model/save/fossample.h"
#include "model/text/vocabulary.h"

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace quillmark;

namespace {

TBytes BytesOf(const QByteArray &text)
{
    return TBytes(reinterpret_cast<const uint8_t *>(text.constData()),
                  static_cast<size_t>(text.size()));
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Four change forms: an actor with the length-width bits 01 in its type byte, a compressed
// reference, a later form with the first one's form ID, and one with the type's top bit set.
TFOSFile FourForms()
{
    TFOSFile f = MakeSampleSave({4, 1, 68});
    struct Form
    {
        TFormID id;
        uint32_t flags;
        uint8_t type;
        const char *data;
    };
    const Form forms[] = {
        {{0x00, 0x00, 0x14}, 0x80000002u, 65, "abc"},
        {{0x00, 0x00, 0x07}, 1u, 0, nullptr},
        {{0x00, 0x00, 0x14}, 0u, 2, "later"},
        {{0xFF, 0x00, 0x01}, 0x10u, 129, ""},
    };
    for (size_t k = 0; k < 4; ++k) {
        TChangeForm &cf = f.ChangeForms[k];
        cf.FormID = forms[k].id;
        cf.ChangeFlags = forms[k].flags;
        cf.Type = forms[k].type;
        cf.Version = 68;
        cf.Length2 = 0;
        if (forms[k].data) {
            cf.Data = BytesOf(forms[k].data);
        } else {
            cf.Data = BytesOf(QByteArray(300, 'q'));
            if (!CompressData(cf.Data, 6))
                qFatal("cannot compress the fixture");
            cf.Length2 = 300;
        }
        cf.Length1 = static_cast<uint32_t>(cf.Data.size());
    }
    return f;
}

} // namespace

class TestFormsPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowsShowEveryChangeForm();
    void headerClicksSortAndKeepTheirState();
    void rowsArePaintedInAlternatingColours();
    void deleteKeyAndDoubleClickReportTheRows();
    void exportListWritesTheRowsInListOrder();
    void exportListReportsAFileItCannotCreate();
    void exportDataWritesEachFormInListOrder();
    void cancelledDialogsWriteNothing();
    void fileWithoutChangeForms();
    void releaseAndNoSaveEmptyTheList();
    void filterKeepsRowsByTypeFormIDOrPlugin();
    void filterOutlivesSortingAndNewSnapshots();
    void pluginColumnNamesTheOwnerAndSortsByIt();
    void selectionFollowsTheFormsThroughSortsAndFilters();
    void exportDataTellsHowItWent();
    void csvSeparatorIsNeverTheDecimalSeparator();

private:
    void show(TFOSFile &f) { QVERIFY(m_page->showNode(f, TNodePath::of({11}), TMyRec())); }
    QTableView *list() { return m_page->findChild<QTableView *>("lvForms"); }
    void clickHeader(int column);
    QStringList column(int c);

    TFOSFile m_file;
    TFormsPage *m_page = nullptr;
    QTemporaryDir m_dir;
};

void TestFormsPage::init()
{
    QVERIFY(m_dir.isValid());
    m_file = FourForms();
    TestDialogs().reset();
    TestRunner().reset();
    m_page = new TFormsPage;
    m_page->setServices(TestDialogs(), TestRunner());
    m_page->resize(900, 300);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    SetCsvFileChooser(nullptr);
    SetFolderChooser(nullptr);
}

void TestFormsPage::cleanup()
{
    delete m_page;
    m_page = nullptr;
    SetCsvFileChooser(nullptr);
    SetFolderChooser(nullptr);
}

void TestFormsPage::clickHeader(int c)
{
    QHeaderView *header = list()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Whether the header shows an arrow in `column` pointing up (true) or down (false); an empty
// result when the section shows none. Read off the pixels: an arrow is a triangle, whose rows
// only widen or only narrow; an upward one is narrower at its top than at its bottom.
std::optional<bool> ArrowPointsUp(QHeaderView *header, int column)
{
    const QImage image = header->grab().toImage();
    const int left = header->sectionViewportPosition(column);
    const int right = left + header->sectionSize(column) - 3; // inside the section's frame line
    const QColor face = image.pixelColor(right, 2);
    // Inside the section's frame lines.
    const int top = 2;
    const int bottom = image.height() - 2;
    const auto ink = [&](int x, int y) {
        return std::abs(image.pixelColor(x, y).lightness() - face.lightness()) > 60;
    };
    const auto columnHasInk = [&](int x) {
        for (int y = top; y < bottom; ++y)
            if (ink(x, y))
                return true;
        return false;
    };
    // The arrow sits at the section's right end: the columns with ink nearest to it, up to the
    // first blank column, so that a caption reaching close to the arrow (in a wide font) is not
    // read as part of it.
    int to = right;
    while (to > right - 20 && !columnHasInk(to - 1))
        --to;
    int from = to;
    while (from > right - 20 && columnHasInk(from - 1))
        --from;
    std::vector<int> widths;
    for (int y = top; y < bottom; ++y) {
        int width = 0;
        for (int x = from; x < to; ++x)
            width += ink(x, y);
        if (width > 0)
            widths.push_back(width);
    }
    // The end of a caption is no triangle: a letter, or a box where no font has glyphs.
    const bool widening = std::is_sorted(widths.begin(), widths.end());
    const bool narrowing = std::is_sorted(widths.rbegin(), widths.rend());
    if (widths.size() < 2 || widths.front() == widths.back() || !(widening || narrowing))
        return std::nullopt;
    return widening;
}

QStringList TestFormsPage::column(int c)
{
    QStringList texts;
    const QAbstractItemModel *model = list()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->index(r, c).data().toString();
    return texts;
}

void TestFormsPage::rowsShowEveryChangeForm()
{
    show(m_file);
    QTableView *lv = list();
    QVERIFY(lv);
    QCOMPARE(lv->model()->rowCount(), 4);
    QCOMPARE(lv->model()->columnCount(), 10);
    const QStringList captions = {"Index",     "Form ID", "Change flags (hex)", "Change flags",
                                  "Type",      "Type name", "Version",          "Length",
                                  "Uncompressed", "Plugin"};
    const int widths[] = {75, 90, 150, 110, 75, 100, 85, 75, 100};
    for (int c = 0; c < 10; ++c) {
        QCOMPARE(lv->model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
        if (c < 9)
            QCOMPARE(lv->horizontalHeader()->sectionSize(c), widths[c]);
    }
    QVERIFY(lv->horizontalHeader()->stretchLastSection());
    QStringList first;
    for (int c = 0; c < 9; ++c)
        first << lv->model()->index(0, c).data().toString();
    // The type shows as its number and its name, both without the width bits of byte 65.
    QCOMPARE(first,
             QStringList({"1", "00 00 14", "80000002", "2147483650", "1", "ACHR", "68", "3", ""}));
    QCOMPARE(column(8), QStringList({"", "300", "", ""}));
    QCOMPARE(lv->model()->index(1, 0).data().toString(), "2");
    QCOMPARE(lv->model()->index(3, 5).data(Qt::UserRole).toInt(), 4);
    QCOMPARE(lv->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(lv->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(lv->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!lv->model()->flags(lv->model()->index(0, 0)).testFlag(Qt::ItemIsEditable));
    // Shown again, the rows are the same, not added twice.
    show(m_file);
    QCOMPARE(lv->model()->rowCount(), 4);
}

void TestFormsPage::headerClicksSortAndKeepTheirState()
{
    show(m_file);
    QHeaderView *header = list()->horizontalHeader();
    QCOMPARE(m_page->sortTag(), 1);
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(ArrowPointsUp(header, 0), std::optional<bool>(true));
    QCOMPARE(ArrowPointsUp(header, 1), std::nullopt);

    struct Step
    {
        int click;
        int tag;
        QStringList indexes;
    };
    const Step steps[] = {
        {0, 0, {"4", "3", "2", "1"}},  // the same column flips
        {0, 1, {"1", "2", "3", "4"}},  // and back: file order
        // Another column keeps ascending; by the type number, neither the byte nor the name.
        {5, 11, {"2", "4", "1", "3"}},
        {5, 10, {"3", "1", "4", "2"}},
        {1, 2, {"4", "1", "3", "2"}}, // descending kept; form IDs by their first stored byte
    };
    for (const Step &s : steps) {
        clickHeader(s.click);
        QCOMPARE(m_page->sortTag(), s.tag);
        QCOMPARE(column(0), s.indexes);
        QCOMPARE(ArrowPointsUp(header, s.tag / 2), std::optional<bool>(s.tag % 2 == 1));
        QCOMPARE(ArrowPointsUp(header, (s.tag / 2 + 1) % 9), std::nullopt);
    }
    clickHeader(5);
    // Type number order, which is not the order of the names.
    QCOMPARE(column(5), QStringList({"PMIS", "ACHR", "ACHR", "REFR"}));
    QCOMPARE(column(4), QStringList({"2", "1", "1", "0"}));
    clickHeader(1);

    // A new snapshot (another file, or the same one again) is sorted the way the list is.
    TFOSFile other = FourForms();
    show(other);
    QCOMPARE(m_page->sortTag(), 2);
    QCOMPARE(column(0), QStringList({"4", "3", "1", "2"}));
}

void TestFormsPage::rowsArePaintedInAlternatingColours()
{
    show(m_file);
    QTableView *lv = list();
    lv->selectionModel()->select(lv->model()->index(2, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QImage image = lv->viewport()->grab().toImage();
    // A point in the last column, right of any text.
    const auto pixel = [&](int row) {
        const QRect cell = lv->visualRect(lv->model()->index(row, 8));
        return image.pixelColor(cell.right() - 5, cell.center().y()).rgb() & 0xFFFFFF;
    };
    QCOMPARE(pixel(0), 0xFCFCFCu);
    QCOMPARE(pixel(1), 0xEDEDEDu);
    QCOMPARE(pixel(2), lv->palette().color(QPalette::Active, QPalette::Highlight).rgb() & 0xFFFFFF);
    QCOMPARE(pixel(3), 0xEDEDEDu);
    // Below the last row the list's own background.
    const QRect last = lv->visualRect(lv->model()->index(3, 8));
    QCOMPARE(image.pixelColor(last.center().x(), last.bottom() + 10).rgb() & 0xFFFFFF, 0xF0F0F0u);
    // The text starts 4 pixels into its cell: nothing dark left of that.
    const QRect cell = lv->visualRect(lv->model()->index(0, 0));
    bool inked = false;
    for (int x = cell.left(); x < cell.left() + 4; ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            inked |= qGray(image.pixel(x, y)) < 128;
    QVERIFY(!inked);
    for (int x = cell.left() + 4; x < cell.left() + 12 && !inked; ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            inked |= qGray(image.pixel(x, y)) < 128;
    QVERIFY(inked);
}

void TestFormsPage::deleteKeyAndDoubleClickReportTheRows()
{
    show(m_file);
    clickHeader(0); // descending: positions and Indexes differ
    QTableView *lv = list();
    QSignalSpy selected(m_page, &TFormsPage::formSelected);
    QSignalSpy deleted(m_page, &TFormsPage::deleteRequested);
    QSignalSpy activated(m_page, &TFormsPage::formActivated);
    const auto rowPoint = [&](int row) {
        return lv->visualRect(lv->model()->index(row, 1)).center();
    };
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, rowPoint(1));
    QCOMPARE(selected.count(), 1);
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(3));
    QCOMPARE(selected.count(), 2);
    QTest::keyClick(lv, Qt::Key_Delete);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.front().front().value<std::vector<int32_t>>(), (std::vector<int32_t>{3, 1}));
    QTest::keyClick(lv, Qt::Key_A); // other keys ask for nothing
    QCOMPARE(deleted.count(), 1);
    // A double-click as the system delivers it: a click, then the second press.
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, rowPoint(2));
    QCOMPARE(activated.count(), 0);
    QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {}, rowPoint(2));
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.front().front().toInt(), 2);
}

void TestFormsPage::exportListWritesTheRowsInListOrder()
{
    show(m_file);
    clickHeader(1); // by form ID ascending; the two 00 00 14 rows keep the sort's tie order
    const QString path = m_dir.filePath("list.csv");
    QFile::remove(path);
    QFile stale(path);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray(1000, 'x'));
    stale.close();
    int asked = 0;
    SetCsvFileChooser([&](QWidget *) {
        ++asked;
        return path;
    });
    QSignalSpy messages(m_page, &TFormsPage::message);
    QTest::mouseClick(m_page->findChild<TGlassButton *>("Export list"), Qt::LeftButton);
    QCOMPARE(asked, 1);
    QCOMPARE(messages.count(), 0);
    QByteArray expected;
    for (const QString &index : column(0)) {
        const QByteArray lines[] = {
            "1,00 00 14,80000002,2147483650,1,ACHR,68,3,\r\n",
            "2,00 00 07,00000001,1,0,REFR,68," + QByteArray::number(m_file.ChangeForms[1].Length1) +
                ",300\r\n",
            "3,00 00 14,00000000,0,2,PMIS,68,5,\r\n",
            "4,FF 00 01,00000010,16,1,ACHR,68,0,\r\n",
        };
        expected += lines[index.toInt() - 1];
    }
    QCOMPARE(column(0), QStringList({"2", "3", "1", "4"}));
    QCOMPARE(ReadFile(path), expected);
}

void TestFormsPage::exportListReportsAFileItCannotCreate()
{
    show(m_file);
    const QString path = m_dir.filePath("missing/list.csv");
    SetCsvFileChooser([&](QWidget *) { return path; });
    QSignalSpy messages(m_page, &TFormsPage::message);
    QTest::mouseClick(m_page->findChild<TGlassButton *>("Export list"), Qt::LeftButton);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.front().at(0).value<QMessageBox::Icon>(), QMessageBox::Critical);
    QCOMPARE(messages.front().at(1).toString(), "Error");
    QCOMPARE(messages.front().at(2).toString(), "Cannot create file \"" +
                                                    QDir::toNativeSeparators(path) + "\". " +
                                                    SystemReasonCreating(path));
    QVERIFY(!QFile::exists(path));
}

void TestFormsPage::exportDataWritesEachFormInListOrder()
{
    // Two forms share 00 00 14: the one later in list order wins.
    struct Case
    {
        bool descending;
        QByteArray shared;
    };
    for (const Case &c : {Case{false, "later"}, Case{true, "abc"}}) {
        show(m_file);
        if (c.descending != (m_page->sortTag() == 0))
            clickHeader(0);
        QTemporaryDir out;
        QString title;
        SetFolderChooser([&](QWidget *, const QString &t) {
            title = t;
            return out.path(); // without a trailing separator
        });
        QTest::mouseClick(m_page->findChild<TGlassButton *>("Export data"), Qt::LeftButton);
        QCOMPARE(title, "Select output directory:");
        QCOMPARE(QDir(out.path()).entryList(QDir::Files),
                 QStringList({"000007.BIN", "000014.BIN", "FF0001.BIN"}));
        QCOMPARE(ReadFile(out.filePath("000014.BIN")), c.shared);
        QCOMPARE(ReadFile(out.filePath("000007.BIN")), QByteArray(300, 'q')); // inflated
        QCOMPARE(ReadFile(out.filePath("FF0001.BIN")), QByteArray());
    }
}

void TestFormsPage::cancelledDialogsWriteNothing()
{
    show(m_file);
    int asked = 0;
    SetCsvFileChooser([&](QWidget *) {
        ++asked;
        return QString();
    });
    SetFolderChooser([&](QWidget *, const QString &) {
        ++asked;
        return QString();
    });
    QSignalSpy messages(m_page, &TFormsPage::message);
    QTest::mouseClick(m_page->findChild<TGlassButton *>("Export list"), Qt::LeftButton);
    QTest::mouseClick(m_page->findChild<TGlassButton *>("Export data"), Qt::LeftButton);
    QCOMPARE(asked, 2);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(TestRunner().runs, 0);
}

void TestFormsPage::fileWithoutChangeForms()
{
    m_file.ChangeForms.clear();
    show(m_file);
    QCOMPARE(list()->model()->rowCount(), 0);
    clickHeader(3);
    QCOMPARE(m_page->sortTag(), 7);
    QCOMPARE(list()->model()->rowCount(), 0);
    const QString path = m_dir.filePath("empty.csv");
    SetCsvFileChooser([&](QWidget *) { return path; });
    QTest::mouseClick(m_page->findChild<TGlassButton *>("Export list"), Qt::LeftButton);
    QVERIFY(QFile::exists(path));
    QCOMPARE(ReadFile(path), QByteArray());
    QTemporaryDir out;
    SetFolderChooser([&](QWidget *, const QString &) { return out.path(); });
    QTest::mouseClick(m_page->findChild<TGlassButton *>("Export data"), Qt::LeftButton);
    QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

void TestFormsPage::releaseAndNoSaveEmptyTheList()
{
    show(m_file);
    QCOMPARE(list()->model()->rowCount(), 4);
    m_page->release();
    QCOMPARE(list()->model()->rowCount(), 0);
    // Released, "Export data" has no model to read.
    QTemporaryDir out;
    SetFolderChooser([&](QWidget *, const QString &) { return out.path(); });
    QTest::mouseClick(m_page->findChild<TGlassButton *>("Export data"), Qt::LeftButton);
    QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());

    show(m_file);
    m_page->clearRows();
    QCOMPARE(list()->model()->rowCount(), 0);
    TFOSFile none = FourForms();
    none.Magic = {};
    show(none);
    QCOMPARE(list()->model()->rowCount(), 0);
}

namespace {

// FourForms with owners the filter can find: a Form ID array entry of a regular plugin, a base
// game form, an entry of a light plugin and a form created in the save.
TFOSFile OwnedForms()
{
    TFOSFile f = FourForms();
    f.PluginInfo.Plugins = {StrToWString("Fallout4.esm"), StrToWString("DLCRobot.esm")};
    f.PluginInfo.LightPlugins = {StrToWString("a.esl"), StrToWString("Tiny.esl")};
    // 0x01000ABC and 0xFE001234 (light plugin 1), stored little-endian.
    f.FormIDArray = {{{0xBC, 0x0A, 0x00}, 0x01}, {{0x34, 0x12, 0x00}, 0xFE}};
    f.ChangeForms[0].FormID = {0x00, 0x00, 0x01};
    f.ChangeForms[1].FormID = {0x40, 0x00, 0x07};
    f.ChangeForms[2].FormID = {0x00, 0x00, 0x02};
    f.ChangeForms[3].FormID = {0x80, 0x00, 0x05};
    return f;
}

void TypeFilter(QLineEdit *edit, const QString &text)
{
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

void TestFormsPage::filterKeepsRowsByTypeFormIDOrPlugin()
{
    m_file = OwnedForms();
    show(m_file);
    auto *edit = m_page->findChild<QLineEdit *>("edFormsFilter");
    QVERIFY(edit);
    QCOMPARE(edit->placeholderText(), QString("Filter: type, form ID or plugin"));
    const struct
    {
        const char *typed;
        QStringList indexes;
    } cases[] = {
        {"dlcROBOT", {"1"}},   // a regular plugin through the Form ID array, any case
        {"tiny.esl", {"3"}},   // a light plugin
        {"fallout4", {"2"}},   // the base game's forms belong to the first plugin
        {"created in", {"4"}}, // made in the save
        {"achr", {"1", "4"}},  // the type name, whatever the width bits
        {"40 00 07", {"2"}},   // the form ID as the list shows it
        {"01000abc", {"1"}},   // the form ID the RefID stands for
        {"esm", {"1", "2"}},   {"pmis00", {}}, // never across two fields
        {"zzz", {}},           {"", {"1", "2", "3", "4"}},
    };
    for (const auto &c : cases) {
        TypeFilter(edit, QString::fromLatin1(c.typed));
        QCOMPARE(column(0), c.indexes);
    }

    // "Export list" writes the rows shown, nothing else.
    TypeFilter(edit, "esm");
    const QString path = m_dir.filePath("shown.csv");
    SetCsvFileChooser([&](QWidget *) { return path; });
    QTest::mouseClick(m_page->findChild<TGlassButton *>("Export list"), Qt::LeftButton);
    const QList<QByteArray> lines = ReadFile(path).split('\n');
    QCOMPARE(lines.size(), 3); // two lines and the empty text after the last line end
    QVERIFY(lines[0].startsWith("1,00 00 01,"));
    QVERIFY(lines[1].startsWith("2,40 00 07,"));
}

void TestFormsPage::filterOutlivesSortingAndNewSnapshots()
{
    m_file = OwnedForms();
    show(m_file);
    auto *edit = m_page->findChild<QLineEdit *>("edFormsFilter");
    TypeFilter(edit, "ACHR");
    QCOMPARE(column(0), QStringList({"1", "4"}));
    clickHeader(0); // descending
    QCOMPARE(column(0), QStringList({"4", "1"}));
    // The Delete key reports the rows shown.
    QSignalSpy deleted(m_page, &TFormsPage::deleteRequested);
    QTableView *lv = list();
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {},
                      lv->visualRect(lv->model()->index(0, 1)).center());
    QTest::keyClick(lv, Qt::Key_Delete);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.front().front().value<std::vector<int32_t>>(), std::vector<int32_t>{4});
    // The rows hidden by the filter were sorted too.
    TypeFilter(edit, "");
    QCOMPARE(column(0), QStringList({"4", "3", "2", "1"}));

    // A new snapshot of a changed model is filtered the same way.
    TypeFilter(edit, "achr");
    m_file.ChangeForms.erase(m_file.ChangeForms.begin());
    show(m_file);
    QCOMPARE(column(0), QStringList({"3"}));
    QCOMPARE(m_page->filter(), QString("achr"));
    // Another save starts unfiltered.
    m_page->release();
    QCOMPARE(edit->text(), QString());
    show(m_file);
    QCOMPARE(column(0), QStringList({"3", "2", "1"}));
}

void TestFormsPage::pluginColumnNamesTheOwnerAndSortsByIt()
{
    m_file = OwnedForms();
    // In lower case, so that its place tells a sort that ignores case from one by bytes.
    m_file.PluginInfo.Plugins[1] = StrToWString("dlcRobot.esm");
    m_page->resize(1300, 300);
    show(m_file);
    QCOMPARE(list()->model()->headerData(9, Qt::Horizontal).toString(), QString("Plugin"));
    QCOMPARE(column(9),
             QStringList({"dlcRobot.esm", "Fallout4.esm", "Tiny.esl", "Created in the save"}));

    clickHeader(9);
    QCOMPARE(m_page->sortTag(), 19);
    QCOMPARE(list()->horizontalHeader()->sortIndicatorSection(), 9);
    QCOMPARE(column(9),
             QStringList({"Created in the save", "dlcRobot.esm", "Fallout4.esm", "Tiny.esl"}));
    QCOMPARE(column(0), QStringList({"4", "1", "2", "3"}));
    clickHeader(9);
    QCOMPARE(m_page->sortTag(), 18);
    QCOMPARE(column(0), QStringList({"3", "2", "1", "4"}));

    // The window's own export keeps its nine fields.
    const QString path = m_dir.filePath("nine.csv");
    SetCsvFileChooser([&](QWidget *) { return path; });
    QTest::mouseClick(m_page->findChild<TGlassButton *>("Export list"), Qt::LeftButton);
    const QList<QByteArray> lines = ReadFile(path).split('\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QByteArray("3,00 00 02,00000000,0,2,PMIS,68,5,\r")); // Tiny.esl
}

void TestFormsPage::selectionFollowsTheFormsThroughSortsAndFilters()
{
    m_file = OwnedForms();
    show(m_file);
    QTableView *lv = list();
    auto *edit = m_page->findChild<QLineEdit *>("edFormsFilter");
    QSignalSpy deleted(m_page, &TFormsPage::deleteRequested);
    const auto rowOf = [&](int32_t index) {
        return int(column(0).indexOf(QString::number(index)));
    };
    const auto click = [&](int32_t index, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, modifiers,
                          lv->visualRect(lv->model()->index(rowOf(index), 1)).center());
    };
    const auto deleteAsks = [&] {
        lv->setFocus();
        QTest::keyClick(lv, Qt::Key_Delete);
        std::vector<int32_t> asked = deleted.takeLast().front().value<std::vector<int32_t>>();
        std::sort(asked.begin(), asked.end());
        return asked;
    };
    const auto currentForm = [&] { return lv->currentIndex().data(Qt::UserRole).toInt(); };

    // Selected in file order, then the list is reordered under the selection.
    click(2, {});
    click(4, Qt::ControlModifier);
    const struct
    {
        int header;
        QStringList order;
    } sorts[] = {{0, {"4", "3", "2", "1"}}, {5, {"3", "1", "4", "2"}}, {1, {"4", "2", "3", "1"}}};
    for (const auto &s : sorts) {
        clickHeader(s.header);
        QCOMPARE(column(0), s.order);
        QCOMPARE(deleteAsks(), (std::vector<int32_t>{2, 4}));
        QCOMPARE(currentForm(), 4);
    }
    // A filter keeps the selected forms it shows and drops the others for good.
    TypeFilter(edit, "achr");
    QCOMPARE(column(0).size(), 2);
    QCOMPARE(deleteAsks(), std::vector<int32_t>{4});
    QCOMPARE(currentForm(), 4);
    TypeFilter(edit, "");
    QCOMPARE(column(0).size(), 4);
    QCOMPARE(deleteAsks(), std::vector<int32_t>{4});
    // Every row selected stays one selection through a sort.
    lv->setFocus();
    QTest::keyClick(lv, Qt::Key_A, Qt::ControlModifier);
    clickHeader(7);
    QCOMPARE(deleteAsks(), (std::vector<int32_t>{1, 2, 3, 4}));
    // A new snapshot may number the forms otherwise: nothing of the old selection is kept.
    TypeFilter(edit, "0");
    show(m_file);
    QVERIFY(lv->selectionModel()->selection().isEmpty());
}

void TestFormsPage::exportDataTellsHowItWent()
{
    show(m_file);
    QSignalSpy messages(m_page, &TFormsPage::message);
    QTemporaryDir out;
    QString folder = out.path();
    SetFolderChooser([&](QWidget *, const QString &) { return folder; });
    const auto exportData = [&] {
        QTest::mouseClick(m_page->findChild<TGlassButton *>("Export data"), Qt::LeftButton);
        return messages.isEmpty() ? QVariantList() : messages.takeFirst();
    };
    const QString shown = QDir::toNativeSeparators(out.path()) + QDir::separator();

    QVariantList said = exportData();
    QCOMPARE(said.value(0).value<QMessageBox::Icon>(), QMessageBox::Information);
    QCOMPARE(said.value(1).toString(), "Information");
    // Four forms, two of them 00 00 14: four files written, the later one's bytes kept.
    QCOMPARE(said.value(2).toString(), "4 files written to " + shown + ".");

    // A folder where one file should go: the others are still written, the first failure told.
    QVERIFY(QDir(out.path()).removeRecursively() && QDir().mkpath(out.filePath("000014.BIN")));
    said = exportData();
    QCOMPARE(said.value(0).value<QMessageBox::Icon>(), QMessageBox::Warning);
    QCOMPARE(said.value(1).toString(), "Warning");
    QCOMPARE(said.value(2).toString(),
             "2 of 4 files written to " + shown + ", 2 failed.\nThe first failure:\n" +
                 "Can't create selected file:\n" + shown + "000014.BIN\n" +
                 SystemReasonCreating(out.filePath("000014.BIN")));
    QCOMPARE(ReadFile(out.filePath("FF0001.BIN")), QByteArray());

    // Break half-way: the files before it stay, and the message says where it stopped.
    QTemporaryDir broken;
    folder = broken.path();
    QList<int> reports;
    TestRunner().progress = [&](int position, bool &stop) {
        reports << position;
        stop = position >= 50;
    };
    said = exportData();
    QCOMPARE(reports, QList<int>({0, 25, 50}));
    QCOMPARE(QDir(broken.path()).entryList(QDir::Files).size(), 2);
    QCOMPARE(said.value(0).value<QMessageBox::Icon>(), QMessageBox::Information);
    QCOMPARE(said.value(2).toString(), QString("Export broken off after 2 of 4 files."));
}

void TestFormsPage::csvSeparatorIsNeverTheDecimalSeparator()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::string separator = ListSeparator();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::string english = ListSeparator();
    QLocale::setDefault(before);
    QCOMPARE(separator, std::string(";"));
    QCOMPARE(english, std::string(","));
}

QTEST_MAIN(TestFormsPage)
#include "tst_formspage.moc"
