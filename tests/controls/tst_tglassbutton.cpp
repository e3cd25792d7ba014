/*
 * Checks with a table of pixel widths where a button's content starts, and when the image gives
 * way to the caption.
 */
#include "controls/styled/tglassbutton.h"

#include <QTest>

using namespace quillmark;

class TestGlassButton : public QObject
{
    Q_OBJECT
private slots:
    void captionIsNeverCutForTheImage_data();
    void captionIsNeverCutForTheImage();
};

void TestGlassButton::captionIsNeverCutForTheImage_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("text");
    QTest::addColumn<int>("image");
    // Left edge of the content, or -1 when the image must go. (75 - 31 - 16 - 4) / 2 is 12; a
    // width of 118 leaves 2 pixels a side, and 117 is already too narrow.
    QTest::addColumn<int>("left");
    // Room for both: centred together, the image 4 pixels before the caption.
    QTest::newRow("both fit") << 75 << 31 << 16 << 12;
    QTest::newRow("both fit exactly") << 118 << 94 << 16 << 2;
    // "Add formID array" in a 115-pixel button: the caption alone, centred.
    QTest::newRow("one pixel short: no image") << 117 << 94 << 16 << -1;
    QTest::newRow("no room at all: no image") << 115 << 94 << 16 << -1;
    QTest::newRow("no image: the caption centred") << 115 << 94 << 0 << 10;
    // Without a caption there is no gap either: (25 - 16) / 2 gives 4.
    QTest::newRow("an image alone") << 25 << 0 << 16 << 4;
    // (60 - 70) / 2 is -5, a real position here, since no image was asked for.
    QTest::newRow("a caption wider than its button, centred") << 60 << 70 << 0 << -5;
}

void TestGlassButton::captionIsNeverCutForTheImage()
{
    QFETCH(int, button);
    QFETCH(int, text);
    QFETCH(int, image);
    QFETCH(int, left);
    QCOMPARE(TGlassButton::CaptionLeft(button, text, image), left);
}

QTEST_MAIN(TestGlassButton)
#include "tst_tglassbutton.moc"
