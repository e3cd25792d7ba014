// Where the window first opens, on screens of several sizes and places.

#include "app/startplace.h"

#include <QTest>

using namespace quillmark;

class TestStartPlace : public QObject
{
    Q_OBJECT
private slots:
    void usesTheScreen_data();
    void usesTheScreen();
};

void TestStartPlace::usesTheScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::newRow("1920 x 1080 less a task bar") << QRect(0, 0, 1920, 1040);
    QTest::newRow("2560 x 1440") << QRect(0, 0, 2560, 1440);
    QTest::newRow("1366 x 768") << QRect(0, 0, 1366, 728);
    QTest::newRow("a second screen right of the first") << QRect(1920, 0, 1920, 1080);
    QTest::newRow("a screen above the first") << QRect(0, -1200, 1600, 1160);
    QTest::newRow("a panel on the left") << QRect(64, 0, 1856, 1080);
    QTest::newRow("a screen smaller than the window") << QRect(0, 0, 800, 600);
}

void TestStartPlace::usesTheScreen()
{
    QFETCH(QRect, available);
    const TStartPlace place = StartPlace(available);
    const QRect frame = place.frame;
    // Never smaller than the layout was drawn for.
    QVERIFY(frame.width() >= kStartMinWidth);
    QVERIFY(frame.height() >= kStartMinHeight);
    if (available.width() >= kStartMinWidth && available.height() >= kStartMinHeight) {
        // Within the screen, most of it, with room left around it.
        QVERIFY2(available.contains(frame), qPrintable(QString("%1,%2 %3x%4")
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(frame.width())
                                                           .arg(frame.height())));
        QVERIFY(frame.width() * 4 >= available.width() * 3 || frame.width() == kStartMinWidth);
        QVERIFY(frame.height() * 4 >= available.height() * 3 || frame.height() == kStartMinHeight);
        QVERIFY(frame != available);
        QVERIFY(qAbs(frame.center().x() - available.center().x()) <= 1);
        QVERIFY(qAbs(frame.center().y() - available.center().y()) <= 1);
    } else {
        QCOMPARE(frame.topLeft(), available.topLeft());
    }
    // The tree grows with the window, never below its old width, and leaves the editor
    // area most of it.
    QVERIFY(place.treeWidth >= kStartMinTreeWidth);
    QVERIFY(place.treeWidth * 5 >= frame.width() || place.treeWidth == kStartMinTreeWidth);
    QVERIFY(place.treeWidth * 3 < frame.width());
}

QTEST_MAIN(TestStartPlace)
#include "tst_startplace.moc"
