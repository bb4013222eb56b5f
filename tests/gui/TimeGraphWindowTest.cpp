/*
 * Tests the time graph window without real timing. init builds a fresh SessionRig and window for
 * each test, and cleanup destroys the window first. TickWith feeds the engine a reading, moves the
 * rig's tick clock on by 200 ms, and emits the window's "sampleTimer" timeout by name, so each
 * tick adds at most one sample at a time the test controls. The tests then check History's
 * samples, Geometry's frame, curve and labels, the context menu that BuildContextMenu returns, or
 * the grabbed pixels. Dialogs opened from that menu are answered by zero-delay timers that act on
 * the active modal widget.
 */
#include "gui/windows/TimeGraphWindow.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include "measure/ScaleTable.h"
#include "tests/gui/ChartRig.h"
#include "tests/gui/FrameRig.h"
#include "tests/gui/RecordingMessages.h"

namespace corvane {

using test::CheckedTexts;
using test::CompareMenuTexts;
using test::DarkPixels;
using test::FindAction;
using test::PaintCounter;

class TimeGraphWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void samplesTheReadingEveryTickWhileConnected();
    void spanIsAskedForAndTrimsAtTheNextSample();
    void menuHoldsTheScalesOfTheHead_data();
    void menuHoldsTheScalesOfTheHead();
    void scaleChoiceFixesTheRangeAndItsCheckMark();
    void valueLabelsFollowTheEnergyMode_data();
    void valueLabelsFollowTheEnergyMode();
    void resetStartsANewChart();
    void paintsOnlyWhileVisible();
    void drawsTheCurveWhereTheGeometrySays();
    void drawsNothingOfTheCurveOutsideTheFrame();

private:
    // Connects the rig and then tells the window a new connection has started. A QVERIFY failing
    // inside it returns only from the helper, so callers check currentTestFailed afterwards.
    void Connect();
    // One timer tick 200 ms after the last, with the latest reading `value`.
    void TickWith(float value);
    // Finds the window's repeating timer by the object name "sampleTimer"; it gives null if none
    // exists.
    QTimer* SampleTimer() const;

    // Shared by every test and handed to each new window, so nothing modal can stop a test.
    test::RecordingMessages messages_;
    std::unique_ptr<test::SessionRig> rig_;
    std::unique_ptr<TimeGraphWindow> window_;
};

void TimeGraphWindowTest::init() {
    rig_ = std::make_unique<test::SessionRig>();
    window_ = std::make_unique<TimeGraphWindow>(rig_->session, messages_);
    // A fixed 500 by 300 size makes the grabbed image's size known, as checked when the curve is
    // drawn.
    window_->resize(500, 300);
}

void TimeGraphWindowTest::cleanup() {
    // The window is built on the rig's session, so it is destroyed before the rig.
    window_.reset();
    rig_.reset();
}

void TimeGraphWindowTest::Connect() {
    rig_->Connect();
    window_->StartNewConnection();  // as the main window does after a connection
}

QTimer* TimeGraphWindowTest::SampleTimer() const { return window_->findChild<QTimer*>(QStringLiteral("sampleTimer")); }

void TimeGraphWindowTest::TickWith(float value) {
    rig_->Engine().NewValue(value);
    // Moving the clock before the timeout gives each new sample a time 0.2 s after the last tick.
    rig_->ticks.Advance(200);
    // Emitting timeout directly samples at once; the real 200 ms interval never has to pass.
    QVERIFY(QMetaObject::invokeMethod(SampleTimer(), "timeout"));
}

void TimeGraphWindowTest::samplesTheReadingEveryTickWhileConnected() {
    QTimer* timer = SampleTimer();
    QVERIFY(timer != nullptr);
    QVERIFY(timer->isActive());  // from construction on, shown or hidden
    QCOMPARE(timer->interval(), 200);

    // The clock moves even while disconnected, but no sample is taken.
    TickWith(0.5f);
    QVERIFY(window_->History().Samples().empty());  // no meter, no sample

    Connect();
    // A failed Connect leaves the test here rather than running on without a meter.
    if (QTest::currentTestFailed()) return;
    // Before the meter's first reading the latest value is none of its own.
    rig_->ticks.Advance(200);
    QVERIFY(QMetaObject::invokeMethod(SampleTimer(), "timeout"));
    QVERIFY(window_->History().Samples().empty());
    TickWith(0.5f);
    TickWith(0.7f);
    // The empty tick took no sample, so the two readings sit at 0.4 s and 0.6 s, 200 ms apart.
    QCOMPARE(window_->History().Samples(), (std::vector<GraphPoint>{{0.4f, 0.5f}, {0.6f, 0.7f}}));

    // Disconnected, the picture stays as it was.
    (void)rig_->session.Disconnect().get();
    TickWith(0.9f);
    QCOMPARE(window_->History().Samples().size(), std::size_t{2});
}

void TimeGraphWindowTest::spanIsAskedForAndTrimsAtTheNextSample() {
    Connect();
    if (QTest::currentTestFailed()) return;
    // Twenty ticks at 1.0 give twenty samples, none of them trimmed yet.
    for (int i = 0; i < 20; ++i) TickWith(1.0f);
    QCOMPARE(window_->History().Samples().size(), std::size_t{20});

    QString caption;
    QString shown;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        caption = dialog->windowTitle();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("number"));
        shown = edit->text();
        edit->setText(QStringLiteral("0.5"));
        // The dialog is accepted through its accept slot, called by name.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    std::unique_ptr<QMenu> menu = window_->BuildContextMenu();
    FindAction(*menu, QStringLiteral("Set X Axis..."))->trigger();
    QCOMPARE(caption, QStringLiteral("Set X Axis..."));
    // The dialog opens with the current span, "200", before it is changed to 0.5.
    QCOMPARE(shown, QStringLiteral("200"));
    QCOMPARE(window_->Span(), 0.5f);
    // Setting the span trims nothing at once; trimming waits for the next sample.
    QCOMPARE(window_->History().Samples().size(), std::size_t{20});

    // What is less than a whole second older than the newest stays: five or
    // six samples, as the times' rounding falls.
    TickWith(1.0f);
    const std::vector<GraphPoint>& samples = window_->History().Samples();
    QVERIFY(samples.back().time - samples.front().time < 1.0f);
    QVERIFY(samples.size() >= 5);

    // The next number dialog is cancelled, so the span stays at 0.5.
    test::CancelNumberDialog();
    FindAction(*menu, QStringLiteral("Set X Axis..."))->trigger();
    QCOMPARE(window_->Span(), 0.5f);
}

void TimeGraphWindowTest::menuHoldsTheScalesOfTheHead_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("scaleShifted");
    // mode -1 is a head not yet identified, scaleShifted picks the shifted scale list, and texts
    // are the menu's item texts in order.
    QTest::addColumn<QStringList>("texts");  // empty: no menu

    const QString micro = QStringLiteral("\u00B5");
    const QString power = "Scale[Auto,30 mW,100 mW,300 mW,1 W,3 W,10 W,30 W,100 W,300 W,1 KW,3 KW,10 KW]";
    const QString energy =
        "Scale[Auto,100  " + micro + "J,300 " + micro +
        "J,1 mJ,3 mJ,10 mJ,30 mJ,100 mJ,300 mJ,|,1 J,3J,10 J,30 J,100 J,300 J,1 KJ,3 KJ,10 KJ,30 KJ]";
    const QString lowPower = "Scale[Auto,3 " + micro + "W,10 " + micro + "W,30 " + micro + "W,100 " + micro + "W,300 " +
                             micro + "W,1 mW,3 mW,10 mW,30 mW,100 mW,300 mW,1 W,3 W]";
    const QStringList commands = {"Set X Axis...", "Reset Histo"};

    // With no connection the window builds no menu, so nothing is compared.
    QTest::newRow("not connected") << false << 0 << 0 << QStringList();
    // An unidentified head lists all three scale lists after the two commands.
    QTest::newRow("not identified") << true << -1 << 0 << commands + QStringList{power, energy, lowPower};
    QTest::newRow("power") << true << 0 << 0 << commands + QStringList{power};
    QTest::newRow("shifted power head") << true << 0 << 1 << commands + QStringList{lowPower};
    QTest::newRow("energy") << true << 1 << 0 << commands + QStringList{energy};
    // In the energy mode the shift makes no difference: the energy list stays.
    QTest::newRow("shifted head in energy") << true << 1 << 1 << commands + QStringList{energy};
    QTest::newRow("photodiode") << true << 2 << 0 << commands + QStringList{lowPower};
}

void TimeGraphWindowTest::menuHoldsTheScalesOfTheHead() {
    QFETCH(bool, connected);
    QFETCH(int, mode);
    QFETCH(int, scaleShifted);
    QFETCH(QStringList, texts);
    if (connected) Connect();
    if (QTest::currentTestFailed()) return;
    // The second argument is 1 only in the energy mode, as in the other tests.
    rig_->SetHead(mode, mode == 1 ? 1 : 0, scaleShifted);

    // BuildContextMenu returns a menu the caller owns; the comparison takes its texts exactly,
    // spaces included.
    CompareMenuTexts(window_->BuildContextMenu().get(), texts);
}

void TimeGraphWindowTest::scaleChoiceFixesTheRangeAndItsCheckMark() {
    Connect();
    if (QTest::currentTestFailed()) return;
    // Each step picks a menu text under one head mode and expects that ScaleIndex. "Auto" gives
    // -1, and, for example, "10 mW" under mode 2 gives 20.
    struct Step {
        int mode;
        const char* choice;
        int scaleIndex;
    } steps[] = {
        {0, "30 mW", 21},
        {0, "Auto", -1},
        {1, "100 mJ", 22},
        {2, "10 mW", 20},
    };
    for (const Step& step : steps) {
        rig_->SetHead(step.mode, step.mode == 1 ? 1 : 0, 0);
        std::unique_ptr<QMenu> menu = window_->BuildContextMenu();
        QAction* action = FindAction(*menu, QString::fromLatin1(step.choice));
        QVERIFY2(action != nullptr, step.choice);
        action->trigger();
        QCOMPARE(window_->ScaleIndex(), step.scaleIndex);
        // A freshly built menu must carry exactly one check mark, on the choice just made.
        QCOMPARE(CheckedTexts(*window_->BuildContextMenu()), QStringList{QString::fromLatin1(step.choice)});
    }

    // 10 mW: a range from 0 to 0.01, a reading of 0.02 on the top inner line.
    rig_->SetHead(0, 0, 0);
    // Set directly, without the menu, this is the 10 mW index from the steps above.
    window_->SetScaleIndex(20);
    TickWith(0.005f);
    TickWith(0.02f);
    const TimeGraphGeometry geometry = window_->Geometry();
    QCOMPARE(geometry.valueLabels.front().text, std::string("10.00 mW"));
    QCOMPARE(geometry.valueLabels.back().text, std::string("0.0000 pW"));
    // 0.02 lies above the range's top, so the last curve point is drawn one pixel inside the
    // frame's top.
    QCOMPARE(geometry.curve.back().y, geometry.frame.top + 1);
}

void TimeGraphWindowTest::valueLabelsFollowTheEnergyMode_data() {
    QTest::addColumn<int>("energyMode");
    QTest::addColumn<QString>("top");
    QTest::newRow("power") << 0 << "3.000 W";
    QTest::newRow("energy") << 1 << "3.000 J";
}

void TimeGraphWindowTest::valueLabelsFollowTheEnergyMode() {
    QFETCH(int, energyMode);
    QFETCH(QString, top);
    Connect();
    if (QTest::currentTestFailed()) return;
    rig_->SetHead(energyMode, energyMode, 0);
    // With index 25, the top label reads 3.000, in watts or in joules depending on the energy
    // mode.
    window_->SetScaleIndex(25);
    TickWith(1.0f);
    QCOMPARE(QString::fromStdString(window_->Geometry().valueLabels.front().text), top);
}

void TimeGraphWindowTest::resetStartsANewChart() {
    Connect();
    if (QTest::currentTestFailed()) return;
    for (int i = 0; i < 5; ++i) TickWith(1.0f);

    std::unique_ptr<QMenu> menu = window_->BuildContextMenu();
    FindAction(*menu, QStringLiteral("Reset Histo"))->trigger();
    const TimeGraphGeometry empty = window_->Geometry();
    // Reset leaves the eight grid lines but no curve and no labels.
    QCOMPARE(empty.gridLines.size(), std::size_t{8});
    QVERIFY(empty.curve.empty() && empty.timeLabels.empty() && empty.valueLabels.empty());

    TickWith(2.0f);
    // The new chart's time starts again: the first sample after reset sits at 0.2 s.
    QCOMPARE(window_->History().Samples(), (std::vector<GraphPoint>{{0.2f, 2.0f}}));

    // The latest value is the meter's own: a new chart takes it at the next
    // tick, also when no reading has come since (an energy head between pulses).
    FindAction(*menu, QStringLiteral("Reset Histo"))->trigger();
    rig_->ticks.Advance(200);
    QVERIFY(QMetaObject::invokeMethod(SampleTimer(), "timeout"));
    // The second reset resamples the last reading, 2.0, at 0.2 s, although no NewValue came in
    // between.
    QCOMPARE(window_->History().Samples(), (std::vector<GraphPoint>{{0.2f, 2.0f}}));
}

void TimeGraphWindowTest::paintsOnlyWhileVisible() {
    Connect();
    if (QTest::currentTestFailed()) return;
    PaintCounter counter;
    // The counter's paint count rises with every paint event the window receives.
    window_->installEventFilter(&counter);

    TickWith(1.0f);
    QCoreApplication::processEvents();
    // A tick while hidden must not paint, even once pending events have run.
    QCOMPARE(counter.paints, 0);

    window_->Show(true);
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QCoreApplication::processEvents();
    const int shown = counter.paints;
    TickWith(2.0f);
    // The repaint after a tick is queued, so QTRY waits for the count to pass the value it had
    // once shown.
    QTRY_VERIFY(counter.paints > shown);
    window_->removeEventFilter(&counter);
}

void TimeGraphWindowTest::drawsTheCurveWhereTheGeometrySays() {
    Connect();
    if (QTest::currentTestFailed()) return;
    for (const float value : {0.0f, 1.0f, 0.5f, 0.25f}) TickWith(value);

    const TimeGraphGeometry geometry = window_->Geometry();
    // Four ticks give four curve points, each traced in blue in the image below.
    QCOMPARE(geometry.curve.size(), std::size_t{4});
    const QImage image = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(500, 300));

    const QRgb blue = qRgb(0, 0, 255);
    // Every point but the last is checked for a blue pixel; a failure names its x and y.
    for (std::size_t i = 0; i + 1 < geometry.curve.size(); ++i) {
        const GraphPixel& pixel = geometry.curve[i];
        QVERIFY2(image.pixel(pixel.x, pixel.y) == blue, qPrintable(QStringLiteral("%1,%2").arg(pixel.x).arg(pixel.y)));
    }
    // The frame's outline, the white margin outside it, and the labels.
    const PlotRect& frame = geometry.frame;
    QCOMPARE(image.pixel(frame.left + 30, frame.top), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(frame.right - 1, frame.top + 30), qRgb(0, 0, 0));
    // The frame's right column and bottom row are white, while the column just inside the right
    // edge is black, so right and bottom lie just outside the outline.
    QCOMPARE(image.pixel(frame.right, frame.top + 30), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(frame.right - 10, frame.bottom), qRgb(255, 255, 255));
    QVERIFY(DarkPixels(image, QRect(0, frame.top - 8, frame.left - 2, 16)) > 10);  // top value label
    QVERIFY(DarkPixels(image, QRect(frame.left - 20, frame.bottom + 6, 40, image.height() - frame.bottom - 6)) >
            10);                                                       // first time label
    // Nothing dark lies in the band more than ten pixels above the frame.
    QCOMPARE(DarkPixels(image, QRect(0, 0, 500, frame.top - 10)), 0);  // above the plot
}

// A curve that swings steeply between the range's ends, starting and ending
// at its minimum: no pixel of it lies below, left or right of the frame (a
// polyline through the points drew a pixel below the frame at the sharp
// bottoms).
void TimeGraphWindowTest::drawsNothingOfTheCurveOutsideTheFrame() {
    Connect();
    if (QTest::currentTestFailed()) return;
    // Fifteen ticks alternate 0 and 1, so the first and the last points (i 0 and 14) both sit at
    // the minimum.
    for (int i = 0; i < 15; ++i) TickWith(i % 2 == 0 ? 0.0f : 1.0f);

    const PlotRect frame = window_->Geometry().frame;
    const QImage image = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb blue = qRgb(0, 0, 255);
    // A reading at the minimum lands on the row just above frame.bottom.
    QCOMPARE(image.pixel(frame.right - 1, frame.bottom - 1), blue);  // the last point, on the bottom line
    QCOMPARE(image.pixel(frame.left, frame.bottom - 1), blue);       // the first one
    // Two columns beyond each side are scanned as well, so a stray pixel just outside a corner is
    // also caught.
    for (int x = frame.left - 2; x <= frame.right + 1; ++x) {
        QVERIFY2(image.pixel(x, frame.bottom) != blue, qPrintable(QStringLiteral("below, at x %1").arg(x)));
    }
    // The scan runs from two rows above the frame to one row below it, on both the column left of
    // the frame and its right column.
    for (int y = frame.top - 2; y <= frame.bottom + 1; ++y) {
        QVERIFY2(image.pixel(frame.left - 1, y) != blue, qPrintable(QStringLiteral("left, at y %1").arg(y)));
        QVERIFY2(image.pixel(frame.right, y) != blue, qPrintable(QStringLiteral("right, at y %1").arg(y)));
    }
}

}  // namespace corvane

QTEST_MAIN(corvane::TimeGraphWindowTest)
#include "TimeGraphWindowTest.moc"
