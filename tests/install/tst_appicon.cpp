// The icon painted at every size the icon theme gets: same picture, scaled, on a see-through
// background.

#include "app/appimages.h"

#include <QImage>
#include <QtTest>

using namespace quillmark;

class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void scalesToEverySize_data();
    void scalesToEverySize();
    void nothingForSizesBelowOne();
};

void TestAppIcon::scalesToEverySize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%dpx", size) << size;
}

void TestAppIcon::scalesToEverySize()
{
    QFETCH(int, size);
    const QImage icon = RenderAppIcon(size);
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());

    // Outside the rounded square nothing is painted.
    const int last = size - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
        QCOMPARE(qAlpha(icon.pixel(corner)), 0);

    // The square fills the icon but for a margin of 2/64 on every side.
    QRect painted;
    qsizetype blue = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb px = icon.pixel(x, y);
            if (qAlpha(px) > 0)
                painted |= QRect(x, y, 1, 1);
            if (qAlpha(px) == 255 && qBlue(px) > qRed(px) + 40)
                ++blue;
        }
    }
    const int margin = size * 2 / 64;
    QVERIFY2(qAbs(painted.left() - margin) <= 1 && qAbs(painted.top() - margin) <= 1 &&
                 qAbs(last - painted.right() - margin) <= 1 &&
                 qAbs(last - painted.bottom() - margin) <= 1,
             qPrintable(QStringLiteral("painted %1,%2 to %3,%4")
                            .arg(painted.left())
                            .arg(painted.top())
                            .arg(painted.right())
                            .arg(painted.bottom())));

    // The lower right of the square is bare; the quill's blue vane covers a fixed share of the
    // icon, whatever its size.
    QCOMPARE(icon.pixel(size * 52 / 64, size * 52 / 64), qRgb(0xF0, 0xF0, 0xF0));
    const double share = double(blue) / (size * size);
    QVERIFY2(share > 0.12 && share < 0.17, qPrintable(QString::number(share)));
}

void TestAppIcon::nothingForSizesBelowOne()
{
    QVERIFY(RenderAppIcon(0).isNull());
    QVERIFY(RenderAppIcon(-16).isNull());
}

QTEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
