// Where the open and save dialogs start: the game's save folder found in a fake home tree,
// and the folder the user last chose a file in, remembered across windows.

#include "app/gamefolders.h"
#include "controls/styled/tglassbutton.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "testwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace quillmark;

namespace {

// Relative to a Steam root, so that a test row can put the same tail under the native root, the
// Flatpak root or a library outside the home.
const QString kProtonSaves = "steamapps/compatdata/377160/pfx/drive_c/users/steamuser/"
                             "Documents/My Games/Fallout4/Saves";

// A failed QVERIFY2 returns from this helper alone: the test is marked as failed, but the calling
// test function runs on.
void makeFolder(const QString &path)
{
    QVERIFY2(QDir().mkpath(path), qPrintable(path));
}

// The folder must exist already, since opening a file for writing does not create it. The file is
// closed when f goes out of scope, so its contents are complete before the code under test reads
// them.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(text);
}

} // namespace

class TestGameFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void findsTheGamesSaveFolder_data();
    void findsTheGamesSaveFolder();
    void readsBothLibraryFileFormats();
    void startsWhereTheUserLastWas();
    void openDialogStartsThereAndRemembersTheChoice();
};

void TestGameFolders::initTestCase()
{
    // These names choose the store that a default-constructed QSettings opens. They are set before
    // init() clears that store, so the tests work on settings of their own.
    QCoreApplication::setOrganizationName("QuillmarkTests");
    QCoreApplication::setApplicationName("GameFolders");
}

void TestGameFolders::init()
{
    // QTest calls this before each test function and each data row. A folder remembered by an
    // earlier test would otherwise win over the home or game folder that a later one expects.
    QSettings().clear();
}

void TestGameFolders::findsTheGamesSaveFolder_data()
{
    // Folders made under the fake home ("@lib" stands for a library outside it), the contents
    // of Steam's libraryfolders.vdf when there is one, and the save folder expected ("" none).
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QByteArray>("vdf");
    // Rows stream their values in the order of these columns, and QFETCH asks for them by the same
    // names and types.
    QTest::addColumn<QString>("expected");

    QTest::newRow("Windows documents") << true
                                       << QStringList{"Documents/My Games/Fallout4/Saves"}
                                       << QByteArray() << "Documents/My Games/Fallout4/Saves";
    // My Games is there but the game's folder below it is not, so the search comes back empty and
    // the dialogs start at the home folder.
    QTest::newRow("Windows, no saves yet") << true << QStringList{"Documents/My Games"}
                                           << QByteArray() << "";
    QTest::newRow("Steam native") << false
                                  << QStringList{".local/share/Steam/" + kProtonSaves}
                                  << QByteArray() << ".local/share/Steam/" + kProtonSaves;
    QTest::newRow("Flatpak Steam")
        << false
        << QStringList{".var/app/com.valvesoftware.Steam/.local/share/Steam/" + kProtonSaves}
        << QByteArray() << ".var/app/com.valvesoftware.Steam/.local/share/Steam/" + kProtonSaves;
    // The game lies only in the library that entry "1" of the file names. The steamapps folder
    // under the home is made as well, because the file itself is written into it.
    QTest::newRow("second library")
        << false << QStringList{".local/share/Steam/steamapps", "@lib/" + kProtonSaves}
        << QByteArray("\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"@home/.local/"
                      "share/Steam\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"0\"\n\t\t}\n\t}"
                      "\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"@lib\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\""
                      "377160\"\t\t\"30000000000\"\n\t\t}\n\t}\n}\n")
        << "@lib/" + kProtonSaves;
    // The Windows save folder exists here, but the row says it is not Windows, so that folder must
    // not be picked up.
    QTest::newRow("Steam without the game")
        << false << QStringList{".local/share/Steam/steamapps", "Documents/My Games/Fallout4/Saves"}
        << QByteArray() << "";
    QTest::newRow("nothing at all") << false << QStringList{} << QByteArray() << "";
}

void TestGameFolders::findsTheGamesSaveFolder()
{
    QFETCH(bool, windows);
    QFETCH(QStringList, folders);
    QFETCH(QByteArray, vdf);
    QFETCH(QString, expected);
    QTemporaryDir home, library;
    QVERIFY(home.isValid() && library.isValid());
    // Fills in the placeholders and puts what is still relative under the fake home: "Documents/My
    // Games" lands there, while "@lib/steamapps" becomes absolute and is kept as it is.
    const auto place = [&](QString path) {
        path.replace("@lib", library.path());
        path.replace("@home", home.path());
        return QDir::isAbsolutePath(path) ? path : home.filePath(path);
    };
    for (const QString &folder : folders)
        makeFolder(place(folder));
    // A row without contents leaves the file absent, not empty.
    if (!vdf.isEmpty()) {
        vdf.replace("@lib", library.path().toUtf8());
        vdf.replace("@home", home.path().toUtf8());
        writeText(home.filePath(".local/share/Steam/steamapps/libraryfolders.vdf"), vdf);
    }
    // The platform flag comes from the row and not from the machine, so both layouts are checked
    // wherever the test runs.
    const TSaveFolderPlaces places{home.path(), home.filePath("Documents"), windows};
    const QString found = GameSaveFolder(places);
    if (expected.isEmpty()) {
        QCOMPARE(found, QString());
        QCOMPARE(DialogStartFolder(places), home.path());
    } else {
        // Canonical paths make a temporary folder reached through a symbolic link compare equal. A
        // found path that does not exist turns into an empty string and fails, since the expected
        // folder was made above.
        QCOMPARE(QFileInfo(found).canonicalFilePath(), QFileInfo(place(expected)).canonicalFilePath());
        QCOMPARE(DialogStartFolder(places), found);
    }
}

void TestGameFolders::readsBothLibraryFileFormats()
{
    // Today's file, with a comment and escaped Windows paths, and the older flat one whose
    // numbered keys are the libraries beside keys that are not.
    QCOMPARE(LibraryFoldersOf("// written by Steam\n\"libraryfolders\" { \"0\" { \"path\" "
                              "\"C:\\\\Program Files (x86)\\\\Steam\" \"label\" \"\" } \"1\" { "
                              "\"PATH\" \"D:\\\\Games\" } }"),
             (QStringList{"C:\\Program Files (x86)\\Steam", "D:\\Games"}));
    // Only the key "1" is a number, so the time stamp and the negative ID beside it must not come
    // back as libraries.
    QCOMPARE(LibraryFoldersOf("\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n"
                              "\t\"ContentStatsID\"\t\t\"-123\"\n\t\"1\"\t\t\"/mnt/games/Steam\"\n}\n"),
             QStringList{"/mnt/games/Steam"});
    // Broken files give what they hold up to the break, and nothing made up.
    QCOMPARE(LibraryFoldersOf("\"libraryfolders\" { \"0\" { \"path\" \"/a"), QStringList{"/a"});
    // Closing braces with nothing open and a path key without a value must both be survived,
    // giving an empty list.
    QCOMPARE(LibraryFoldersOf("}}}{{ \"path\""), QStringList{});
}

void TestGameFolders::startsWhereTheUserLastWas()
{
    QTemporaryDir home, chosen;
    makeFolder(home.filePath(".local/share/Steam/" + kProtonSaves));
    const TSaveFolderPlaces places{home.path(), {}, false};
    // The file itself is not created: what counts is the folder it would be in, and that one
    // exists.
    RememberDialogFolder(chosen.filePath("a save.fos"));
    QCOMPARE(DialogStartFolder(places), chosen.path());
    // A remembered folder that has gone gives way to the game's.
    RememberDialogFolder(chosen.filePath("gone/b.fos"));
    QCOMPARE(DialogStartFolder(places),
             QDir::cleanPath(home.filePath(".local/share/Steam/" + kProtonSaves)));
}

void TestGameFolders::openDialogStartsThereAndRemembersTheChoice()
{
    QTemporaryDir dir;
    const QString sample = dir.filePath("picked.fos");
    TFOSFile f = MakeSampleSave({.Forms = 20});
    QCOMPARE(SaveFOSFile(f, sample.toStdString()), 0);
    RememberDialogFolder(dir.filePath("earlier.fos"));

    TTestWindow w;
    w.realOpenDialog = true;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool checked = false;
    // The click on Open is answered by a modal dialog that runs its own event loop. The callback
    // is queued before the click so that it runs inside that loop.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // A failed check returns from the callback only. Without this guard the dialog would stay
        // open and the click below would not return.
        const auto closeOnFailure = qScopeGuard([&] {
            if (!checked)
                dialog->reject();
        });
        QCOMPARE(dialog->directory().absolutePath(), dir.path());
        // This is the object name of the file name field in Qt's own dialog widget.
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        name->setFocus();
        QTest::keyClicks(name, "picked.fos");
        QTest::keyClick(name, Qt::Key_Return);
        // Set last, so that it disarms the guard and tells the test body that the checks above
        // were passed.
        checked = true;
    });
    auto *open = w.findChild<TGlassButton *>("Open");
    QVERIFY(open);
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(checked);
    QTRY_COMPARE(w.currentFileName(), sample);
    QCOMPARE(QSettings().value("dialogs/lastFolder").toString(), dir.path());
}

QTEST_MAIN(TestGameFolders)
#include "tst_gamefolders.moc"
