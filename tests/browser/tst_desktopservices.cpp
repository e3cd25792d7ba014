// The taskbar progress that long work drives. Only a window of the Windows platform has a
// taskbar button: there the system's taskbar must take every state and value the window
// sends; a window of any other platform (offscreen, or X11) gets the display that does
// nothing, and never hands the system a handle that is not a window's. scripts/test-windows.sh
// runs this once offscreen and once with the Windows platform under Wine.

#include "browser/desktopservices.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

using namespace quillmark;

class TestDesktopServices : public QObject
{
    Q_OBJECT
private slots:
    void taskbarTakesWhatTheWindowSends();
    void windowNotYetShownIsLeftAlone();
};

void TestDesktopServices::taskbarTakesWhatTheWindowSends()
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget child(&window);
    // A page's widget stands for the window: the button is its top-level window's.
    const std::unique_ptr<TTaskbarProgress> taskbar = CreateTaskbarProgress(&child);
    QVERIFY(taskbar);
    const bool real = QGuiApplication::platformName() == "windows";
    qInfo("platform %s", qPrintable(QGuiApplication::platformName()));
    QCOMPARE(taskbar->setState(TTaskbarState::Indeterminate), real);
    QCOMPARE(taskbar->setValue(30, 100), real);
    QCOMPARE(taskbar->setState(TTaskbarState::Error), real);
    QCOMPARE(taskbar->setValue(0, 100), real);
    QCOMPARE(taskbar->setState(TTaskbarState::NoProgress), real);
    // No steps at all is no value to show.
    QCOMPARE(taskbar->setValue(0, 0), false);
}

void TestDesktopServices::windowNotYetShownIsLeftAlone()
{
    // Asking such a window for its handle would make it a native window before its time.
    QWidget window;
    const std::unique_ptr<TTaskbarProgress> taskbar = CreateTaskbarProgress(&window);
    QCOMPARE(taskbar->setState(TTaskbarState::Indeterminate), false);
    QVERIFY(!window.testAttribute(Qt::WA_WState_Created));
    // A window that has gone leaves nothing to name either.
    std::unique_ptr<TTaskbarProgress> orphan;
    {
        QWidget shortLived;
        shortLived.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shortLived));
        orphan = CreateTaskbarProgress(&shortLived);
    }
    QCOMPARE(orphan->setValue(1, 2), false);
}

QTEST_MAIN(TestDesktopServices)
#include "tst_desktopservices.moc"
