/*
 * Checks tool windows, which are top-level windows with a title, a shown flag and a stored
 * rectangle. The tests cover how Show, HideKeepingShown and close change that flag. They check
 * that LoadPlacement moves and sizes a window before it first appears, brings a lost window back,
 * and never lets it shrink below its contents. They also cover how a window never shown reports
 * its home position. OuterPlacement is checked to keep the outer rectangle steady when the window
 * manager's frame only becomes known later. Table-driven cases pin down where KeepOnScreen and
 * BesideFrame put a rectangle on a given set of screens.
 */
#include "gui/windows/ToolWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

namespace corvane {

namespace {

// Turns width and height into right and bottom edges: At(1, 40, 50, 300, 200) gives shown 1 with
// {40, 50, 340, 250}.
ToolWindowPlacement At(int shown, int left, int top, int width, int height) {
    return {shown, {left, top, left + width, top + height}};
}

// The primary screen's available area, which leaves out areas such as task bars.
QRect PrimaryArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

}  // namespace

class ToolWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startsHidden();
    void showFalseKeepsThePlaceAndShowTrueReturnsThere();
    void closeBoxHidesAndForgetsTheWish();
    void minimisingHidesButKeepsTheWish();
    void loadPlacementMovesBeforeShowing_data();
    void loadPlacementMovesBeforeShowing();
    void loadPlacementBringsALostWindowBack();
    void neverShownWindowStoresItsHome();
    void frameKnownOnlyOnScreenDoesNotDrift();
    void keepOnScreen_data();
    void keepOnScreen();
    void besideFrame_data();
    void besideFrame();
};

// Records where the window was each time it became visible.
class WatchedDisplay : public ToolWindow {
public:
    using ToolWindow::ToolWindow;
    QList<QRect> placesWhenShown;
    QList<QSize> sizes;

protected:
    void showEvent(QShowEvent* event) override {
        ToolWindow::showEvent(event);
        // Records the outer rectangle, frame included, at each show, so a show at a wrong place
        // first would be seen.
        placesWhenShown.append(frameGeometry());
    }
    // Records the client size the window reports when it is resized.
    void OnSize(int width, int height) override { sizes.append(QSize(width, height)); }
};

void ToolWindowTest::startsHidden() {
    ToolWindow window(QStringLiteral("Histogram"), true);
    QCOMPARE(window.IsShown(), 0);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.windowTitle(), QStringLiteral("Histogram"));
    QVERIFY(window.isWindow());
}

void ToolWindowTest::showFalseKeepsThePlaceAndShowTrueReturnsThere() {
    WatchedDisplay window(QStringLiteral("Needle"), true);
    window.LoadPlacement(At(1, 40, 50, 300, 200));
    const ToolWindowPlacement placed = window.Placement();
    QCOMPARE(placed, At(1, 40, 50, 300, 200));

    window.Show(false);
    QVERIFY(!window.isVisible());
    // Hiding with Show(false) clears the flag but keeps the rectangle.
    QCOMPARE(window.Placement(), At(0, 40, 50, 300, 200));

    window.Show(true);
    QVERIFY(window.isVisible());
    QCOMPARE(window.Placement(), placed);
    QCOMPARE(window.placesWhenShown.last(), QRect(40, 50, 300, 200));
    QCOMPARE(window.sizes.last(), window.size());  // the client area, frame aside
}

void ToolWindowTest::closeBoxHidesAndForgetsTheWish() {
    ToolWindow window(QStringLiteral("Statistics"), true);
    window.Show(true);
    // The close is accepted, so it hides the window instead of being refused.
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    QCOMPARE(window.IsShown(), 0);
    // Closing also clears the shown flag that a later save would store.
    QCOMPARE(window.Placement().shown, 0);
}

void ToolWindowTest::minimisingHidesButKeepsTheWish() {
    ToolWindow window(QStringLiteral("Status"), true);
    window.Show(true);
    window.HideKeepingShown();
    QVERIFY(!window.isVisible());
    // Unlike close, the flag stays 1, so the window would come back with the others.
    QCOMPARE(window.IsShown(), 1);
}

void ToolWindowTest::loadPlacementMovesBeforeShowing_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<QRect>("stored");

    QTest::newRow("shown") << 1 << true << QRect(30, 20, 260, 180);
    QTest::newRow("hidden") << 0 << true << QRect(70, 60, 220, 140);
    QTest::newRow("fixed size") << 1 << false << QRect(25, 35, 210, 150);
    // A stored size of 50 x 40 is smaller than the contents' minimum of 120 x 90.
    QTest::newRow("fixed size, never below its contents") << 1 << false << QRect(25, 35, 50, 40);
}

void ToolWindowTest::loadPlacementMovesBeforeShowing() {
    QFETCH(int, shown);
    QFETCH(bool, resizable);
    QFETCH(QRect, stored);

    WatchedDisplay window(QStringLiteral("Data Sampling"), resizable);
    QWidget contents(&window);  // contents bigger than the smallest stored rectangle
    contents.setMinimumSize(120, 90);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&contents);
    window.LoadPlacement(At(shown, stored.x(), stored.y(), stored.width(), stored.height()));

    QCOMPARE(window.IsShown(), shown);
    // Visible exactly when the stored flag says shown.
    QCOMPARE(window.isVisible(), shown != 0);
    const QRect now = window.frameGeometry();
    QCOMPARE(now.topLeft(), stored.topLeft());
    // A width of 150 separates the rows kept as stored (260, 220, 210) from the 50-pixel row that
    // must grow.
    if (stored.width() >= 150) {
        QCOMPARE(now.size(), stored.size());
    } else {
        QCOMPARE(window.size(), window.minimumSizeHint());  // the contents still fit
    }
    // Shown at once where it was stored, never somewhere else first.
    for (const QRect& place : window.placesWhenShown) QCOMPARE(place, now);
    // One show for a stored shown window, none for a hidden one.
    QCOMPARE(window.placesWhenShown.size(), shown);
}

void ToolWindowTest::loadPlacementBringsALostWindowBack() {
    ToolWindow window(QStringLiteral("Histogram"), true);
    // Far outside any screen.
    window.LoadPlacement(At(1, -20000, -20000, 200, 150));
    QVERIFY(PrimaryArea().contains(window.frameGeometry()));
    // Brought inside the primary area while keeping its size.
    QCOMPARE(window.frameGeometry().size(), QSize(200, 150));
}

// A window the user never opened still stores a rectangle it can be shown
// in: its own size, where the main window puts it.
void ToolWindowTest::neverShownWindowStoresItsHome() {
    ToolWindow window(QStringLiteral("Needle"), true);
    window.resize(310, 260);
    // The home callback is given the window's size and returns its top-left corner.
    window.SetHome([](const QSize&) { return QPoint(140, 90); });
    // Before any show, the placement reports the home rectangle with the flag at 0.
    QCOMPARE(window.Placement(), At(0, 140, 90, 310, 260));
    window.Show(true);
    QCOMPARE(window.frameGeometry(), QRect(140, 90, 310, 260));
}

// Under a window manager the frame is known only once the window is on the
// screen. A rectangle placed before then comes out the same on the next
// save, before and after the frame appears, and the window's frame ends up
// where the rectangle says.
void ToolWindowTest::frameKnownOnlyOnScreenDoesNotDrift() {
    QWidget window(nullptr, Qt::Window);
    const QMargins frame(4, 24, 4, 4);
    bool framed = false;
    // No margins until framed is set, which plays the part of a window manager that adds its frame
    // late.
    OuterPlacement place(window, [&](const QWidget&) { return framed ? frame : QMargins(); });
    const QRect stored(200, 150, 400, 300);
    // Placed while no frame is known, so the outer rectangle is the stored one as it stands.
    place.Place(stored, OuterPlacement::Size::Resizable);
    QCOMPARE(place.Outer(), stored);

    framed = true;  // the window manager has framed it
    window.show();
    QCOMPARE(place.Outer(), stored);
    // The client area is the stored rectangle less the frame: 204, 174 with a size of 392 x 272.
    QCOMPARE(window.geometry(), stored.marginsRemoved(frame));

    // Placed again with the frame known: no growth, no shift.
    place.Place(place.Outer(), OuterPlacement::Size::Resizable);
    QCOMPARE(place.Outer(), stored);
    QCOMPARE(window.geometry(), stored.marginsRemoved(frame));
}

void ToolWindowTest::keepOnScreen_data() {
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("expected");

    // Two screens side by side; the primary one on the left.
    QTest::newRow("inside the primary") << QRect(100, 100, 300, 200) << QRect(100, 100, 300, 200);
    QTest::newRow("inside the second") << QRect(2000, 300, 300, 200) << QRect(2000, 300, 300, 200);
    QTest::newRow("partly visible") << QRect(-250, -150, 300, 200) << QRect(-250, -150, 300, 200);
    // Nowhere visible, so it is clamped into the primary screen: x = 1920 - 300 = 1620.
    QTest::newRow("off to the right") << QRect(5000, 100, 300, 200) << QRect(1620, 100, 300, 200);
    QTest::newRow("off above and left") << QRect(-900, -700, 300, 200) << QRect(0, 0, 300, 200);
    // Also clamped into the primary screen, not the second: y = 1040 - 200 = 840.
    QTest::newRow("below the second") << QRect(2100, 1500, 300, 200) << QRect(1620, 840, 300, 200);
    // Cut to the primary screen's size and moved to its corner.
    QTest::newRow("bigger than the screen") << QRect(-5000, 0, 4000, 3000) << QRect(0, 0, 1920, 1040);
}

void ToolWindowTest::keepOnScreen() {
    QFETCH(QRect, wanted);
    QFETCH(QRect, expected);
    const QRect primary(0, 0, 1920, 1040);
    // The second screen is 1280 x 1000 and sits right of the primary, from x = 1920.
    const QList<QRect> screens = {primary, QRect(1920, 0, 1280, 1000)};
    QCOMPARE(KeepOnScreen(wanted, screens, primary), expected);
}

// A screen of 1920 x 1040; a tool window of 300 x 200 beside a frame.
void ToolWindowTest::besideFrame_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<int>("index");
    QTest::addColumn<QRect>("expected");

    // Right of the frame's right edge: x = 100 + 600 = 700, top aligned.
    QTest::newRow("right of the frame") << QRect(100, 100, 600, 400) << 0 << QRect(700, 100, 300, 200);
    // Each index steps 30 pixels: index 2 gives y = 100 + 60 = 160.
    QTest::newRow("the third steps down") << QRect(100, 100, 600, 400) << 2 << QRect(700, 160, 300, 200);
    // The cascade would reach y = 700 + 150 = 850, so it is held at 1040 - 200 = 840.
    QTest::newRow("the cascade stays on the screen") << QRect(100, 700, 600, 300) << 5 << QRect(700, 840, 300, 200);
    // The right leaves only 20 pixels, so it goes below at y = 500, stepped right 30 for index 1
    // to x = 1430.
    QTest::newRow("below when the right is full") << QRect(1400, 100, 500, 400) << 1 << QRect(1430, 500, 300, 200);
    // No room below, since 1000 + 200 > 1040, so it goes left at x = 1400 - 300 = 1100.
    QTest::newRow("left when right and below are full")
        << QRect(1400, 100, 500, 900) << 0 << QRect(1100, 100, 300, 200);
    // Right, below and left are all out, so it goes above at y = 500 - 200 = 300.
    QTest::newRow("above a frame filling the bottom") << QRect(0, 500, 1920, 540) << 0 << QRect(0, 300, 300, 200);
    // No side fits, so it sits against the right edge at x = 1620, stepped down 30 for index 1.
    QTest::newRow("no room: the screen's right edge") << QRect(0, 0, 1920, 1040) << 1 << QRect(1620, 30, 300, 200);
}

void ToolWindowTest::besideFrame() {
    QFETCH(QRect, frame);
    QFETCH(int, index);
    QFETCH(QRect, expected);
    QCOMPARE(BesideFrame(frame, QSize(300, 200), index, QRect(0, 0, 1920, 1040)), expected);
}

}  // namespace corvane

QTEST_MAIN(corvane::ToolWindowTest)
#include "ToolWindowTest.moc"
