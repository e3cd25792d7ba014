#include "app/tfmain.h"
#include "testwindow.h"

#include "browser/structuremodel.h"
#include "controls/thexeditor.h"
#include "model/text/codepage.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/text/vocabulary.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace quillmark;

namespace {

const auto P = TNodePath::of;

// "Нора" in Windows-1251; Windows-1252 reads the same bytes as "Íîðà".
const char kNameBytes[] = "\xCD\xEE\xF0\xE0";
const QString kNameIn1251 = QString::fromUtf8("\xD0\x9D\xD0\xBE\xD1\x80\xD0\xB0");
const QString kNameIn1252 = QString::fromUtf8("\xC3\x8D\xC3\xAE\xC3\xB0\xC3\xA0");

} // namespace

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuOffersThePagesWithTheCurrentOneChecked();
    void choosingAPageRedrawsTheTreeAndThePage();
    void typedTextIsStoredInTheChosenPage();
    void hexTextColumnTypesTheChosenPage();
    void refusedEditKeepsTheOldPage();
    void choiceSurvivesANewWindow();

private:
    // Opens the window's context menu with a right click and, while it is up, runs `inMenu`
    // on the "Code page" submenu. Fails the test when no menu comes up.
    void withCodePageMenu(const std::function<void(QMenu *)> &inMenu);
    // Chooses the page's item of the context menu as a user does, with the mouse.
    void chooseFromMenu(TCodePage page);
    QString nodeText(const TNodePath &path);
    void select(const TNodePath &path);
    // Types `text` into `edit` as key presses that carry the characters.
    static void typeText(QWidget *edit, const QString &text);

    QTemporaryDir m_dir;
    QString m_save;
    TTestWindow *w = nullptr;
};

void TestCodePage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The user's own settings stay untouched: every QSettings of this process lives here.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("config"));
    TFOSFile f = MakeSampleSave({60, 5, 68});
    f.Header.PlayerName = StrToWString(kNameBytes);
    m_save = m_dir.filePath("cyrillic.fos");
    QCOMPARE(SaveFOSFile(f, QFile::encodeName(m_save).toStdString()), 0);
}

void TestCodePage::init()
{
    QSettings().clear();
    SetCodePage(TCodePage::Windows1252);
    w = new TTestWindow;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestCodePage::cleanup()
{
    delete w;
    w = nullptr;
    QSettings().clear();
    SetCodePage(TCodePage::Windows1252);
}

void TestCodePage::withCodePageMenu(const std::function<void(QMenu *)> &inMenu)
{
    bool seen = false;
    // The menu runs its own event loop: the test acts from inside it.
    QTimer::singleShot(0, w, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        auto *sub = menu->findChild<QMenu *>("miCodePage");
        if (!sub) {
            menu->close();
            return;
        }
        seen = true;
        // Open the submenu with a click on its item, as a user would.
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(sub->menuAction()).center());
        QTRY_VERIFY_WITH_TIMEOUT(sub->isVisible(), 2000);
        inMenu(sub);
        // Whatever `inMenu` did, no menu is left up to block the test.
        for (QWidget *popup = QApplication::activePopupWidget(); popup;
             popup = QApplication::activePopupWidget())
            popup->close();
    });
    // Should the menu not be what the test expects, it is closed rather than left waiting.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    watchdog.start(10000);
    auto *status = w->findChild<QLabel *>("pnStatus");
    QVERIFY(status && status->isVisible());
    // Through the window system, so that the window makes the context menu event itself.
    QTest::mouseClick(w->windowHandle(), Qt::RightButton, {},
                      status->mapTo(w, status->rect().center()));
    QVERIFY2(seen, "no context menu with a Code page submenu came up");
}

void TestCodePage::chooseFromMenu(TCodePage page)
{
    withCodePageMenu([page](QMenu *sub) {
        auto *action =
            sub->findChild<QAction *>(QString("miCodePage%1").arg(static_cast<int>(page)));
        QVERIFY(action);
        QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(action).center());
    });
}

QString TestCodePage::nodeText(const TNodePath &path)
{
    return w->structureModel()->data(w->structureModel()->indexOf(path)).toString();
}

void TestCodePage::select(const TNodePath &path)
{
    w->findChild<QTreeView *>("vtStructure")->setCurrentIndex(w->structureModel()->indexOf(path));
}

void TestCodePage::typeText(QWidget *edit, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
}

void TestCodePage::menuOffersThePagesWithTheCurrentOneChecked()
{
    w->OpenFile(m_save);
    for (const TCodePage current : {TCodePage::Windows1252, TCodePage::Windows1250}) {
        SetCodePage(current);
        QStringList texts, names;
        QList<bool> checked;
        bool exclusive = false;
        withCodePageMenu([&](QMenu *sub) {
            for (QAction *a : sub->actions()) {
                texts << a->text();
                names << a->objectName();
                checked << a->isChecked();
                exclusive =
                    a->isCheckable() && a->actionGroup() &&
                    a->actionGroup()->exclusionPolicy() == QActionGroup::ExclusionPolicy::Exclusive;
            }
        });
        QCOMPARE(texts, QStringList({"Central European (Windows-1250)", "Cyrillic (Windows-1251)",
                                     "Western (Windows-1252)"}));
        QCOMPARE(names, QStringList({"miCodePage1250", "miCodePage1251", "miCodePage1252"}));
        QCOMPARE(checked, QList<bool>({current == TCodePage::Windows1250, false,
                                       current == TCodePage::Windows1252}));
        QVERIFY(exclusive);
    }
}

void TestCodePage::choosingAPageRedrawsTheTreeAndThePage()
{
    w->OpenFile(m_save);
    auto *main = w->findChild<QLabel *>("lbMain");
    QVERIFY(main && main->isVisible()); // the root is selected after a load
    QCOMPARE(nodeText(P({2, 2})), "Player name: " + kNameIn1252);
    QVERIFY2(main->text().contains(kNameIn1252), qPrintable(main->text()));

    chooseFromMenu(TCodePage::Windows1251);
    QCOMPARE(CurrentCodePage(), TCodePage::Windows1251);
    QCOMPARE(nodeText(P({2, 2})), "Player name: " + kNameIn1251);
    QVERIFY2(main->text().contains(kNameIn1251), qPrintable(main->text()));
    QVERIFY(main->isVisible());
    QCOMPARE(QSettings().value("codePage").toInt(), 1251);
    // The bytes are only read differently.
    QCOMPARE(WStringToStr(w->fosFile().Header.PlayerName), std::string(kNameBytes));

    // The string page shows the name in the page chosen while it is open.
    select(P({2, 2}));
    auto *edit = w->findChild<QLineEdit *>("edWString");
    QCOMPARE(edit->text(), kNameIn1251);
    chooseFromMenu(TCodePage::Windows1252);
    QCOMPARE(edit->text(), kNameIn1252);
    QCOMPARE(*w->editedNode(), P({2, 2}));
    QCOMPARE(WStringToStr(w->fosFile().Header.PlayerName), std::string(kNameBytes));
    QVERIFY(w->messages.isEmpty());
}

void TestCodePage::typedTextIsStoredInTheChosenPage()
{
    w->OpenFile(m_save);
    chooseFromMenu(TCodePage::Windows1251);
    select(P({2, 2}));
    auto *edit = w->findChild<QLineEdit *>("edWString");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    typeText(edit, QString::fromUtf8("\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0")); // Ёлка
    select(P({2, 3}));
    QVERIFY(w->messages.isEmpty());
    QCOMPARE(WStringToStr(w->fosFile().Header.PlayerName), std::string("\xA8\xEB\xEA\xE0"));
    QCOMPARE(nodeText(P({2, 2})),
             QString::fromUtf8("Player name: \xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0"));

    // A character the page lacks is refused, naming the page, and nothing is written.
    select(P({2, 2}));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    typeText(edit, QString::fromUtf8("\xC3\xA9")); // é
    select(P({2, 3}));
    QCOMPARE(w->messages.size(), 1);
    QCOMPARE(w->messages[0].text,
             QString::fromUtf8("Character \"\xC3\xA9\" (U+00E9) cannot be stored in the save's "
                               "8-bit text (Windows-1251)."));
    QCOMPARE(WStringToStr(w->fosFile().Header.PlayerName), std::string("\xA8\xEB\xEA\xE0"));
}

void TestCodePage::hexTextColumnTypesTheChosenPage()
{
    w->OpenFile(m_save);
    chooseFromMenu(TCodePage::Windows1251);
    select(P({11, 0, cfData}));
    auto *hex = w->findChild<THexEditor *>("heData");
    QVERIFY(hex && hex->isVisible());
    std::vector<uint8_t> expected(w->hexBytes().DataSize());
    QVERIFY(expected.size() >= 2);
    w->hexBytes().GetData(expected.data(), expected.size());
    hex->setFocus();
    hex->SetEditArea(eaText);
    // "Ж" has a byte in Windows-1251, "é" has none there and types nothing.
    for (const QChar c : QString::fromUtf8("\xD0\x96\xC3\xA9x"))
        QTest::sendKeyEvent(QTest::Click, hex, Qt::Key_unknown, QString(c), Qt::NoModifier);
    expected[0] = 0xC6;
    expected[1] = 'x';
    std::vector<uint8_t> typed(w->hexBytes().DataSize());
    w->hexBytes().GetData(typed.data(), typed.size());
    QCOMPARE(typed, expected);
}

void TestCodePage::refusedEditKeepsTheOldPage()
{
    w->OpenFile(m_save);
    select(P({2, 4}));
    auto *edit = w->findChild<QLineEdit *>("edWString");
    // "Ł", which Windows-1252 lacks and Windows-1250 has: the edit was typed under 1252 and
    // is refused there, so the switch does not happen either.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    typeText(edit, QString::fromUtf8("\xC5\x81"));
    chooseFromMenu(TCodePage::Windows1250);
    QCOMPARE(w->messages.size(), 1);
    QVERIFY(w->messages[0].text.contains("(Windows-1252)"));
    QCOMPARE(CurrentCodePage(), TCodePage::Windows1252);
    QVERIFY(!QSettings().contains("codePage"));
    QCOMPARE(*w->editedNode(), P({2, 4}));
    QVERIFY(edit->text().endsWith(QString::fromUtf8("\xC5\x81")));
}

void TestCodePage::choiceSurvivesANewWindow()
{
    w->OpenFile(m_save);
    chooseFromMenu(TCodePage::Windows1251);
    delete w;
    // As a new run starts, before the window reads the setting.
    SetCodePage(TCodePage::Windows1252);
    w = new TTestWindow;
    w->show();
    QCOMPARE(CurrentCodePage(), TCodePage::Windows1251);
    w->OpenFile(m_save);
    QCOMPARE(nodeText(P({2, 2})), "Player name: " + kNameIn1251);
    QList<bool> checked;
    withCodePageMenu([&](QMenu *sub) {
        for (QAction *a : sub->actions())
            checked << a->isChecked();
    });
    QCOMPARE(checked, QList<bool>({false, true, false}));

    // A value that is no page is read as the default.
    delete w;
    QSettings().setValue("codePage", "866");
    w = new TTestWindow;
    QCOMPARE(CurrentCodePage(), TCodePage::Windows1252);
}

QTEST_MAIN(TestCodePage)
#include "tst_codepage.moc"
