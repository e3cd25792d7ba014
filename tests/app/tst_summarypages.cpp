/*
 * Drives the main window and the file dialogs with small generated saves, then checks what the
 * summary page, the screenshot page and the preview panel show. Generated saves are written into
 * one temporary folder that the tests share, while the window is made afresh for each test. Most
 * tests open a save, move the tree's current item to switch pages, and read widgets found by
 * object name. The dialog tests wait for background previews, or run their checks from a timer
 * while a modal dialog is open. Edits made straight to the loaded model appear once a page is
 * visited again, so those tests leave the page and come back.
 */
#include "app/mainpage.h"
#include "app/opendialog.h"
#include "app/screenpage.h"
#include "app/screenshot.h"
#include "app/tfmain.h"
#include "app/uhelper.h"
#include "testwindow.h"

#include "../realsaves.h"
#include "browser/nodetext.h"
#include "browser/structuremodel.h"
#include "model/insights/summary.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cerrno>

using namespace quillmark;

namespace {

const auto P = TNodePath::of;

// Four bytes a pixel, with size_t{width} making the product size_t rather than 32-bit. The i /
// 4096 term keeps rows apart: at width 1024 a row is 4096 bytes, and 4096 * 7 is a multiple of
// 256, so without it all rows would be equal.
std::vector<uint8_t> ShotBytes(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bytes(size_t{width} * height * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + i / 4096);
    return bytes;
}

// Size and bytes are set together because a shot whose bytes don't match its dimensions is refused
// as a picture.
TFOSFile SampleWithShot(uint32_t width, uint32_t height, uint32_t forms = 20)
{
    TFOSFile f = MakeSampleSave({forms, 3, 68});
    f.Header.ShotWidth = width;
    f.Header.ShotHeight = height;
    f.Screenshot = TBytes(ShotBytes(width, height));
    return f;
}

// Stands in for a write on a full disk: nothing is written, and errno is set before -1 is
// returned, as callers of the system call expect.
int64_t FailingWrite(int, const void *, size_t)
{
    errno = ENOSPC;
    return -1;
}

// The same failure for writes at a given offset, so that neither way of writing gets through.
int64_t FailingPWrite(int, const void *, size_t, uint64_t)
{
    errno = ENOSPC;
    return -1;
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase() once at the start and
// init() and cleanup() around each test and each data row. Files in m_dir outlive a single test,
// so a name used twice is overwritten.
class TestSummaryPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bitmapTakesRedGreenBlueAndRefusesBadSizes();
    void mainPagePictureAreaFollowsTheShot_data();
    void mainPagePictureAreaFollowsTheShot();
    void summaryFontIsInstalledOrTheApplicationFont();
    void modelWithoutASaveLeavesThePagesUnchanged();
    void screenOptionsSurviveLeavingThePage();
    void screenPictureIsConvertedOncePerShot();
    void previewShowsSummaryOrRefusal();
    void previewDropsResultsForNamesNoLongerHighlighted();
    void previewFollowsTheHighlightInTheDialog();
    void openDialogShowsFileDetailsWholeAndKeepsItsSize();
    void saveDialogShowsFileDetailsWhole();
    void saveDialogRefusesAMissingFolder();
    void failedSaveSaysWhetherTheFileWasThere();
    void realSaveShowsItsSummary();

private:
    QString writeSave(const QString &name, TFOSFile f);
    QModelIndex select(const TNodePath &path);
    // Looked up in the current window on each call. The pointer is good only until cleanup()
    // deletes that window.
    TMainPage *mainPage() const { return w->findChild<TMainPage *>("tsMain"); }
    TScreenPage *screenPage() const { return w->findChild<TScreenPage *>("tsScreen"); }

    QTemporaryDir m_dir;
    QString m_sample; // a 640 x 384 shot
    QString m_wide;   // a 1024 x 576 shot
    TTestWindow *w = nullptr;
};

// Returns the full path, or an empty string when saving reports an error. The save is taken by
// value, so a caller that still needs its own, as the huge.fos case does, can pass a copy.
QString TestSummaryPages::writeSave(const QString &name, TFOSFile f)
{
    const QString path = m_dir.filePath(name);
    if (SaveFOSFile(f, QFile::encodeName(path).toStdString()) != 0)
        return {};
    return path;
}

// Making the item current is what switches the page, just as a click in the tree would. Selecting
// the item that is already current changes nothing, so tests that want a page refreshed go to
// another item first.
QModelIndex TestSummaryPages::select(const TNodePath &path)
{
    const QModelIndex idx = w->structureModel()->indexOf(path);
    w->findChild<QTreeView *>("vtStructure")->setCurrentIndex(idx);
    return idx;
}

// A failed check here makes Qt Test skip the remaining tests, which all rely on these files or on
// the folder.
void TestSummaryPages::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_sample = writeSave("sample.fos", MakeSampleSave({20, 3, 68}));
    m_wide = writeSave("wide.fos", SampleWithShot(1024, 576));
    QVERIFY(!m_sample.isEmpty() && !m_wide.isEmpty());
}

void TestSummaryPages::init()
{
    w = new TTestWindow;
    w->realSaveDialog = true; // unless a test queued an answer for it
    w->show();
}

// Runs after a failed test too, so a window left in an odd state doesn't reach the next one.
void TestSummaryPages::cleanup()
{
    delete w;
    w = nullptr;
}

void TestSummaryPages::bitmapTakesRedGreenBlueAndRefusesBadSizes()
{
    // Two pixels; the fourth byte of each must not reach the picture.
    const uint8_t bytes[] = {10, 20, 30, 0, 200, 100, 50, 77};
    // The length must cover width * height * 4, here 2 * 1 * 4 = 8.
    const std::optional<QImage> image = ScreenshotToBitmap(2, 1, bytes, 8);
    QVERIFY(image && image->size() == QSize(2, 1));
    QCOMPARE(image->pixel(0, 0), qRgb(10, 20, 30));
    QCOMPARE(image->pixel(1, 0), qRgb(200, 100, 50));

    // Rows run top to bottom.
    const std::vector<uint8_t> tall = {1, 2, 3, 4, 5, 6, 7, 8};
    // One pixel wide means 4 bytes a row, so the second row starts at byte 4 and its colour is 5,
    // 6, 7.
    const std::optional<QImage> column = ScreenshotToBitmap(1, 2, tall.data(), tall.size());
    QVERIFY(column);
    QCOMPARE(column->pixel(0, 1), qRgb(5, 6, 7));

    // Seven bytes are one short of the 8 needed.
    QVERIFY(!ScreenshotToBitmap(2, 1, bytes, 7));
    QVERIFY(!ScreenshotToBitmap(4097, 1, nullptr, 0) && !ScreenshotToBitmap(1, 5000, nullptr, 0));
    // A dimension of 0 is an empty picture, not a failure: the Main page still keeps room.
    for (const auto &[width, height] : {std::pair{0u, 0u}, {0u, 5u}, {7u, 0u}}) {
        // Two results must be told apart: no value means the shot was refused, a value holding a
        // null image means there is nothing to draw.
        const std::optional<QImage> empty = ScreenshotToBitmap(width, height, nullptr, 0);
        QVERIFY(empty && empty->isNull());
    }
}

void TestSummaryPages::mainPagePictureAreaFollowsTheShot_data()
{
    QTest::addColumn<uint>("width");
    QTest::addColumn<uint>("height");
    // QSize() is -1 x -1 and so not valid, which is how the test knows to leave the window alone.
    QTest::addColumn<QSize>("window"); // empty: the size the window starts with
    QTest::addColumn<bool>("fits");    // the picture area is the shot's height + 16
    QTest::newRow("0 x 0: an empty area 16 high") << 0u << 0u << QSize() << true;
    QTest::newRow("small shot: its height + 16") << 8u << 5u << QSize() << true;
    QTest::newRow("1024 x 576 at the starting size") << 1024u << 576u << QSize() << false;
    // A 640 x 384 shot wants 384 + 16 = 400 pixels. A window 450 high can't give that and still
    // show six lines of text, while one 800 high can.
    QTest::newRow("640 x 384 in 800 x 450") << 640u << 384u << QSize(800, 450) << false;
    QTest::newRow("640 x 384 in 1015 x 800") << 640u << 384u << QSize(1015, 800) << true;
}

void TestSummaryPages::mainPagePictureAreaFollowsTheShot()
{
    QFETCH(uint, width);
    QFETCH(uint, height);
    QFETCH(QSize, window);
    QFETCH(bool, fits);
    if (window.isValid())
        w->resize(window);
    TFOSFile f = SampleWithShot(width, height);
    // The single byte 0xE9 must arrive in the label as U+00E9. Read as UTF-8 it would be an
    // invalid sequence.
    f.Header.PlayerName.assign("Jos\xE9");
    const QString path = writeSave("main.fos", std::move(f));
    w->OpenFile(path);
    auto *pages = w->findChild<QStackedWidget *>("pcEditors");
    QCOMPARE(pages->currentWidget(), mainPage());
    TMainPage *page = mainPage();
    // The view holds the picture at its full size. Fitting it to the area happens only when it is
    // drawn, which is why it can grow back later in this test.
    QCOMPARE(page->imMain->picture().size(), QSize(int(width), int(height)));
    QCOMPARE(page->lbMain->text(), AnsiToQString(SummaryText(w->fosFile().Header)));
    QVERIFY(page->lbMain->text().contains(QString::fromUtf8("\nPlayer: Jos\u00e9\n")));
    const int area = page->imMain->height();
    if (fits)
        QCOMPARE(area, int(height) + 16);
    else
        QVERIFY2(area > 0 && area < int(height) + 16, qPrintable(QString::number(area)));
    QCOMPARE(page->lbMain->y(), area);

    // The six lines, as the label draws them, lie inside the page and inside the editor area.
    QCOMPARE(page->lbMain->text().count('\n'), 5);
    // boundingRect() answers in the label's coordinates and may reach beyond the rectangle it was
    // given, so text too tall for the label shows up here. Moving it by the label's position makes
    // it comparable with the page.
    const QRect lines = QFontMetrics(page->lbMain->font())
                            .boundingRect(page->lbMain->contentsRect(),
                                          int(page->lbMain->alignment()), page->lbMain->text())
                            .translated(page->lbMain->pos());
    QVERIFY2(lines.top() >= area && lines.bottom() < page->height(),
             qPrintable(QString("lines %1..%2 in a page %3 high")
                            .arg(lines.top())
                            .arg(lines.bottom())
                            .arg(page->height())));
    // QRect::bottom() is top + height - 1, hence the 1: the label reaches the last pixel row of
    // the page.
    QCOMPARE(page->lbMain->geometry().bottom(), page->height() - 1);
    QVERIFY(pages->rect().contains(QRect(page->mapTo(pages, lines.topLeft()), lines.size())));

    // A shot larger than its area is scaled down to fit, keeping its shape.
    const QRect drawn = page->imMain->pictureRect();
    QVERIFY(drawn.width() <= page->imMain->width() && drawn.height() <= area);
    // Empty shots are left out, as their height would be a divisor of 0. The 0.02 allows for
    // rounding to whole pixels: 1024 x 576 has a ratio of 1.778, and a scaled copy can't hit that
    // exactly.
    if (width > 0 && height > 0)
        QVERIFY(qAbs(double(drawn.width()) / drawn.height() - double(width) / height) < 0.02);

    // Room again when the window grows: the whole shot and its margin.
    w->resize(w->width(), 1000);
    // For the 576 high shot this is 592, and for the empty one still 16: extra height goes to the
    // text once the picture has what it wants.
    QCOMPARE(page->imMain->height(), int(height) + 16);
    QCOMPARE(page->lbMain->y(), int(height) + 16);
}

void TestSummaryPages::summaryFontIsInstalledOrTheApplicationFont()
{
    const QFont app = QApplication::font();
    // QFontInfo tells which family the system really uses, where QFont would only repeat the one
    // asked for.
    const QString appFamily = QFontInfo(app).family();
    // A family the system has is taken as asked; for a missing one the matcher's stand-in is
    // not taken, the fallback is.
    QCOMPARE(QFontInfo(InstalledFontOr(appFamily, QFont())).family(), appFamily);
    const QFont missing = InstalledFontOr("Quillmark No Such Family", app);
    QCOMPARE(missing, app);

    // The Main page and the preview show the summary in the same bold font: the wanted one or
    // the application's, never a stand-in of the system's choosing. It is as bold as the system
    // shows that family in bold: where no font is found at all (Qt's offscreen platform without
    // a font folder draws with a stand-in that has no bold face) bold is asked for all the same.
    TExOpenDialog dialog;
    for (const QFont &font : {mainPage()->lbMain->font(), dialog.lbPreview->font()}) {
        const QString family = QFontInfo(font).family();
        QVERIFY2(family == "Comic Sans MS" || family == appFamily, qPrintable(family));
        QVERIFY(font.bold());
        QFont boldOfFamily(family);
        boldOfFamily.setBold(true);
        QCOMPARE(QFontInfo(font).bold(), QFontInfo(boldOfFamily).bold());
    }
    QCOMPARE(QFontInfo(mainPage()->lbMain->font()).family(),
             QFontInfo(dialog.lbPreview->font()).family());
    // One font is sized in pixels and the other in points. QFont answers -1 for the unit that
    // wasn't used, so these lines also fix which unit each place uses.
    QCOMPARE(mainPage()->lbMain->font().pixelSize(), 16);
    QCOMPARE(dialog.lbPreview->font().pointSize(), 10);
}

// Takes the text, the area and the picture's cache key as a baseline, spoils the model behind the
// page, and expects the baseline to hold. The cache key changes when a picture is replaced or
// altered, so an equal key means the page kept the very same one.
void TestSummaryPages::modelWithoutASaveLeavesThePagesUnchanged()
{
    w->OpenFile(m_sample);
    TMainPage *page = mainPage();
    const QString text = page->lbMain->text();
    const int area = page->imMain->height();
    const qint64 picture = page->imMain->picture().cacheKey();
    // Besides filling the Screen page, this moves the tree off the root, so that selecting the
    // root below is a real change and the Main page is asked to refresh.
    select(P({3}));
    const qint64 screenPicture = screenPage()->imScreen->picture().cacheKey();
    QVERIFY(!screenPage()->imScreen->picture().isNull());

    TFOSFile &f = w->fosFile();
    // With the magic zeroed the model no longer counts as a save, whatever its other fields say.
    f.Magic.fill(0);
    f.Header.PlayerName.assign("Someone else");
    f.Header.ShotWidth = 0;
    f.Header.ShotHeight = 0;
    select(TNodePath::root());
    QCOMPARE(page->lbMain->text(), text);
    QCOMPARE(page->imMain->height(), area);
    QCOMPARE(page->imMain->picture().cacheKey(), picture);
    select(P({3}));
    QCOMPARE(screenPage()->imScreen->picture().cacheKey(), screenPicture);

    // The same edits with the magic back are shown: the page did look at the model.
    f.Magic = {'F', 'O', '4', '_', 'S', 'A', 'V', 'E', 'G', 'A', 'M', 'E'};
    // The bytes go too, to agree with the 0 x 0 size set above. That makes it an empty picture,
    // whose area is 0 + 16.
    f.Screenshot.clear();
    select(TNodePath::root());
    QVERIFY(page->lbMain->text().contains("Player: Someone else"));
    QCOMPARE(page->imMain->height(), 16);
}

void TestSummaryPages::screenOptionsSurviveLeavingThePage()
{
    w->OpenFile(m_sample);
    select(P({3}));
    TScreenPage *page = screenPage();
    QCOMPARE(w->findChild<QStackedWidget *>("pcEditors")->currentWidget(), page);
    // All three options start switched on, and the clicks below depend on that, since each one
    // toggles.
    QVERIFY(page->cbScreenCenter->isChecked() && page->cbScreenStrech->isChecked() &&
            page->cbScreenProportional->isChecked());

    QTest::mouseClick(page->cbScreenCenter, Qt::LeftButton);
    QVERIFY(!page->cbScreenCenter->isChecked());
    QVERIFY(!page->imScreen->center());
    QVERIFY(page->imScreen->stretch() && page->imScreen->proportional());

    // Away with a key in the tree and back.
    auto *tree = w->findChild<QTreeView *>("vtStructure");
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    // Makes sure the key really left the page; otherwise the checks after coming back would prove
    // nothing.
    QVERIFY(tree->currentIndex() != w->structureModel()->indexOf(P({3})));
    QTest::keyClick(tree, Qt::Key_Up);
    QCOMPARE(tree->currentIndex(), w->structureModel()->indexOf(P({3})));
    QVERIFY(!page->cbScreenCenter->isChecked());
    QVERIFY(page->cbScreenStrech->isChecked() && page->cbScreenProportional->isChecked());
    QVERIFY(!page->imScreen->center());

    // Each box sets only its own option.
    QTest::mouseClick(page->cbScreenStrech, Qt::LeftButton);
    // Centring was switched off earlier and must stay off while the stretch box is clicked.
    QVERIFY(!page->imScreen->stretch() && page->imScreen->proportional() &&
            !page->imScreen->center());
    QTest::mouseClick(page->cbScreenCenter, Qt::LeftButton);
    QVERIFY(page->imScreen->center() && !page->imScreen->stretch());
}

void TestSummaryPages::screenPictureIsConvertedOncePerShot()
{
    w->OpenFile(m_sample);
    select(P({3}));
    TImageView *image = screenPage()->imScreen;
    const qint64 first = image->picture().cacheKey();
    QCOMPARE(image->picture().size(), QSize(640, 384));
    select(TNodePath::root());
    select(P({3}));
    // The same cache key after a round trip means the picture was reused, not converted a second
    // time.
    QCOMPARE(image->picture().cacheKey(), first);

    // A byte changed by hand, in storage the page had seen: shown on the next visit.
    select(TNodePath::root());
    // The first three bytes are the red, green and blue of the top left pixel, edited in place
    // without going through the page.
    w->fosFile().Screenshot.edit()[0] = 0xFF;
    w->fosFile().Screenshot.edit()[1] = 0;
    w->fosFile().Screenshot.edit()[2] = 0;
    select(P({3}));
    QVERIFY(image->picture().cacheKey() != first);
    QCOMPARE(image->picture().pixel(0, 0), qRgb(0xFF, 0, 0));
    const qint64 edited = image->picture().cacheKey();
    select(TNodePath::root());
    // A second edit at the same spot, now that the page has shown the first one. A page that only
    // noticed the first change would still have 0xFF here.
    w->fosFile().Screenshot.edit()[0] = 0x10;
    select(P({3}));
    QCOMPARE(image->picture().pixel(0, 0), qRgb(0x10, 0, 0));
    QVERIFY(image->picture().cacheKey() != edited);

    // Dimensions edited so that the bytes no longer fit: no picture.
    select(TNodePath::root());
    // The bytes still hold 640 * 384 * 4 = 983040, but 320 x 384 calls for 491520.
    w->fosFile().Header.ShotWidth = 320;
    select(P({3}));
    QVERIFY(image->picture().isNull());
    select(TNodePath::root());
    // A refused shot gets no room at all, unlike an empty one, which keeps its 16 pixels. The
    // summary text is shown regardless.
    QCOMPARE(mainPage()->imMain->height(), 0);
    QVERIFY(mainPage()->lbMain->text().startsWith("Save No: "));
}

void TestSummaryPages::previewShowsSummaryOrRefusal()
{
    const QString shortFile = m_dir.filePath("short.fos");
    {
        QFile f(shortFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length is passed because the data contains zero bytes. The file ends after 18 bytes,
        // 12 of magic and 6 more, long before the header is complete.
        f.write("FO4_SAVEGAME\x10\0\0\0\x01\0", 18);
    }
    // A header whose shot width says 5000.
    const QString hugeShot = m_dir.filePath("huge.fos");
    {
        TFOSFile f = SampleWithShot(2, 2);
        const QString path = writeSave("huge.fos", f);
        QVERIFY(!path.isEmpty());
        const THeaderF &h = f.Header;
        // The sum follows the order of the fields in the file. The fixed parts come to 54 bytes,
        // and the lengths of the four texts are added, so the offset moves with the sample's
        // texts.
        const qint64 widthAt = 12 + 4 + 4 + 4 + 2 + h.PlayerName.Length() + 4 + 2 +
                               h.PlayerLocation.Length() + 2 + h.GameDate.Length() + 2 +
                               h.PlayerRaceEditorID.Length() + 2 + 4 + 4 + 8;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(widthAt));
        // Finding the 2 that was saved proves the offset before anything is overwritten. Reading
        // moves the position on by 4, hence the second seek.
        QCOMPARE(file.read(4), QByteArray("\x02\0\0\0", 4));
        QVERIFY(file.seek(widthAt));
        // Lowest byte first: 0x1388 is 5000. The file is closed at the end of this block, so the
        // change is on disk before the preview reads it.
        file.write(QByteArray("\x88\x13\0\0", 4)); // 5000
    }
    const QString refusal = "Can't read file or file isn't Fallout 4 FOS file";

    TExOpenDialog dialog;
    QCOMPARE(dialog.objectName(), QString("odOpen"));
    QVERIFY(dialog.findChild<QWidget *>("pnPreview") == dialog.pnPreview);

    dialog.previewFile(m_wide);
    QVERIFY(dialog.waitForPreview());
    // The preview is 160 high and takes its width from the shot: 160 / 576 * 1024 = 284.4, so 284.
    // The text starts 10 further right, at 294, or at 10 when there is no picture.
    QCOMPARE(dialog.imPreview->size(), QSize(284, 160));
    QCOMPARE(dialog.imPreview->picture().size(), QSize(1024, 576));
    QCOMPARE(dialog.lbPreview->x(), 294);
    TFOSFileInfo info;
    QCOMPARE(ReadFOSFileInfo(info, QFile::encodeName(m_wide).toStdString()), 0);
    QCOMPARE(dialog.lbPreview->text(), AnsiToQString(SummaryText(info)));

    for (const QString &bad : {shortFile, hugeShot}) {
        dialog.previewFile(bad);
        QVERIFY(dialog.waitForPreview());
        QCOMPARE(dialog.lbPreview->text(), refusal);
        QCOMPARE(dialog.lbPreview->x(), 10);
        QVERIFY(!dialog.imPreview->hasPicture());
    }

    // A folder or a missing name clears it, without a message.
    for (const QString &nothing : {m_dir.path(), m_dir.filePath("missing.fos")}) {
        // A good save is shown first, so that there is something to clear.
        dialog.previewFile(m_wide);
        QVERIFY(dialog.waitForPreview());
        QVERIFY(dialog.imPreview->hasPicture());
        dialog.previewFile(nothing);
        QVERIFY(dialog.waitForPreview());
        QVERIFY(!dialog.imPreview->hasPicture());
        QCOMPARE(dialog.lbPreview->text(), QString());
    }
}

// Eleven names are asked for without waiting in between. Only the last may be reported, even
// though it names no file and the earlier reads could have finished.
void TestSummaryPages::previewDropsResultsForNamesNoLongerHighlighted()
{
    TExOpenDialog dialog;
    QSignalSpy shown(&dialog, &TExOpenDialog::previewShown);
    for (int i = 0; i < 5; ++i) {
        dialog.previewFile(m_wide);
        dialog.previewFile(m_sample);
    }
    dialog.previewFile(m_dir.filePath("missing.fos"));
    QVERIFY(dialog.waitForPreview());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0][0].toString(), m_dir.filePath("missing.fos"));
    QVERIFY(!dialog.imPreview->hasPicture());

    // A dialog that goes while a read is under way takes nothing down with it.
    auto *gone = new TExOpenDialog;
    gone->previewFile(m_wide);
    delete gone;
    // Gives the event loop time to deliver anything the abandoned read still sends.
    QTest::qWait(50);
}

void TestSummaryPages::previewFollowsTheHighlightInTheDialog()
{
    // A folder with just this file, so that the list has one row and the Home key lands on it.
    QTemporaryDir dir;
    QVERIFY(QFile::copy(m_wide, dir.filePath("only.fos")));
    TExOpenDialog dialog;
    dialog.setDirectory(dir.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.pnPreview->isVisible());
    QCOMPARE(dialog.pnPreview->height(), 160);
    // The file list the dialog shows: a list or a detail view, whichever is visible.
    QAbstractItemView *list = dialog.findChild<QAbstractItemView *>("treeView");
    if (!list || !list->isVisible())
        list = dialog.findChild<QAbstractItemView *>("listView");
    QVERIFY(list && list->isVisible());
    // The dialog fills its list in the background, so the row is waited for.
    QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    QTRY_VERIFY(dialog.lbPreview->text().startsWith("Save No: "));
    QCOMPARE(dialog.imPreview->width(), 284);
    // The panel lies below the file list and spans the dialog.
    QVERIFY(dialog.pnPreview->y() >= list->mapTo(&dialog, QPoint(0, list->height())).y());
    QVERIFY(dialog.pnPreview->width() >= dialog.width() - 40);

    // Typing the name highlights the file as well, without making it the current item.
    QTest::keyClick(list, Qt::Key_Up); // nothing above: the file stays current
    // Clears the preview first, so that the summary seen at the end can only come from typing the
    // name.
    dialog.previewFile(QString());
    QVERIFY(dialog.waitForPreview());
    QVERIFY(dialog.lbPreview->text().isEmpty());
    auto *name = dialog.findChild<QLineEdit *>("fileNameEdit");
    QVERIFY(name);
    name->setFocus();
    QTest::keyClicks(name, "only.fos");
    QTRY_VERIFY(dialog.lbPreview->text().startsWith("Save No: "));
}

void TestSummaryPages::openDialogShowsFileDetailsWholeAndKeepsItsSize()
{
    // This test's own settings folder: no size is remembered before the first dialog.
    QSettings().clear();
    QTemporaryDir dir;
    QVERIFY(QFile::copy(m_wide, dir.filePath("a save with a long enough name.fos")));
    QVERIFY(QDir(dir.path()).mkdir("a folder"));
    QSize first;
    {
        TExOpenDialog dialog;
        dialog.setDirectory(dir.path());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *view = dialog.findChild<QTreeView *>("treeView");
        QVERIFY(view && view->isVisible());
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
        // Size, Type and Date each as wide as their texts need, and all of them in sight.
        const QHeaderView *header = view->header();
        QCOMPARE(header->count(), 4);
        for (int column = 1; column < 4; ++column) {
            // QTreeView makes sizeHintForColumn() protected, while its base class has it public,
            // hence the cast. Column 0, the name, isn't checked.
            const int need = static_cast<QAbstractItemView *>(view)->sizeHintForColumn(column);
            QVERIFY2(header->sectionSize(column) >= need,
                     qPrintable(QString("column %1: %2 of %3")
                                    .arg(column)
                                    .arg(header->sectionSize(column))
                                    .arg(need)));
        }
        // The right edge of the last column, measured in the viewport, must not lie beyond it, or
        // the list would need scrolling sideways.
        QVERIFY(header->sectionViewportPosition(3) + header->sectionSize(3) <=
                view->viewport()->width());
        first = dialog.size();
        // An uneven change that a default size is unlikely to match. Leaving with reject() shows
        // that the size is kept for a cancelled dialog as well.
        dialog.resize(first + QSize(37, 23));
        dialog.reject();
    }
    // The next dialog, in this run or the next, opens at the size the last one was left at.
    TExOpenDialog again;
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.size(), first + QSize(37, 23));
    QVERIFY(again.pnPreview->isVisible());
    QCOMPARE(again.pnPreview->height(), 160);
}

void TestSummaryPages::saveDialogShowsFileDetailsWhole()
{
    QTemporaryDir dir;
    const QString save = dir.filePath("a save with a long enough name.fos");
    QVERIFY(QFile::copy(m_wide, save));
    w->OpenFile(save);
    bool checked = false;
    // pmiClick() below doesn't return until its modal dialog closes, so the checks are queued
    // beforehand and run in the dialog's own event loop. A failed QVERIFY leaves only the lambda,
    // which is why checked is tested afterwards.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog && dialog->objectName() == "sdSave");
        // Closes the dialog on any way out of the lambda; without it the call below would wait for
        // ever.
        const auto close = qScopeGuard([&] { dialog->reject(); });
        auto *view = dialog->findChild<QTreeView *>("treeView");
        QVERIFY(view && view->isVisible());
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 1);
        // Lets work queued by the row's arrival, such as sizing the columns, finish before they
        // are measured.
        QApplication::processEvents();
        const QHeaderView *header = view->header();
        for (int column = 1; column < header->count(); ++column) {
            const int need = static_cast<QAbstractItemView *>(view)->sizeHintForColumn(column);
            QVERIFY2(header->sectionSize(column) >= need,
                     qPrintable(QString("column %1: %2 of %3")
                                    .arg(column)
                                    .arg(header->sectionSize(column))
                                    .arg(need)));
        }
        QVERIFY(header->sectionViewportPosition(3) + header->sectionSize(3) <=
                view->viewport()->width());
        checked = true;
    });
    // The dialog was rejected, so nothing is saved and the result is false.
    QVERIFY(!w->pmiClick(TSaveMode::Normal));
    QVERIFY(checked);
}

void TestSummaryPages::saveDialogRefusesAMissingFolder()
{
    w->OpenFile(m_sample);
    const QString missing = m_dir.filePath("no-such-folder/x.fos");
    const QString good = m_dir.filePath("saved-through-dialog.fos");
    bool checked = false;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog && dialog->objectName() == "sdSave");
        // A failed check returns from here: the dialog must not be left waiting for a user.
        const auto closeOnFailure = qScopeGuard([&] {
            if (!checked)
                dialog->reject();
        });
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        // Typing replaces the highlighted file only where the user types: in the focused box.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        name->selectAll();
        // Typed relative to the folder the dialog shows, the loaded file's.
        QTest::keyClicks(name, "no-such-folder/x.fos");
        // A relative name is resolved against the folder shown, giving the full path into the
        // missing folder.
        QCOMPARE(dialog->selectedFiles(), QStringList{missing});
        QTest::keyClick(name, Qt::Key_Return);
        // Refusing keeps the dialog open, with one warning that names the folder, so another name
        // can be typed.
        QVERIFY(dialog->isVisible());
        QCOMPARE(w->messages.size(), 1);
        QCOMPARE(w->messages[0].icon, QMessageBox::Warning);
        QVERIFY2(w->messages[0].text.contains(
                     QDir::toNativeSeparators(m_dir.filePath("no-such-folder"))),
                 qPrintable(w->messages[0].text));
        name->selectAll();
        QTest::keyClicks(name, QFileInfo(good).fileName());
        // The folder exists this time, so the dialog accepts the name and trigger() below can
        // return.
        QTest::keyClick(name, Qt::Key_Return);
        checked = true;
    });
    w->findChild<QAction *>("pmiNormal")->trigger();
    QVERIFY(checked);
    // Still the one warning: the save that worked added no message, and the refused one didn't
    // create the folder.
    QCOMPARE(w->messages.size(), 1);
    QVERIFY(!QFileInfo::exists(m_dir.filePath("no-such-folder")));
    QVERIFY(QFileInfo::exists(good));
    QCOMPARE(w->currentFileName(), good);
}

void TestSummaryPages::failedSaveSaysWhetherTheFileWasThere()
{
    w->OpenFile(m_sample);
    const QString fresh = m_dir.filePath("never-written.fos");
    const QString existing = m_dir.filePath("kept.fos");
    QVERIFY(QFile::copy(m_sample, existing));
    // Comes after the files are loaded and copied. The calls in use before are returned, to be put
    // back.
    const TWriteCalls saved = SetWriteCalls({&FailingWrite, &FailingPWrite});
    // The answers are used in order, one for each trigger, so messages[0] belongs to the new file
    // and messages[1] to the existing one.
    w->saveAnswers = {fresh, existing};
    w->findChild<QAction *>("pmiNormal")->trigger();
    w->findChild<QAction *>("pmiNormal")->trigger();
    // Put back before any check, because a failed check returns from the function and would leave
    // later tests unable to save.
    SetWriteCalls(saved);
    QCOMPARE(w->messages.size(), 2);
    for (const TMessage &m : w->messages) {
        QCOMPARE(m.title, QString("Error"));
        QVERIFY2(m.text.startsWith("Write error in step: "), qPrintable(m.text));
    }
    QVERIFY2(w->messages[0].text.endsWith("\nThe file was not created."),
             qPrintable(w->messages[0].text));
    QVERIFY(!w->messages[0].text.contains("left as it was"));
    QVERIFY(!QFileInfo::exists(fresh));
    QVERIFY2(w->messages[1].text.endsWith("\nThe file on disk was left as it was."),
             qPrintable(w->messages[1].text));
    // A failed save doesn't take on the chosen name: the window still belongs to the file it
    // loaded.
    QCOMPARE(w->currentFileName(), m_sample);
}

// Skipped where no real saves are found. Sorting by name makes the choice the same on each run
// over the same folder.
void TestSummaryPages::realSaveShowsItsSummary()
{
    const QDir real(QString::fromStdString(realsaves::Dir()));
    const QStringList saves = real.entryList({"*.fos"}, QDir::Files, QDir::Name);
    if (saves.isEmpty())
        QSKIP(realsaves::NotFound(real.filePath("*.fos").toStdString()).c_str());
    const QString path = real.filePath(saves.front());
    w->OpenFile(path);
    QVERIFY(!w->currentFileName().isEmpty());
    const THeaderF &h = w->fosFile().Header;
    QCOMPARE(mainPage()->imMain->height(), int(h.ShotHeight) + 16);
    QCOMPARE(mainPage()->lbMain->text(), AnsiToQString(SummaryText(h)));

    TExOpenDialog dialog;
    dialog.previewFile(path);
    QVERIFY(dialog.waitForPreview());
    QCOMPARE(dialog.lbPreview->text(), mainPage()->lbMain->text());
    // The preview's width rule again, for whatever size the save has: a 640 x 384 shot would give
    // 266.7, so 267. Writing 160.0 keeps the division from being done in whole numbers.
    QCOMPARE(dialog.imPreview->width(), int(std::lround(160.0 / h.ShotHeight * h.ShotWidth)));
}

QTEST_MAIN(TestSummaryPages)
#include "tst_summarypages.moc"
