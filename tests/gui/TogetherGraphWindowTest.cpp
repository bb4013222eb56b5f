/*
 * Checks a graph window that takes samples of named curves, each with a unit and an optional
 * value, and keeps their history over a span of time. It lays that history out as a geometry of
 * strips, curve lines and a legend, paints it, and describes the latest values as text. It also
 * offers a context menu that asks for a new span or clears the history. The fixture feeds the
 * curves and the clock through lambdas over its own members. Each Tick changes those members and
 * then samples, and painted pixels are checked against the points the geometry reports.
 */
#include "gui/windows/TogetherGraphWindow.h"

#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include "gui/charts/TogetherGraphPainter.h"
#include "tests/gui/ChartRig.h"
#include "tests/gui/FrameRig.h"
#include "tests/gui/RecordingMessages.h"

namespace corvane {

using test::CompareMenuTexts;
using test::FindAction;

class TogetherGraphWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void samplesEveryTickShownOrHidden();
    void drawsEachCurveInItsColourWhereTheGeometrySays();
    void describesTheLatestValues();
    void menuAsksTheSpanAndResetClears();

private:
    // One sample a quarter of a second after the last, of the curves A (in W) and B (in %).
    void Tick(std::optional<double> a, std::optional<double> b);

    test::RecordingMessages messages_;
    // Read by the window's curve provider at each sample, so assigning to it changes what the next
    // sample sees.
    std::vector<CurveSample> curves_;
    // Set to 100 before the window is made, and history times count from that value. One Tick
    // brings the clock to 100.25 and the history to {0.25}.
    double now_ = 100.0;
    // Made afresh in init and destroyed in cleanup, so each test starts with an empty history and
    // the default span.
    std::unique_ptr<TogetherGraphWindow> window_;
};

namespace {

// Taken as a bare RGB value so it compares directly with pixels of an RGB32 image.
QRgb ColourOf(std::size_t curve) { return TogetherCurvePen(curve).color().rgb(); }

// Whether a pixel within one of (x, y) has the colour: a 2-pixel pen lies to one side of its line.
bool NearPixel(const QImage& image, const GraphPixel& at, QRgb colour) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (image.pixel(at.x + dx, at.y + dy) == colour) return true;
        }
    }
    return false;
}

// Counts both edges, because QRect's bottom and right are its last row and column.
int PixelsOf(const QImage& image, const QRect& area, QRgb colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) count += image.pixel(x, y) == colour ? 1 : 0;
    }
    return count;
}

}  // namespace

void TogetherGraphWindowTest::init() {
    now_ = 100.0;
    curves_.clear();
    // Both lambdas capture the fixture, so the window sees each later change to curves_ and now_.
    window_ = std::make_unique<TogetherGraphWindow>([this] { return curves_; }, messages_, [this] { return now_; });
    // Fixes the size so that the grabbed image is 500 x 400 pixels.
    window_->resize(500, 400);
}

void TogetherGraphWindowTest::cleanup() { window_.reset(); }

void TogetherGraphWindowTest::Tick(std::optional<double> a, std::optional<double> b) {
    // Replaces both curves at every tick. A value of nullopt stands for a curve with no reading at
    // that moment.
    curves_ = {{"A", "W", a}, {"B", "%", b}};
    now_ += 0.25;
    // Samples at once instead of waiting for the half-second timer.
    window_->TakeSample();
}

void TogetherGraphWindowTest::samplesEveryTickShownOrHidden() {
    auto* timer = window_->findChild<QTimer*>(QStringLiteral("sampleTimer"));
    QVERIFY(timer != nullptr);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 500);  // twice a second: about a sample a pixel over 200 s
    // The timer already runs while the window has never been shown.
    QVERIFY(!window_->isVisible());

    curves_ = {{"A", "W", 1.0}};
    now_ += 0.25;
    // Firing the timer's signal by hand drives one sample. The clock then reads 100.25, so the
    // history holds 0.25.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    QCOMPARE(window_->History().Times(), std::vector<double>{0.25});
    QCOMPARE(window_->History().Curves().size(), std::size_t{1});
    QCOMPARE(window_->Span(), 200.0f);
}

void TogetherGraphWindowTest::drawsEachCurveInItsColourWhereTheGeometrySays() {
    Tick(1.0, 50.0);
    Tick(3.0, 60.0);
    Tick(2.0, 70.0);
    // A has no reading at its fourth sample, so its line must break there.
    Tick(std::nullopt, 80.0);
    Tick(1.0, 90.0);

    const TogetherGraphGeometry geometry = window_->Geometry();
    // Two strips because the curves have different units, W and %.
    QCOMPARE(geometry.strips.size(), std::size_t{2});
    QCOMPARE(geometry.curves.size(), std::size_t{2});
    // Converted so that pixel() returns values comparable with the pen colours.
    const QImage image = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(500, 400));

    const QRgb a = ColourOf(0);
    const QRgb b = ColourOf(1);
    QVERIFY(a != b);
    for (const CurveLines& curve : geometry.curves) {
        for (const std::vector<GraphPixel>& line : curve.lines) {
            for (const GraphPixel& point : line) {
                // The curve's colour field is an index that picks both its pen and its legend
                // entry.
                QVERIFY2(NearPixel(image, point, ColourOf(curve.colour)),
                         qPrintable(QStringLiteral("curve %1 at %2,%3").arg(curve.colour).arg(point.x).arg(point.y)));
            }
        }
        const GraphSegment& swatch = geometry.legend[curve.colour].swatch;
        QVERIFY(NearPixel(image, {(swatch.first.x + swatch.last.x) / 2, swatch.first.y}, ColourOf(curve.colour)));
    }

    // A is broken at its fourth sample: nothing of it between its third point and its fifth.
    const std::vector<std::vector<GraphPixel>>& linesOfA = geometry.curves[0].lines;
    QCOMPARE(linesOfA.size(), std::size_t{2});
    const PlotRect& stripOfA = geometry.strips[0].frame;
    // Moved 2 pixels in from each broken end, so the pen drawn at those end points stays outside
    // the counted area.
    const QRect gap(QPoint(linesOfA[0].back().x + 2, stripOfA.top), QPoint(linesOfA[1].front().x - 2, stripOfA.bottom));
    // Makes sure the gap really spans some pixels, so a zero count means something.
    QVERIFY(gap.width() > 20);
    QCOMPARE(PixelsOf(image, gap, a), 0);
    // Each curve in its own unit's strip.
    const PlotRect& stripOfB = geometry.strips[1].frame;
    QCOMPARE(PixelsOf(image, QRect(stripOfA.left, stripOfA.top, stripOfA.Width(), stripOfA.Height()), b), 0);
    QCOMPARE(PixelsOf(image, QRect(stripOfB.left, stripOfB.top, stripOfB.Width(), stripOfB.Height()), a), 0);
}

void TogetherGraphWindowTest::describesTheLatestValues() {
    QCOMPARE(window_->accessibleDescription(), QStringLiteral("No readings"));
    Tick(1.0, 50.0);
    // The expected texts show A with three decimals and B with two.
    QCOMPARE(window_->accessibleDescription(), QStringLiteral("A: 1.000 W; B: 50.00 %"));
    Tick(std::nullopt, 98.5);
    QCOMPARE(window_->accessibleDescription(), QStringLiteral("A: no reading; B: 98.50 %"));
}

void TogetherGraphWindowTest::menuAsksTheSpanAndResetClears() {
    // Four ticks move the clock to 101, giving a history of 0.25, 0.5, 0.75 and 1.0.
    for (int i = 0; i < 4; ++i) Tick(1.0, 50.0);
    std::unique_ptr<QMenu> menu = window_->BuildContextMenu();
    CompareMenuTexts(menu.get(), {QStringLiteral("Set X Axis..."), QStringLiteral("Reset Histo")});

    QString shown;
    // A zero-delay timer runs once the dialog opened by the trigger below has started its own
    // event loop. It fills and accepts that dialog.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("number"));
        // The dialog shows the current span, which is 200.
        shown = edit->text();
        edit->setText(QStringLiteral("0.5"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    FindAction(*menu, QStringLiteral("Set X Axis..."))->trigger();
    QCOMPARE(shown, QStringLiteral("200"));
    // The new span is taken at once, but the history is not trimmed until the next sample.
    QCOMPARE(window_->Span(), 0.5f);
    // Taken at the next sample: of samples a quarter second apart, the one
    // half a second older goes.
    Tick(1.0, 50.0);
    // At time 1.25 with a span of 0.5, the samples at 0.75 and earlier go, and 1.0 and 1.25 stay.
    QCOMPARE(window_->History().Times(), (std::vector<double>{1.0, 1.25}));

    FindAction(*menu, QStringLiteral("Reset Histo"))->trigger();
    QVERIFY(window_->History().Times().empty());
    QVERIFY(window_->History().Curves().empty());
    QVERIFY(window_->Geometry().curves.empty());
    const QImage image = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // No pixel of the first curve's colour is left anywhere in the painted window.
    QCOMPARE(PixelsOf(image, image.rect(), ColourOf(0)), 0);
    QCOMPARE(window_->accessibleDescription(), QStringLiteral("No readings"));

    Tick(2.0, 60.0);
    // Times count again from the clock at the reset, 101.25, so the next tick at 101.5 is stored
    // as 0.25.
    QCOMPARE(window_->History().Times(), std::vector<double>{0.25});
}

}  // namespace corvane

QTEST_MAIN(corvane::TogetherGraphWindowTest)
#include "TogetherGraphWindowTest.moc"
