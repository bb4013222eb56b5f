#include <QFont>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QtTest>

#include "gui/windows/StatisticsWindow.h"
#include "gui/windows/StatusWindow.h"
#include "measure/AcquisitionEngine.h"
#include "session/MeterSession.h"
#include "tests/support/RecordingObserver.h"

namespace corvane {

namespace {

int ShownFontHeight(const TextWindow& window) {
    return window.findChild<QPlainTextEdit*>(QStringLiteral("report"))->font().pixelSize();
}

QAction* MenuItem(const TextWindow& window, const QString& menu, const QString& item) {
    for (QAction* top : window.MenuBar()->actions()) {
        if (top->text() != menu) continue;
        for (QAction* action : top->menu()->actions()) {
            if (action->text() == item) return action;
        }
    }
    return nullptr;
}

}  // namespace

class TextWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void reportsRefreshWhileHidden();
    void fontUpStopsAtTheLargestASettingsFileHoldsAndDownAtTwo();
    void statisticsMenuAsksTheMainWindow();
    void statusShowsTheWholeReportAtItsDefaultSize();

private:
    test::RecordingObserver observer_;
};

// Both windows rebuild their reports on their own once a second, so a
// window shown after an hour shows the present, not the hour-old text.
void TextWindowsTest::reportsRefreshWhileHidden() {
    MeterSession session(observer_);
    StatisticsWindow statistics(session);
    StatusWindow status(session);
    QVERIFY(!statistics.isVisible() && !status.isVisible());
    QVERIFY(statistics.Text().contains(QStringLiteral("Maximum: Out\n")));
    QVERIFY(status.Text().startsWith(QStringLiteral("Detector Name : No Detector\n")));

    session.EngineForTests().Store().Update([](DeviceState& s, DeviceMemoryImage&) {
        s.wavelength = 532;
        s.detectorName = "CV-30";
    });
    session.StartStatistics();
    session.EngineForTests().NewValue(2e-6f);
    QTRY_VERIFY(status.Text().contains(QStringLiteral("Lambda : 532 nm\n")));
    QVERIFY(status.Text().startsWith(QStringLiteral("Detector Name : CV-30\n")));
    // The meter's prefix for micro is an 8-bit character; the window shows it as such.
    QTRY_VERIFY(statistics.Text().startsWith(QStringLiteral("Value: 2.0000 \u00B5W\n")));
    QVERIFY(!statistics.isVisible() && !status.isVisible());
    QVERIFY(!statistics.Text().contains(QLatin1Char('\r')));
}

void TextWindowsTest::fontUpStopsAtTheLargestASettingsFileHoldsAndDownAtTwo() {
    MeterSession session(observer_);
    StatusWindow window(session);
    QCOMPARE(window.FontHeight(), 14);
    QCOMPARE(ShownFontHeight(window), 14);
    QAction* up = MenuItem(window, QStringLiteral("Font"), QStringLiteral("UP"));
    QAction* down = MenuItem(window, QStringLiteral("Font"), QStringLiteral("Down"));
    QVERIFY(up && down);
    for (int i = 0; i < 20; ++i) up->trigger();
    QCOMPARE(window.FontHeight(), 54);
    QCOMPARE(ShownFontHeight(window), 54);
    // Not beyond what a settings file may hold, so a saved layout loads again.
    for (int i = 0; i < 200; ++i) up->trigger();
    QCOMPARE(window.FontHeight(), 400);
    for (int i = 0; i < 200; ++i) down->trigger();
    QCOMPARE(window.FontHeight(), 2);
    QCOMPARE(ShownFontHeight(window), 2);
    // A height from a layout record takes effect at once.
    window.SetFontHeight(20);
    QCOMPARE(ShownFontHeight(window), 20);
}

void TextWindowsTest::statisticsMenuAsksTheMainWindow() {
    MeterSession session(observer_);
    StatisticsWindow window(session);
    QSignalSpy starts(&window, &StatisticsWindow::startRequested);
    QSignalSpy stops(&window, &StatisticsWindow::stopRequested);
    MenuItem(window, QStringLiteral("Statistics"), QStringLiteral("Start"))->trigger();
    MenuItem(window, QStringLiteral("Statistics"), QStringLiteral("Stop"))->trigger();
    QCOMPARE(starts.count(), 1);
    QCOMPARE(stops.count(), 1);
    QVERIFY(MenuItem(window, QStringLiteral("Statistics"), QStringLiteral("Start")) == window.StartAction());
    // The status window has the font menu only.
    StatusWindow status(session);
    QCOMPARE(status.MenuBar()->actions().size(), 1);
}

// The report's every line, "Max Analog Out Range" last, fits the default
// size without scrolling; a stored rectangle still wins.
void TextWindowsTest::statusShowsTheWholeReportAtItsDefaultSize() {
    MeterSession session(observer_);
    session.EngineForTests().Store().Update([](DeviceState& s, DeviceMemoryImage&) {
        s.detectorName = "CV-30";
        s.analogOutDelay = 10;
        s.attenuator = 1;
    });
    StatusWindow window(session);
    const QSize defaultSize = window.size();
    window.Show(true);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), defaultSize);
    QVERIFY(window.Text().contains(QStringLiteral("\nMax Analog Out Range: ")));
    const auto* report = window.findChild<QPlainTextEdit*>(QStringLiteral("report"));
    QTRY_COMPARE(report->document()->blockCount(), window.Text().count(QLatin1Char('\n')) + 1);
    QCOMPARE(report->verticalScrollBar()->maximum(), 0);
    QCOMPARE(report->horizontalScrollBar()->maximum(), 0);

    window.LoadPlacement({1, {40, 50, 40 + 220, 50 + 150}});
    QCOMPARE(window.frameGeometry(), QRect(40, 50, 220, 150));
    QVERIFY(report->verticalScrollBar()->maximum() > 0);
}

}  // namespace corvane

QTEST_MAIN(corvane::TextWindowsTest)
#include "TextWindowsTest.moc"
