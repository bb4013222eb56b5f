#include "gui/windows/DistributionWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QtTest>

#include "gui/charts/DistributionPainter.h"
#include "tests/gui/ChartRig.h"

namespace corvane {

using test::PaintCounter;

namespace {

QAction* MenuItem(const DistributionWindow& window, const QString& text) {
    return test::FindAction(*window.ContextMenu(), text);
}

QStringList CheckedItems(const DistributionWindow& window) { return test::CheckedTexts(*window.ContextMenu()); }

// Readings first to last, each the value of its own number.
void Feed(MeterSession& session, int first, int last) {
    for (int v = first; v <= last; ++v) session.EngineForTests().NewValue(static_cast<float>(v));
}

double MeanOf(int first, int last) { return (first + last) / 2.0; }

// Where the tallest bar of a picture stands across the bars' whole width:
// 0 at the left edge of the leftmost bar, 1 at the right edge of the
// rightmost; NaN when there is no bar.
double TallestBarPlace(const QImage& image) {
    const QRgb bar = kDistributionBarColour.rgb();
    int left = image.width();
    int right = -1;
    int top = image.height();
    std::vector<int> tallestColumns;
    for (int x = 0; x < image.width(); ++x) {
        int columnTop = image.height();
        for (int y = 0; y < image.height() && columnTop == image.height(); ++y) {
            if (image.pixel(x, y) == bar) columnTop = y;
        }
        if (columnTop == image.height()) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        if (columnTop < top) tallestColumns.clear();
        if (columnTop <= top) tallestColumns.push_back(x);
        top = std::min(top, columnTop);
    }
    if (tallestColumns.empty()) return std::numeric_limits<double>::quiet_NaN();
    const double middle = (tallestColumns.front() + tallestColumns.back() + 1) / 2.0;
    return (middle - left) / (right + 1 - left);
}

}  // namespace

class DistributionWindowTest : public QObject {
    Q_OBJECT
private slots:
    void menuChoicesTakeTheirReadings_data();
    void menuChoicesTakeTheirReadings();
    void clearCountsFromTheNextReading();
    void hiddenOrUnchangedWindowDoesNotPaint();
    void tallestBarStandsOverTheMode_data();
    void tallestBarStandsOverTheMode();
};

void DistributionWindowTest::menuChoicesTakeTheirReadings_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("mean");
    QTest::addColumn<int>("span");
    QTest::newRow("100") << QStringLiteral("Last 100 readings") << 100 << MeanOf(11901, 12000) << 0;
    QTest::newRow("1000") << QStringLiteral("Last 1000 readings") << 1000 << MeanOf(11001, 12000) << 1;
    QTest::newRow("10000") << QStringLiteral("Last 10000 readings") << 10000 << MeanOf(2001, 12000) << 2;
    QTest::newRow("run") << QStringLiteral("Current statistics run") << 500 << MeanOf(11501, 12000) << 3;
}

// 12000 readings, a statistics run started before the last 500.
void DistributionWindowTest::menuChoicesTakeTheirReadings() {
    QFETCH(QString, item);
    QFETCH(int, count);
    QFETCH(double, mean);
    QFETCH(int, span);
    test::SessionRig rig;
    DistributionWindow window(rig.session);
    QCOMPARE(window.windowTitle(), QStringLiteral("Distribution"));
    QCOMPARE(CheckedItems(window), QStringList{QStringLiteral("Last 1000 readings")});
    window.Show(true);
    Feed(rig.session, 1, 11500);
    rig.Engine().StartStatistics();
    Feed(rig.session, 11501, 12000);

    MenuItem(window, item)->trigger();
    QCOMPARE(window.Shown().count, count);
    QCOMPARE(window.Shown().mean, mean);
    QCOMPARE(static_cast<int>(window.Span()), span);
    QCOMPARE(CheckedItems(window), QStringList{item});
    // The layout record's way back gives the same choice.
    window.SetSpan(DistributionSpan::Last1000);
    window.SetSpan(DistributionSpanFromInt(span));
    QCOMPARE(window.Shown().count, count);
    QCOMPARE(CheckedItems(window), QStringList{item});
}

void DistributionWindowTest::clearCountsFromTheNextReading() {
    test::SessionRig rig;
    DistributionWindow window(rig.session);
    window.Show(true);
    rig.Engine().StartStatistics();
    Feed(rig.session, 1, 50);
    MenuItem(window, QStringLiteral("Clear"))->trigger();
    QCOMPARE(window.Shown().count, 0);
    Feed(rig.session, 51, 70);

    for (const QString& item : {QStringLiteral("Last 100 readings"), QStringLiteral("Last 10000 readings"),
                                QStringLiteral("Current statistics run")}) {
        MenuItem(window, item)->trigger();
        QCOMPARE(window.Shown().count, 20);
        QCOMPARE(window.Shown().mean, MeanOf(51, 70));
    }
    // A run started after the clearing counts from its own start.
    rig.Engine().StartStatistics();
    Feed(rig.session, 71, 80);
    window.Refresh();
    QCOMPARE(window.Shown().count, 10);
}

// A hidden window neither counts nor paints and catches up when shown; a
// visible one paints again only when readings came.
void DistributionWindowTest::hiddenOrUnchangedWindowDoesNotPaint() {
    test::SessionRig rig;
    DistributionWindow window(rig.session);
    PaintCounter counter;
    window.installEventFilter(&counter);
    Feed(rig.session, 1, 10);
    window.Refresh();
    QCoreApplication::processEvents();
    QCOMPARE(window.Shown().count, 0);
    QCOMPARE(counter.paints, 0);

    window.Show(true);
    QCOMPARE(window.Shown().count, 10);
    QTRY_VERIFY(counter.paints > 0);
    const int paintsWhenShown = counter.paints;
    window.Refresh();
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, paintsWhenShown);

    Feed(rig.session, 11, 11);
    window.Refresh();
    QTRY_COMPARE(counter.paints, paintsWhenShown + 1);
    QCOMPARE(window.Shown().count, 11);
}

void DistributionWindowTest::tallestBarStandsOverTheMode_data() {
    QTest::addColumn<int>("modeStep");
    QTest::newRow("low") << 100;
    QTest::newRow("middle") << 500;
    QTest::newRow("high") << 850;
}

// Readings spread evenly over 0 to 0.999 W in steps of 1 mW, with 400 more
// on one step: the picture's tallest bar stands where that step lies
// across the bars.
void DistributionWindowTest::tallestBarStandsOverTheMode() {
    QFETCH(int, modeStep);
    test::SessionRig rig;
    DistributionWindow window(rig.session);
    window.resize(600, 400);
    window.Show(true);
    for (int step = 0; step < 1000; ++step) rig.Engine().NewValue(static_cast<float>(step) / 1000.0f);
    for (int i = 0; i < 400; ++i) rig.Engine().NewValue(static_cast<float>(modeStep) / 1000.0f);
    MenuItem(window, QStringLiteral("Last 10000 readings"))->trigger();
    QCOMPARE(window.Shown().count, 1400);

    const double place = TallestBarPlace(window.grab().toImage());
    QVERIFY2(std::fabs(place - modeStep / 1000.0) < 0.06, qPrintable(QString::number(place)));
}

}  // namespace corvane

QTEST_MAIN(corvane::DistributionWindowTest)
#include "DistributionWindowTest.moc"
