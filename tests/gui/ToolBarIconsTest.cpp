/*
 * Checks that each toolbar image gives an icon drawn at 20 and 40 pixels with enough opaque
 * coverage. Each must also be drawn afresh at a device pixel ratio of 2, look different when
 * disabled, and match no other image. The images are gathered into one strip saved beside the test
 * binary for a look by eye. It also checks that the application icon carries exactly its four
 * sizes, each well filled.
 */
#include "gui/menus/ToolBarIcons.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace corvane {

namespace {

// Counts a pixel as drawn when its alpha is above 128.
int OpaquePixels(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128) ++count;
        }
    }
    return count;
}

QImage Image(const QIcon& icon, int side, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(QSize(side, side), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class ToolBarIconsTest : public QObject {
    Q_OBJECT
private slots:
    void everyImageIsDrawnAtEverySize();
    void applicationIconHasItsSizes();
};

void ToolBarIconsTest::everyImageIsDrawnAtEverySize() {
    // Each cell is 44 pixels wide: a 40-pixel icon with a 2-pixel margin on each side.
    QImage strip(kToolBarImageCount * 44, 44, QImage::Format_ARGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    QList<QImage> seen;
    for (int i = 0; i < kToolBarImageCount; ++i) {
        const QIcon icon = ToolBarIcon(static_cast<ToolBarImage>(i));
        QVERIFY(!icon.isNull());
        for (int side : {20, 40}) {
            const QPixmap pixmap = icon.pixmap(QSize(side, side), 1.0);
            QCOMPARE(pixmap.size(), QSize(side, side));
            // More than a tenth must be drawn, so over 40 of the 400 pixels at 20.
            QVERIFY2(OpaquePixels(pixmap) > side * side / 10,
                     qPrintable(QStringLiteral("image %1 at %2").arg(i).arg(side)));
        }
        // At a device pixel ratio of 2 the picture is drawn at 40 device pixels, not scaled up.
        const QPixmap sharp = icon.pixmap(QSize(20, 20), 2.0);
        QCOMPARE(sharp.size(), QSize(40, 40));
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        QImage sharpImage = sharp.toImage().convertToFormat(QImage::Format_ARGB32);
        // Resets the ratio so the comparison is pixel for pixel against a plain 40-pixel render.
        sharpImage.setDevicePixelRatio(1.0);
        QCOMPARE(sharpImage, Image(icon, 40));

        QVERIFY(Image(icon, 20, QIcon::Disabled) != Image(icon, 20));
        const QImage image = Image(icon, 20);
        // Compared at 20 pixels. Any two images that come out identical fail.
        QVERIFY2(!seen.contains(image), qPrintable(QStringLiteral("image %1 repeats another").arg(i)));
        seen << image;
        painter.drawPixmap(i * 44 + 2, 2, icon.pixmap(QSize(40, 40), 1.0));
    }
    painter.end();
    // Written beside the test binary for checking by eye.
    strip.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("toolbar_icons.png")));
}

void ToolBarIconsTest::applicationIconHasItsSizes() {
    const QIcon icon = ApplicationIcon();
    QCOMPARE(icon.availableSizes(), QList<QSize>({{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
    for (const QSize& size : icon.availableSizes()) {
        // At least a quarter must be covered, so over 64 pixels at 16 x 16.
        QVERIFY(OpaquePixels(icon.pixmap(size, 1.0)) > size.width() * size.height() / 4);
    }
    icon.pixmap(QSize(128, 128), 1.0)
        .save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("application_icon.png")));
}

}  // namespace corvane

QTEST_MAIN(corvane::ToolBarIconsTest)
#include "ToolBarIconsTest.moc"
