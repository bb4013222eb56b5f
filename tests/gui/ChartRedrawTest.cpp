// Each chart window repaints only what moved; what it then shows must be what
// a window that repaints everything at every change shows. Two windows of
// each kind, one of each way, take the same readings; after every step their
// pictures on screen (the offscreen platform's backing store, which keeps
// what earlier paints left) must be the same, pixel for pixel.

#include <cstdint>
#include <memory>

#include <QImage>
#include <QList>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "gui/windows/DistributionWindow.h"
#include "gui/windows/TimeGraphWindow.h"
#include "gui/windows/NeedleWindow.h"
#include "tests/gui/ChartRig.h"
#include "tests/gui/RecordingMessages.h"

namespace corvane {

namespace {

// What a window shows on the screen, as its last paints left it.
QImage OnScreen(QWidget& window) {
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The two windows show the same pixels; a failure names the step and the first pixel that differs.
void CompareOnScreen(QWidget& incremental, QWidget& whole, const QString& step) {
    const QImage drawn = OnScreen(incremental);
    const QImage reference = OnScreen(whole);
    QVERIFY2(!drawn.isNull() && drawn.size() == reference.size(), qPrintable(step));
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixel(x, y) != reference.pixel(x, y)) {
                QFAIL(qPrintable(QStringLiteral("%1: pixel %2,%3 is %4, a whole redraw gives %5")
                                     .arg(step)
                                     .arg(x)
                                     .arg(y)
                                     .arg(drawn.pixel(x, y), 8, 16)
                                     .arg(reference.pixel(x, y), 8, 16)));
            }
        }
    }
}

// Records the areas a widget is asked to paint.
class PaintAreas : public QObject {
public:
    // Paints that covered less than the given share of the window.
    int SmallerThan(const QSize& window, double share) const {
        int count = 0;
        for (const QRegion& region : regions) {
            std::int64_t area = 0;
            for (const QRect& rect : region) area += static_cast<std::int64_t>(rect.width()) * rect.height();
            if (static_cast<double>(area) < share * window.width() * window.height()) ++count;
        }
        return count;
    }

    QList<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) regions << static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// Readings about a level with a little noise, from a fixed seed: the same
// on every run.
class Noise {
public:
    float Next(float level, float relative) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        const double unit = static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 53);  // 0 to 1
        return level * (1.0f + relative * static_cast<float>(2.0 * unit - 1.0));
    }

private:
    std::uint64_t state_ = 12345;
};

void ShowBoth(QWidget& incremental, QWidget& whole, const QSize& size) {
    for (QWidget* window : {&incremental, &whole}) {
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    QCoreApplication::processEvents();
}

}  // namespace

class ChartRedrawTest : public QObject {
    Q_OBJECT
private slots:
    void timeGraphRepaintsOfWhatChangedMatchAWholeRedraw();
    void needleRepaintsOfWhatMovedMatchAWholeRedraw();
    void distributionRepaintsOfWhatMovedMatchAWholeRedraw();
};

void ChartRedrawTest::timeGraphRepaintsOfWhatChangedMatchAWholeRedraw() {
    test::SessionRig rig;
    rig.Connect();
    if (QTest::currentTestFailed()) return;
    test::RecordingMessages messages;
    TimeGraphWindow incremental(rig.session, messages);
    TimeGraphWindow whole(rig.session, messages);
    whole.SetWholeRedraw(true);
    PaintAreas areas;
    incremental.installEventFilter(&areas);
    for (TimeGraphWindow* window : {&incremental, &whole}) {
        // The test takes the samples itself, at the fake ticks it sets.
        window->findChild<QTimer*>(QStringLiteral("sampleTimer"))->stop();
        window->SetSpan(4.0f);  // the graph scrolls after 20 samples
        window->StartNewConnection();
    }
    ShowBoth(incremental, whole, QSize(500, 300));
    if (QTest::currentTestFailed()) return;

    Noise noise;
    int step = 0;
    const auto sample = [&](float value, const QString& what) {
        rig.Engine().NewValue(value);
        rig.ticks.Advance(200);
        incremental.TakeSample();
        whole.TakeSample();
        QCoreApplication::processEvents();
        CompareOnScreen(incremental, whole, QStringLiteral("%1 %2").arg(what).arg(++step));
    };
    for (int i = 0; i < 40 && !QTest::currentTestFailed(); ++i) sample(noise.Next(0.0123f, 0.01f), "noise");
    // A spike widens the automatic range, and narrows it again when it leaves.
    sample(0.05f, "spike");
    for (int i = 0; i < 30 && !QTest::currentTestFailed(); ++i) sample(noise.Next(0.0123f, 0.01f), "after the spike");
    // A steady reading: a flat line on the middle row, only the times move.
    for (int i = 0; i < 30 && !QTest::currentTestFailed(); ++i) sample(0.0123f, "steady");
    rig.SetHead(1, 1, 0);  // energy: the value labels end in J
    for (int i = 0; i < 3 && !QTest::currentTestFailed(); ++i) sample(noise.Next(0.0123f, 0.01f), "energy");
    rig.SetHead(0, 0, 0);
    for (TimeGraphWindow* window : {&incremental, &whole}) window->SetScaleIndex(20);  // 10 mW: the curve on top
    for (int i = 0; i < 5 && !QTest::currentTestFailed(); ++i) sample(noise.Next(0.0099f, 0.05f), "fixed scale");
    for (TimeGraphWindow* window : {&incremental, &whole}) window->ResetHistory();
    for (int i = 0; i < 5 && !QTest::currentTestFailed(); ++i) sample(noise.Next(0.0123f, 0.01f), "reset");
    for (TimeGraphWindow* window : {&incremental, &whole}) window->resize(430, 260);
    for (int i = 0; i < 5 && !QTest::currentTestFailed(); ++i) sample(noise.Next(0.0123f, 0.01f), "resized");
    if (QTest::currentTestFailed()) return;

    // The steady stretch repainted the time labels alone.
    QVERIFY(areas.SmallerThan(incremental.size(), 0.25) >= 20);
}

void ChartRedrawTest::needleRepaintsOfWhatMovedMatchAWholeRedraw() {
    test::SessionRig rig;
    NeedleWindow incremental(rig.session);
    NeedleWindow whole(rig.session);
    whole.SetWholeRedraw(true);
    PaintAreas areas;
    incremental.installEventFilter(&areas);
    ShowBoth(incremental, whole, QSize(NeedleWindow::kInitialWidth, NeedleWindow::kInitialHeight));
    if (QTest::currentTestFailed()) return;

    Noise noise;
    int step = 0;
    const auto read = [&](float value, const QString& what) {
        rig.Engine().NewValue(value);
        incremental.Refresh();
        whole.Refresh();
        QCoreApplication::processEvents();
        CompareOnScreen(incremental, whole, QStringLiteral("%1 %2").arg(what).arg(++step));
    };
    // Noise moves the needle by a pixel now and then; the walk by many.
    for (int i = 0; i < 40 && !QTest::currentTestFailed(); ++i) read(noise.Next(0.0123f, 0.005f), "noise");
    for (int i = 0; i < 25 && !QTest::currentTestFailed(); ++i) read(0.001f * static_cast<float>(i + 5), "walk");
    read(0.05f, "a new scale");
    read(-0.01f, "negative");
    for (NeedleWindow* window : {&incremental, &whole}) window->SetSymmetric(1);
    for (int i = 0; i < 10 && !QTest::currentTestFailed(); ++i) read(noise.Next(-0.02f, 0.2f), "symmetrical");
    for (NeedleWindow* window : {&incremental, &whole}) window->resize(400, 220);
    for (int i = 0; i < 10 && !QTest::currentTestFailed(); ++i) read(noise.Next(0.0123f, 0.2f), "resized");
    if (QTest::currentTestFailed()) return;

    // Where the needle was and is, not the whole dial.
    QVERIFY(areas.SmallerThan(incremental.size(), 0.5) >= 10);
}

void ChartRedrawTest::distributionRepaintsOfWhatMovedMatchAWholeRedraw() {
    test::SessionRig rig;
    DistributionWindow incremental(rig.session);
    DistributionWindow whole(rig.session);
    whole.SetWholeRedraw(true);
    PaintAreas areas;
    incremental.installEventFilter(&areas);
    ShowBoth(incremental, whole, QSize(480, 320));
    if (QTest::currentTestFailed()) return;

    Noise noise;
    int step = 0;
    const auto read = [&](int count, float level, const QString& what) {
        for (int i = 0; i < count; ++i) rig.Engine().NewValue(noise.Next(level, 0.01f));
        incremental.Refresh();
        whole.Refresh();
        QCoreApplication::processEvents();
        CompareOnScreen(incremental, whole, QStringLiteral("%1 %2").arg(what).arg(++step));
    };
    for (int i = 0; i < 40 && !QTest::currentTestFailed(); ++i) read(5, 0.0123f, "filling");
    for (int i = 0; i < 30 && !QTest::currentTestFailed(); ++i) read(1, 0.0123f, "one more");
    for (DistributionWindow* window : {&incremental, &whole}) window->SetSpan(DistributionSpan::Last100);
    for (int i = 0; i < 10 && !QTest::currentTestFailed(); ++i) read(3, 0.0125f, "last 100");
    for (DistributionWindow* window : {&incremental, &whole}) window->Clear();
    for (int i = 0; i < 5 && !QTest::currentTestFailed(); ++i) read(2, 0.0123f, "cleared");
    for (DistributionWindow* window : {&incremental, &whole}) window->resize(520, 300);
    for (int i = 0; i < 5 && !QTest::currentTestFailed(); ++i) read(2, 0.0123f, "resized");
    if (QTest::currentTestFailed()) return;

    // A reading more changes the summary and a bar or two, not the whole picture.
    QVERIFY(areas.SmallerThan(incremental.size(), 0.5) >= 10);
}

}  // namespace corvane

QTEST_MAIN(corvane::ChartRedrawTest)
#include "ChartRedrawTest.moc"
