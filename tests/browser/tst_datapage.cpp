/*
 * Drives the Data page's Import, Export, Fill zeros and Ctrl+G through button clicks and key
 * presses, then checks what they did to the save, the editor and the file on disk. A test builds a
 * THarness over a sample save, selects a data node, puts a stub in place of the file dialog and
 * clicks. It then compares the stored record with its lengths, the bytes shown and the messages
 * collected. The file choosers, the settings and the queued dialog answers live outside the
 * harness, so they carry over from test to test unless they are reset.
 */
#include "browser/datapage.h"
#include "browser/editorhost.h"
#include "browser/structuremodel.h"
#include "controls/thexeditor.h"
#include "model/save/compression.h"
#include "model/save/fossample.h"
#include "model/text/vocabulary.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "../pagehost.h"
#include "../testbytes.h"

#include <chrono>
#include <memory>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quillmark;

// Makes TNodePath usable as a test data column and in QFETCH. The macro has to stand at global
// scope, so it comes before the unnamed namespace opens.
Q_DECLARE_METATYPE(quillmark::TNodePath)

namespace {

const auto P = TNodePath::of;

// Bytes that the import test expects to be stored as they are: 1000 of them leave a form with
// Length2 at 0.
std::vector<uint8_t> Noise(size_t n)
{
    return testbytes::Noise(n, 424242);
}

// Repeats 0 to 10, so Pattern(13) ends in 10, 0, 1. The short period deflates well, which the
// cases that expect a compressed form rely on.
std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i % 11);
    return v;
}



// The bytes a change form stands for: inflated when stored compressed.
std::vector<uint8_t> Inflated(const TChangeForm &cf)
{
    // Works on a copy because DecompressData replaces the buffer it is given; the form under test
    // must stay compressed.
    TBytes data = cf.Data;
    if (cf.isCompressed() && !DecompressData(data, cf.Length2))
        qFatal("change form does not inflate");
    return data.toVector();
}

// A file that cannot be opened reads the same as an empty one. The callers compare with non-empty
// bytes, so a missing export still fails the test.
std::vector<uint8_t> ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    return {all.begin(), all.end()};
}

// The file is closed when the function returns, so its bytes are on disk before the page opens the
// path. The QTemporaryDir must outlive the use of the returned path.
QString WriteFile(const QTemporaryDir &dir, const char *name, const std::vector<uint8_t> &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write fixture");
    file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
    return path;
}

constexpr int kCompressedForm = 0;
constexpr int kPlainForm = 1;
constexpr int kEmptyForm = 2;
// Form positions count from 0 while proposed export names count from 1, so this form exports as
// 15_ACHR.BIN.
constexpr int kAchrForm = 14;
constexpr size_t kCompressedLength = 600;

// A sample save in a tree and an editor area with the Data page, as the window has them. Form
// 0 is stored compressed (600 bytes inflated), form 1 plain, form 2 empty, form 14 an ACHR.
struct THarness : testhost::TPageHost
{
    // Set by the factory given to build(), so it is null until the constructor has got that far.
    TDataPage *page = nullptr;

    THarness()
    {
        // The forms are patched before build(), so the tree and the page start from these lengths
        // and not from those of the sample.
        f = MakeSampleSave({20, 3, 68});
        TChangeForm &compressed = f.ChangeForms[kCompressedForm];
        compressed.Data = TBytes(testbytes::ZlibLevel9(Pattern(kCompressedLength)));
        // Length1 is the stored size and Length2 the unpacked one. A form stored plain has Length2
        // at 0, as the next two forms do.
        compressed.Length1 = uint32_t(compressed.Data.size());
        compressed.Length2 = uint32_t(kCompressedLength);
        TChangeForm &plain = f.ChangeForms[kPlainForm];
        plain.Data = TBytes(Noise(300));
        plain.Length1 = 300;
        plain.Length2 = 0;
        TChangeForm &empty = f.ChangeForms[kEmptyForm];
        empty.Data = TBytes();
        empty.Length1 = 0;
        empty.Length2 = 0;
        TChangeForm &achr = f.ChangeForms[kAchrForm];
        // Replaces the low six bits, which choose the type name, and keeps the top two: 0xC5
        // becomes 0xC1.
        achr.Type = uint8_t((achr.Type & 0xC0) | 1);

        // Only the Data page exists here; for every other page id the factory returns null.
        // Selecting a node of another kind therefore hides the Data page, which the Ctrl+G test
        // uses.
        build([this](TEditorPage id) -> TNodePage * {
            return id == epData ? page = new TDataPage : nullptr;
        }, 762, 400);
    }

    // Stops the whole run if the page did not take the node, since a later click would then act on
    // some other node and the test could pass or fail for the wrong reason.
    void select(const TNodePath &path)
    {
        host->selectNode(tree.indexOf(path));
        if (host->currentWidget() != page || host->editedNode() != path)
            qFatal("the Data page does not edit the node");
    }
    // Looks the button up by its object name, which need not be the text it shows. A wrong name
    // ends the run instead of skipping the click.
    void click(const char *caption)
    {
        auto *button = page->findChild<QPushButton *>(caption);
        if (!button)
            qFatal("no button %s", caption);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Reads what the editor holds, not what the save holds, so that a test can tell an edit not
    // yet committed from stored data.
    std::vector<uint8_t> editorBytes() const
    {
        TBytesEditor &editor = page->bytes();
        std::vector<uint8_t> bytes(editor.DataSize());
        editor.GetData(bytes.data(), bytes.size());
        return bytes;
    }
    QString treeText(const TNodePath &path) const
    {
        return tree.data(tree.indexOf(path)).toString();
    }
};

TNodePath FormData(int form)
{
    return P({secChangeForms, form, cfData});
}

} // namespace

// Qt Test runs init() and cleanup() around each test function, and again for each row of a _data
// function.
class TestDataPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void exportProposesPositionAndTypeName();
    void binDialogsStartWhereTheLastFileWasChosen();
    void proposedNames_data();
    void proposedNames();
    void importIntoChangeForm_data();
    void importIntoChangeForm();
    void importIntoGlobalDataSetsItsLength();
    void fillZeros_data();
    void fillZeros();
    void exportThenImportKeepsTheInflatedBytes();
    void exportTakesUncommittedEdits();
    void noBytesNoDialog();
    void importFailuresLeaveNodeAndEditor();
    void exportFailuresAreReported();
    void cancelledDialogsChangeNothing();
    void goToOffsetFromAnyControlOfThePage();
};

void TestDataPage::init()
{
    SetBinOpenChooser(nullptr);
    SetBinSaveChooser(nullptr);
}

// Tests install lambdas that capture their locals by reference. A failed QCOMPARE returns early
// and those locals are gone, so the choosers are cleared here, where Qt Test comes after a failure
// too.
void TestDataPage::cleanup()
{
    SetBinOpenChooser(nullptr);
    SetBinSaveChooser(nullptr);
}

// Export proposes its name in the folder the binary file dialogs start in: the folder of the
// last binary file chosen, never the program's own folder.
void TestDataPage::exportProposesPositionAndTypeName()
{
    THarness h;
    QTemporaryDir dir;
    QStringList proposed;
    const QString target = dir.filePath("chosen.bin");
    SetBinSaveChooser([&](QWidget *, const QString &name) {
        proposed << name;
        return target;
    });
    h.select(P({secGlobalData1, 0, gdData}));
    h.click("Export");
    // The stub chooser only returns a path, so the folder is remembered by hand here. The second
    // proposal must then start in it.
    RememberBinFileFolder(target);
    h.select(FormData(kAchrForm));
    h.click("Export");
    QCOMPARE(proposed.size(), 2);
    // Only the file name is compared in full: the starting folder of the first proposal depends on
    // the machine and its settings.
    QCOMPARE(QFileInfo(proposed[0]).fileName(), QString("1_Misc Stats.BIN"));
    QVERIFY(QFileInfo(proposed[0]).absolutePath() !=
            QFileInfo(QCoreApplication::applicationDirPath()).absoluteFilePath());
    QCOMPARE(proposed[1], QDir(dir.path()).filePath("15_ACHR.BIN"));
    QVERIFY(h.messages.isEmpty());
}

void TestDataPage::binDialogsStartWhereTheLastFileWasChosen()
{
    // This test's own settings folder, set by the test runner: nothing is remembered yet.
    QSettings().clear();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The expected fallback: the documents folder if it exists, otherwise the home folder.
    const QString first = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    QCOMPARE(BinFileFolder(), first);

    THarness h;
    // Both hooks lead to the real dialogs here, since the folder they start in and remember is
    // what is tested.
    SetBinOpenChooser([](QWidget *owner) { return ChooseBinFileToOpen(owner); });
    SetBinSaveChooser(
        [](QWidget *owner, const QString &proposed) { return ChooseBinFileToSave(owner, proposed); });
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("exports"));
    const QString exports = QDir(dir.path()).filePath("exports");
    h.select(P({secGlobalData2, 0, gdData}));
    // Each real dialog as it comes up: where it starts, and the file typed into it.
    QStringList started;
    // Must be called before the click. The click blocks inside the modal dialog, and the zero
    // timer fires in that dialog's own event loop. The typed path is captured by value because the
    // lambda runs after this call has returned.
    const auto answer = [&](const QString &typed) {
        QTimer::singleShot(0, [&started, typed] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            started << dialog->objectName() + " " + dialog->directory().absolutePath();
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            // This line edit belongs to Qt's own file dialog. If it is not found the dialog is
            // rejected, as otherwise the click would never return.
            if (!name) {
                dialog->reject();
                return;
            }
            name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
    };
    answer(QDir(exports).filePath("first.bin"));
    h.click("Export");
    // The Import below opens this same file, so it has to exist by now.
    QVERIFY(QFileInfo::exists(QDir(exports).filePath("first.bin")));
    QCOMPARE(BinFileFolder(), exports);
    answer(QDir(exports).filePath("first.bin"));
    h.click("Import");
    // Save starts in the fallback folder, and open starts where save ended: the two dialogs share
    // one remembered folder.
    QCOMPARE(started, QStringList({"sdBinSave " + first, "odBinOpen " + exports}));
    QVERIFY(h.messages.isEmpty());

    // A remembered folder that is gone counts as none.
    QVERIFY(QDir(exports).removeRecursively());
    QCOMPARE(BinFileFolder(), first);
}

void TestDataPage::proposedNames_data()
{
    QTest::addColumn<TNodePath>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("global data 1, first") << P({secGlobalData1, 0, gdData}) << "1_Misc Stats.BIN";
    QTest::newRow("global data 1, fourth")
        << P({secGlobalData1, 3, gdData}) << "4_Global Variables.BIN";
    // The number before the underscore is the position in the table plus one, so position 1 gives
    // 2_ whatever the type's own number is.
    QTest::newRow("global data 3, second")
        << P({secGlobalData3, 1, gdData})
        << QString("2_%1.BIN").arg(QString::fromStdString(GlobalDataTypeName(1001)));
    QTest::newRow("change form, four characters") << FormData(kAchrForm) << "15_ACHR.BIN";
    // The colon of the type's name becomes an underscore, as PortableFileName does for characters
    // that some systems refuse in file names.
    QTest::newRow("a type without a name: no colon")
        << P({secGlobalData2, 0, gdData}) << "1_Type_ 100.BIN";
    // A path that is not a data node has no export name, and the result is empty.
    QTest::newRow("not a data node") << P({secChangeForms, 0, cfLength1}) << "";
}

void TestDataPage::proposedNames()
{
    QFETCH(TNodePath, path);
    QFETCH(QString, name);
    THarness h;
    // Called on the class with the save and a path: the name depends on neither the selected node
    // nor the editor.
    QCOMPARE(TDataPage::ProposedExportName(h.f, path), name);
}

// The last column says how the form must be stored afterwards, which follows from the new bytes
// and not from how the form was stored before.
void TestDataPage::importIntoChangeForm_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<std::vector<uint8_t>>("bytes");
    QTest::addColumn<bool>("compressed");
    QTest::newRow("1000 zeros into a plain form")
        << kPlainForm << std::vector<uint8_t>(1000) << true;
    // The form starts with Length2 at 600; the import has to bring it back to 0, or the plain
    // bytes would be taken for compressed ones.
    QTest::newRow("noise into a compressed form") << kCompressedForm << Noise(1000) << false;
    QTest::newRow("empty file") << kCompressedForm << std::vector<uint8_t>{} << false;
    QTest::newRow("into an empty form") << kEmptyForm << Pattern(400) << true;
}

void TestDataPage::importIntoChangeForm()
{
    QFETCH(int, form);
    QFETCH(std::vector<uint8_t>, bytes);
    QFETCH(bool, compressed);
    THarness h;
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "in.bin", bytes);
    SetBinOpenChooser([path](QWidget *) { return path; });
    h.select(FormData(form));
    h.click("Import");
    QVERIFY(h.messages.isEmpty());
    const TChangeForm &cf = h.f.ChangeForms[size_t(form)];
    if (compressed) {
        QCOMPARE(cf.Length2, uint32_t(bytes.size()));
        // Compared byte for byte with level 9 output, so data that inflates correctly but was
        // packed at another level fails too.
        QCOMPARE(cf.Data.toVector(), testbytes::ZlibLevel9(bytes));
        QCOMPARE(cf.Length1, uint32_t(testbytes::ZlibLevel9(bytes).size()));
    } else {
        QCOMPARE(cf.Length2, 0u);
        QCOMPARE(cf.Length1, uint32_t(bytes.size()));
        QCOMPARE(cf.Data.toVector(), bytes);
    }
    // The editor shows what was read, the tree the new lengths, without leaving the node.
    QCOMPARE(h.editorBytes(), bytes);
    QVERIFY2(h.treeText(P({secChangeForms, form, cfLength1})).endsWith(QString::number(cf.Length1)),
             qPrintable(h.treeText(P({secChangeForms, form, cfLength1}))));
    QCOMPARE(h.host->editedNode(), std::optional<TNodePath>(FormData(form)));
}

void TestDataPage::importIntoGlobalDataSetsItsLength()
{
    THarness h;
    QTemporaryDir dir;
    // A thousand zeros would shrink a lot, so finding them stored in full shows that no
    // compression took place.
    const std::vector<uint8_t> bytes(1000);
    const QString path = WriteFile(dir, "in.bin", bytes);
    SetBinOpenChooser([path](QWidget *) { return path; });
    // Kept to show that the import writes entry 2 and leaves the one after it alone.
    const std::vector<uint8_t> neighbour = h.f.GlobalDataTable3[3].Data.toVector();
    h.select(P({secGlobalData3, 2, gdData}));
    h.click("Import");
    QVERIFY(h.messages.isEmpty());
    // Global data is never compressed.
    QCOMPARE(h.f.GlobalDataTable3[2].Data.toVector(), bytes);
    QCOMPARE(h.f.GlobalDataTable3[2].Length, 1000u);
    QCOMPARE(h.f.GlobalDataTable3[3].Data.toVector(), neighbour);
}

void TestDataPage::fillZeros_data()
{
    QTest::addColumn<TNodePath>("path");
    QTest::addColumn<int>("zeros");
    QTest::newRow("compressed form: its unpacked length")
        << FormData(kCompressedForm) << int(kCompressedLength);
    // The form was plain, but 300 zeros compress, so it ends up compressed with Length2 at 300.
    QTest::newRow("plain form: its size") << FormData(kPlainForm) << 300;
}

void TestDataPage::fillZeros()
{
    QFETCH(TNodePath, path);
    QFETCH(int, zeros);
    THarness h;
    h.select(path);
    h.click("Fill zeros");
    QVERIFY(h.messages.isEmpty());
    // The path names the data field; its parent is the change form, whose position is the index
    // into ChangeForms.
    const TChangeForm &cf = h.f.ChangeForms[size_t(path.parent().position())];
    const std::vector<uint8_t> expected(static_cast<size_t>(zeros));
    QCOMPARE(cf.Length2, uint32_t(zeros));
    QCOMPARE(cf.Data.toVector(), testbytes::ZlibLevel9(expected));
    QCOMPARE(cf.Length1, uint32_t(testbytes::ZlibLevel9(expected).size()));
    QCOMPARE(Inflated(cf), expected);
    QCOMPARE(h.editorBytes(), expected);
}

void TestDataPage::exportThenImportKeepsTheInflatedBytes()
{
    THarness h;
    QTemporaryDir dir;
    const QString path = dir.filePath("form.bin");
    SetBinSaveChooser([path](QWidget *, const QString &) { return path; });
    SetBinOpenChooser([path](QWidget *) { return path; });
    // Taken before any click, because Fill zeros overwrites the form.
    const std::vector<uint8_t> original = Inflated(h.f.ChangeForms[kCompressedForm]);
    h.select(FormData(kCompressedForm));
    h.click("Export");
    QCOMPARE(ReadAll(path), original);
    // Without this step an Import that did nothing would pass, as the form would still hold the
    // exported bytes.
    h.click("Fill zeros");
    QCOMPARE(Inflated(h.f.ChangeForms[kCompressedForm]), std::vector<uint8_t>(original.size()));
    h.click("Import");
    QVERIFY(h.messages.isEmpty());
    const TChangeForm &cf = h.f.ChangeForms[kCompressedForm];
    QVERIFY(cf.isCompressed());
    QCOMPARE(cf.Length2, uint32_t(original.size()));
    QCOMPARE(Inflated(cf), original);
}

void TestDataPage::exportTakesUncommittedEdits()
{
    THarness h;
    QTemporaryDir dir;
    const QString path = dir.filePath("edited.bin");
    SetBinSaveChooser([path](QWidget *, const QString &) { return path; });
    h.select(FormData(kPlainForm));
    const std::vector<uint8_t> stored = h.f.ChangeForms[kPlainForm].Data.toVector();
    const std::vector<uint8_t> edited = Pattern(50);
    // Changes the editor only. The file must get these 50 bytes while the save keeps its 300.
    h.page->bytes().SetData(edited.data(), edited.size());
    h.click("Export");
    QCOMPARE(ReadAll(path), edited);
    QCOMPARE(h.f.ChangeForms[kPlainForm].Data.toVector(), stored);
}

void TestDataPage::noBytesNoDialog()
{
    THarness h;
    int asked = 0;
    SetBinSaveChooser([&asked](QWidget *, const QString &) {
        ++asked;
        return QString();
    });
    for (const TNodePath &path : {FormData(kEmptyForm), P({secGlobalData2, 4, gdData})}) {
        h.select(path);
        // Checks the precondition as well: the sample's fifth entry in this table has to be empty
        // for the case to mean anything.
        QVERIFY(h.editorBytes().empty());
        h.click("Export");
        // Nothing to zero either: the node stays as it is.
        h.click("Fill zeros");
        QVERIFY(h.editorBytes().empty());
    }
    QCOMPARE(asked, 0);
    QVERIFY(h.f.ChangeForms[kEmptyForm].Data.empty());
    QCOMPARE(h.f.ChangeForms[kEmptyForm].Length1, 0u);
    QVERIFY(h.f.GlobalDataTable2[4].Data.empty());
    QVERIFY(h.messages.isEmpty());
}

void TestDataPage::importFailuresLeaveNodeAndEditor()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.bin");
    const QString huge = dir.filePath("huge.bin");
    bool haveHuge = false;
    {
        QFile file(huge);
        // Growing the file by resize writes no data, so it takes little room where sparse files
        // are supported. A file of exactly kMaxBinFileSize must already be refused.
        haveHuge = file.open(QIODevice::WriteOnly) && file.resize(kMaxBinFileSize);
    }
    struct Case
    {
        QString path;
        QString text;
    };
    // The directory exists but cannot be opened as a file, so a check for existence alone would
    // not catch it.
    std::vector<Case> cases = {{missing, "Can't open selected file:\n" + missing + "\n"},
                               {dir.path(), "Can't open selected file:\n" + dir.path() + "\n"}};
    if (haveHuge)
        cases.push_back({huge, "File is to large!"});
    else
        qWarning("a 2 GiB sparse file cannot be made here; its case is left out");
    const QString fifo = dir.filePath("fifo.bin");
#ifndef _WIN32
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    cases.push_back({fifo, "Can't open selected file:\n" + fifo + "\n"});
#endif
    // A new harness for each case, so the message list starts empty and the form is unchanged.
    for (const Case &c : cases) {
        THarness h;
        SetBinOpenChooser([&c](QWidget *) { return c.path; });
        h.select(FormData(kCompressedForm));
        const TChangeForm before = h.f.ChangeForms[kCompressedForm];
        const std::vector<uint8_t> shown = h.editorBytes();
        // A reader that waited on the FIFO gets bytes from this writer instead of hanging, and
        // the import would then go through.
        std::thread writer;
#ifndef _WIN32
        if (c.path == fifo)
            writer = std::thread([&fifo] {
                for (int tries = 0; tries < 100; ++tries) {
                    // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of
                    // waiting. The loop tries 100 times, 10 ms apart, and gives up after about a
                    // second, so the thread ends even if the import never opens the FIFO.
                    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        (void)!::write(fd, "bytes", 5);
                        ::close(fd);
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
#endif
        h.click("Import");
        // Joined before the first QCOMPARE: a failing one returns from the function, and
        // destroying a thread that is still joinable ends the program. In the other cases no
        // thread was started and nothing is joined.
        if (writer.joinable())
            writer.join();
        QCOMPARE(h.messages.size(), 1);
        QCOMPARE(h.messages[0].icon, QMessageBox::Critical);
        QCOMPARE(h.messages[0].title, QString("Error"));
        QVERIFY2(h.messages[0].text.startsWith(c.text), qPrintable(h.messages[0].text));
        // Messages about opening carry the system's reason after the path, so they must be longer
        // than the expected start. The size message has no such reason.
        if (c.path != huge)
            QVERIFY2(h.messages[0].text.size() > c.text.size(), "the system's reason is missing");
        const TChangeForm &after = h.f.ChangeForms[kCompressedForm];
        QCOMPARE(after.Data.toVector(), before.Data.toVector());
        QCOMPARE(after.Length1, before.Length1);
        QCOMPARE(after.Length2, before.Length2);
        QCOMPARE(h.editorBytes(), shown);
    }
}

void TestDataPage::exportFailuresAreReported()
{
    THarness h;
    QTemporaryDir dir;
    // The parent folder does not exist, so creating the file fails, and the export must not make
    // the folder to get round that.
    const QString target = dir.filePath("no such folder/out.bin");
    SetBinSaveChooser([target](QWidget *, const QString &) { return target; });
    h.select(FormData(kPlainForm));
    h.click("Export");
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(h.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(h.messages[0].title, QString("Error"));
    const QString start = "Can't create selected file:\n" + target + "\n";
    QVERIFY2(h.messages[0].text.startsWith(start), qPrintable(h.messages[0].text));
    QVERIFY(h.messages[0].text.size() > start.size());
    QVERIFY(!QFile::exists(target));

    // On Linux this device opens normally and then fails every write as if the disk were full,
    // which reaches the write error rather than the create error. Where it does not exist the case
    // is left out.
    if (QFile::exists("/dev/full")) {
        SetBinSaveChooser([](QWidget *, const QString &) { return QString("/dev/full"); });
        h.click("Export");
        QCOMPARE(h.messages.size(), 2);
        QVERIFY2(h.messages[1].text.startsWith("Can't write to selected file:\n/dev/full\n"),
                 qPrintable(h.messages[1].text));
    }
}

void TestDataPage::cancelledDialogsChangeNothing()
{
    THarness h;
    // An empty path is how a chooser reports that the user cancelled.
    SetBinOpenChooser([](QWidget *) { return QString(); });
    SetBinSaveChooser([](QWidget *, const QString &) { return QString(); });
    h.select(FormData(kCompressedForm));
    const TChangeForm before = h.f.ChangeForms[kCompressedForm];
    h.click("Import");
    h.click("Export");
    QVERIFY(h.messages.isEmpty());
    QCOMPARE(h.f.ChangeForms[kCompressedForm].Data.toVector(), before.Data.toVector());
    // The editor shows the inflated bytes, so it is compared with the 600 byte pattern and not
    // with the stored data.
    QCOMPARE(h.editorBytes(), Pattern(kCompressedLength));
}

// Ctrl+G belongs to the page, not to the hex editor: it works from the inspector and the
// buttons too, and does nothing while another page is shown.
void TestDataPage::goToOffsetFromAnyControlOfThePage()
{
    THarness h;
    // Shortcuts are delivered only in the active window.
    h.host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.host.get()));
    h.select(FormData(kPlainForm));
    auto *hex = h.page->hexEditor();
    // init() of this class does not reset the scripted dialogs, so the test does it before
    // queueing answers.
    TestDialogs().reset();
    TestDialogs().textAnswers = {"0x20", "7"};
    QWidget *inspector = h.child<QTableView>("tvInspector");
    // The cast gives both list elements the type QWidget *, without which the list's type could
    // not be deduced. Each key press uses one answer: the first goes to 32, the second to 7, so
    // the final caret shows that the button's turn worked too.
    for (QWidget *focus : {inspector, static_cast<QWidget *>(h.child<QPushButton>("Export"))}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_G, Qt::ControlModifier);
    }
    QCOMPARE(TestDialogs().textQuestions.size(), 2);
    QCOMPARE(hex->Caret().Pos, 7);

    h.host->selectNode(h.tree.indexOf(P({secHeader, 3})));
    QVERIFY(!h.page->isVisible());
    // An answer is queued although no question is expected; the count staying at 2 shows that the
    // dialog was not opened.
    TestDialogs().textAnswers = {"0x10"};
    QTest::keyClick(h.host.get(), Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(TestDialogs().textQuestions.size(), 2);
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestDataPage)
#include "tst_datapage.moc"
