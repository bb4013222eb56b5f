#include "gui/windows/NeedleWindow.h"

#include <cmath>
#include <memory>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QtTest>

#include "tests/gui/ChartRig.h"

namespace corvane {

using test::CheckedTexts;
using test::FindAction;
using test::MenuTexts;
using test::PaintCounter;

namespace {

// The pixel at a point given in logical pixels.
QRgb PixelAt(const QImage& image, QPointF point) {
    const qreal ratio = image.devicePixelRatio();
    return image.pixel(static_cast<int>(point.x() * ratio), static_cast<int>(point.y() * ratio));
}

bool DarkNear(const QImage& image, QPointF point) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (qGray(PixelAt(image, point + QPointF(dx, dy))) < 96) return true;
        }
    }
    return false;
}

QPointF ToPointF(NeedlePoint p) { return QPointF(p.x, p.y); }

// Points along the line from `from` to `to` that lie on the image, inside
// the arc (closer to `from` than maxDistance) and away from the image's edges.
QList<QPointF> PointsAlong(NeedlePoint from, NeedlePoint to, double maxDistance, const QSize& size) {
    QList<QPointF> points;
    const QPointF start = ToPointF(from);
    const QPointF step = (ToPointF(to) - start) / 200.0;
    for (int i = 0; i <= 200; ++i) {
        const QPointF p = start + step * i;
        const double distance = std::hypot(p.x() - start.x(), p.y() - start.y());
        if (distance < maxDistance && p.x() > 2 && p.y() > 2 && p.x() < size.width() - 2 && p.y() < size.height() - 2)
            points << p;
    }
    return points;
}

}  // namespace

class NeedleWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void contextMenuFollowsTheHead_data();
    void contextMenuFollowsTheHead();
    void menuChoicesChangeTheArcAndTheirCheckMarks();
    void layoutFieldsTakeEffectAtOnce();
    void repaintsOnlyWhenVisibleAndChanged();
    void drawsTheNeedleWhereTheGeometrySays();
    void dimsTheNeedleWhileNoReadingIsLive();

private:
    // The head in the mode's own energy mode, its scales from the lowest on.
    void SetHead(int mode, int scaleShifted);

    std::unique_ptr<test::SessionRig> rig_;
    std::unique_ptr<NeedleWindow> window_;
};

void NeedleWindowTest::init() {
    rig_ = std::make_unique<test::SessionRig>();
    window_ = std::make_unique<NeedleWindow>(rig_->session);
}

void NeedleWindowTest::cleanup() {
    window_.reset();
    rig_.reset();
}

void NeedleWindowTest::SetHead(int mode, int scaleShifted) {
    rig_->SetHead(mode, mode == 1 ? 1 : 0, scaleShifted);
    rig_->UpdateState([](DeviceState& state) { state.minScale = 0; });
}

void NeedleWindowTest::contextMenuFollowsTheHead_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("scaleShifted");
    QTest::addColumn<QString>("firstScale");  // the item after "Auto"; empty: no scale items
    QTest::addColumn<int>("scaleEntries");    // scale items and column separators

    const QString micro = QStringLiteral("\u00B5");
    QTest::newRow("not connected") << false << 0 << 0 << QString() << -1;
    QTest::newRow("power") << true << 0 << 0 << QStringLiteral("30 mW") << 13;
    QTest::newRow("energy") << true << 1 << 0 << QString("100  " + micro + "J") << 20;
    QTest::newRow("photodiode") << true << 2 << 0 << QStringLiteral("3 nW") << 21;
    QTest::newRow("shifted power") << true << 0 << 1 << QStringLiteral("3 nW") << 21;
    QTest::newRow("shifted energy") << true << 1 << 1 << QStringLiteral("3 nW") << 21;
    QTest::newRow("not identified") << true << -1 << 0 << QString() << 0;
}

void NeedleWindowTest::contextMenuFollowsTheHead() {
    QFETCH(bool, connected);
    QFETCH(int, mode);
    QFETCH(int, scaleShifted);
    QFETCH(QString, firstScale);
    QFETCH(int, scaleEntries);
    if (connected) rig_->Connect();
    SetHead(mode, scaleShifted);

    const std::unique_ptr<QMenu> menu = window_->BuildContextMenu();
    if (!connected) {
        QVERIFY(menu == nullptr);
        return;
    }
    QVERIFY(menu != nullptr);
    const QStringList texts = MenuTexts(*menu);
    const QStringList displays = {QStringLiteral("Standard Display"), QStringLiteral("Symmetrical Display")};
    if (firstScale.isEmpty()) {
        QCOMPARE(texts, displays);
        return;
    }
    QCOMPARE(texts.size(), scaleEntries + 1 + displays.size());
    QCOMPARE(texts.mid(0, 2), QStringList({QStringLiteral("Auto"), firstScale}));
    QCOMPARE(texts.mid(scaleEntries), QStringList({QStringLiteral("|")}) + displays);
}

void NeedleWindowTest::menuChoicesChangeTheArcAndTheirCheckMarks() {
    rig_->Connect();
    SetHead(0, 0);
    rig_->Engine().NewValue(0.0123f);
    QVERIFY(window_->Refresh());
    QCOMPARE(window_->Face().rangeMax, 30.0f);
    QCOMPARE(window_->Face().unitText, std::string("mW"));

    std::unique_ptr<QMenu> menu = window_->BuildContextMenu();
    QCOMPARE(CheckedTexts(*menu), QStringList({"Auto", "Standard Display"}));

    FindAction(*menu, QStringLiteral("1 W"))->trigger();
    QCOMPARE(window_->ScaleIndex(), 24);
    QCOMPARE(window_->Face().rangeMax, 1.0f);
    QCOMPARE(window_->Face().unitText, std::string("W"));
    FindAction(*menu, QStringLiteral("Symmetrical Display"))->trigger();
    QCOMPARE(window_->Symmetric(), 1);
    QCOMPARE(window_->Face().rangeMin, -1.0f);
    emit menu->aboutToShow();
    QCOMPARE(CheckedTexts(*menu), QStringList({"1 W", "Symmetrical Display"}));

    // The choices are the window's own: the main view keeps its automatic scale.
    QCOMPARE(rig_->session.Snapshot().view.viewAutoScale, 1);
    FindAction(*menu, QStringLiteral("Auto"))->trigger();
    FindAction(*menu, QStringLiteral("Standard Display"))->trigger();
    QCOMPARE(window_->Choices(), (NeedleChoices{-1, false}));
    QCOMPARE(window_->Face().rangeMin, 0.0f);
    QCOMPARE(window_->Face().rangeMax, 30.0f);
}

void NeedleWindowTest::layoutFieldsTakeEffectAtOnce() {
    rig_->Engine().NewValue(0.0123f);
    window_->SetScaleIndex(25);
    window_->SetSymmetric(1);
    QCOMPARE(window_->Face().rangeMin, -3.0f);
    QCOMPARE(window_->Face().rangeMax, 3.0f);
    QCOMPARE(window_->Face().unitText, std::string("W"));
    // A record from elsewhere may hold anything.
    window_->SetScaleIndex(99);
    window_->SetSymmetric(7);
    QCOMPARE(window_->ScaleIndex(), -1);
    QCOMPARE(window_->Symmetric(), 1);
    QCOMPARE(window_->Face().rangeMax, 30.0f);
}

void NeedleWindowTest::repaintsOnlyWhenVisibleAndChanged() {
    PaintCounter counter;
    window_->installEventFilter(&counter);

    rig_->Engine().NewValue(0.5f);
    QVERIFY(window_->Refresh());
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);  // hidden: the face changes, nothing paints

    window_->Show(true);
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QCoreApplication::processEvents();
    QVERIFY(counter.paints > 0);  // shown with the face it has now
    QCOMPARE(window_->Face().rangeMax, 1.0f);

    counter.paints = 0;
    QVERIFY(!window_->Refresh());
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);  // nothing changed

    // A new reading that writes the same number moves nothing either.
    rig_->Engine().NewValue(0.50001f);
    QVERIFY(!window_->Refresh());
    rig_->Engine().NewValue(0.7f);
    QVERIFY(window_->Refresh());
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 1);

    // A new number that moves the needle by less than a pixel repaints nothing.
    const auto pictureOf = [&](float value) {
        const NeedleReading reading{value, rig_->Engine().LowestScaleIndex(), "W", ""};
        return NeedlePictureFor(window_->Dial(), NeedleFaceFor(reading, window_->Choices()));
    };
    float value = 0.7f;
    while (value < 0.8f && pictureOf(value) != pictureOf(value + 0.001f)) value += 0.001f;
    QVERIFY(value < 0.8f);
    rig_->Engine().NewValue(value);
    window_->Refresh();
    QCoreApplication::processEvents();
    counter.paints = 0;
    rig_->Engine().NewValue(value + 0.001f);
    QVERIFY(window_->Refresh());  // the face's number changed
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);
}

void NeedleWindowTest::drawsTheNeedleWhereTheGeometrySays() {
    rig_->Connect();
    if (QTest::currentTestFailed()) return;
    window_->resize(640, 300);
    window_->SetScaleIndex(21);  // 30 m
    rig_->Engine().NewValue(0.0123f);
    window_->Refresh();
    QCOMPARE(window_->Face().shownValue, 12.3f);
    const QImage image = window_->grab().toImage();
    const NeedleDial& dial = window_->Dial();
    QCOMPARE(dial.pivot, (NeedlePoint{320, 440}));
    const QSize size(640, 300);
    const double insideTheArc = dial.radius - 5;

    // The needle's two long edges are drawn in black, its inside is white.
    const auto needle = NeedlePolygon(dial, 12.3f, 0.0f, 30.0f);
    for (const NeedlePoint& shoulder : {needle[1], needle[3]}) {
        const QList<QPointF> edge = PointsAlong(dial.pivot, shoulder, insideTheArc, size);
        QVERIFY(edge.size() > 50);
        for (const QPointF& p : edge)
            QVERIFY2(DarkNear(image, p), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    }
    const QList<QPointF> axis = PointsAlong(dial.pivot, needle[2], insideTheArc - 20, size);
    for (const QPointF& p : axis.mid(0, axis.size() - 10)) QCOMPARE(PixelAt(image, p), qRgb(255, 255, 255));
    QVERIFY(DarkNear(image, ToPointF(needle[2])));

    // Where a needle at 22.5 would be, there is none.
    const auto elsewhere = NeedlePolygon(dial, 22.5f, 0.0f, 30.0f);
    for (const QPointF& p : PointsAlong(dial.pivot, elsewhere[1], insideTheArc, size))
        QCOMPARE(PixelAt(image, p), qRgb(255, 255, 255));

    // The middle long tick stands straight above the pivot.
    QVERIFY(DarkNear(image, QPointF(320, 110)));
}

// "No meter" under the arc in place of the unit, and the needle grey,
// until a reading comes on an open port.
void NeedleWindowTest::dimsTheNeedleWhileNoReadingIsLive() {
    window_->resize(640, 300);
    window_->SetScaleIndex(21);  // 30 m
    rig_->Engine().NewValue(0.0123f);
    window_->Refresh();
    QCOMPARE(window_->Face().absenceText, std::string("No meter"));
    QCOMPARE(window_->Face().shownValue, 12.3f);  // the last reading, where it was
    const QImage dimmed = window_->grab().toImage();
    const NeedleDial& dial = window_->Dial();
    const auto needle = NeedlePolygon(dial, 12.3f, 0.0f, 30.0f);
    const QList<QPointF> edge = PointsAlong(dial.pivot, needle[1], dial.radius - 5, QSize(640, 300));
    int checked = 0;
    for (const QPointF& p : edge) {
        if (p.y() > dial.unitTop - 5) continue;  // the words under the arc may cross it
        QVERIFY(!DarkNear(dimmed, p));
        ++checked;
    }
    QVERIFY(checked > 10);

    rig_->Connect();
    if (QTest::currentTestFailed()) return;
    rig_->Engine().NewValue(0.0123f);
    QVERIFY(window_->Refresh());
    QCOMPARE(window_->Face().absenceText, std::string());
}

}  // namespace corvane

QTEST_MAIN(corvane::NeedleWindowTest)
#include "NeedleWindowTest.moc"
