// What a screen reader learns through Qt's accessibility interfaces: the tool
// windows as windows named by their titles, the main view's reading, the
// charts' descriptions, and the events that announce a change.

#include <memory>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QTimer>
#include <QtTest>
// On the offscreen platform Qt sends no accessibility event until its
// platform accessibility is active, which only Qt's own API for platforms
// sets, as Qt's tests of accessibility do.
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include "gui/windows/DistributionWindow.h"
#include "gui/windows/TimeGraphWindow.h"
#include "gui/windows/MainView.h"
#include "gui/windows/NeedleWindow.h"
#include "gui/windows/ToolWindow.h"
#include "tests/gui/ChartRig.h"
#include "tests/gui/FrameRig.h"
#include "tests/gui/RecordingMessages.h"

namespace corvane {

namespace {

// An accessibility event as Qt sent it.
struct SentEvent {
    const QObject* object = nullptr;
    QAccessible::Event type = QAccessible::InvalidEvent;
    QString value;  // of a ValueChanged event
};

std::vector<SentEvent>& Sent() {
    static std::vector<SentEvent> sent;
    return sent;
}

void RecordEvent(QAccessibleEvent* event) {
    SentEvent sent{event->object(), event->type(), {}};
    if (event->type() == QAccessible::ValueChanged) {
        sent.value = static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
    }
    Sent().push_back(sent);
}

// The values of the ValueChanged events the object sent, oldest first.
QStringList ValuesAnnounced(const QObject& object) {
    QStringList values;
    for (const SentEvent& sent : Sent()) {
        if (sent.object == &object && sent.type == QAccessible::ValueChanged) values << sent.value;
    }
    return values;
}

int EventsOf(const QObject& object, QAccessible::Event type) {
    int count = 0;
    for (const SentEvent& sent : Sent()) count += sent.object == &object && sent.type == type ? 1 : 0;
    return count;
}

QString AccessibleText(QObject& object, QAccessible::Text kind) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&object);
    return accessible != nullptr ? accessible->text(kind) : QStringLiteral("(no interface)");
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void toolWindowsAreWindowsNamedByTheirTitles();
    void mainViewSaysTheReadingAndTheMeter();
    void mainViewAnnouncesAChangedReadingOncePerRedraw();
    void chartsDescribeWhatTheyShow();
};

void AccessibilityTest::initTestCase() {
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform != nullptr);
    platform->setActive(true);
    QAccessible::installUpdateHandler(RecordEvent);
    QVERIFY(QAccessible::isActive());
}

void AccessibilityTest::cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }

void AccessibilityTest::init() { Sent().clear(); }

// The main window makes every tool window; each is a window with its title as
// its name, as the main window is.
void AccessibilityTest::toolWindowsAreWindowsNamedByTheirTitles() {
    test::Rig rig;
    QStringList titles;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<ToolWindow*>(widget);
        if (window == nullptr) continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->role(), QAccessible::Window);
        QCOMPARE(accessible->text(QAccessible::Name), window->windowTitle());
        titles << window->windowTitle();
    }
    titles.sort();
    QCOMPARE(titles,
             QStringList({QStringLiteral("All Meters"), QStringLiteral("Data Sampling"), QStringLiteral("Distribution"),
                          QStringLiteral("Histogram"), QStringLiteral("Needle"), QStringLiteral("Statistics"),
                          QStringLiteral("Status")}));
    QCOMPARE(QAccessible::queryAccessibleInterface(&rig.frame)->role(), QAccessible::Window);
}

// A reading the virtual meter sends reaches the view's name and value.
void AccessibilityTest::mainViewSaysTheReadingAndTheMeter() {
    test::SessionRig rig;
    rig.Connect();
    if (QTest::currentTestFailed()) return;
    rig.UpdateState([](DeviceState& state) {
        state.mode = 0;
        state.detectorName = "CV-30";
        state.serialNumber = "204711";
    });
    MainView view(rig.session);
    view.show();  // the redraw timer runs from the first showing on
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::StaticText);

    rig.meter->SendRaw("0.0123\r\n");
    QTRY_COMPARE(accessible->text(QAccessible::Value), QStringLiteral("12.3 mW, CV-30 204711"));
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("12.3 mW, CV-30 204711"));
    rig.meter->SendRaw("2.5e-3\r\n");
    QTRY_COMPARE(accessible->text(QAccessible::Value), QStringLiteral("2.50 mW, CV-30 204711"));
    QCOMPARE(ValuesAnnounced(view).mid(ValuesAnnounced(view).size() - 2),
             QStringList({QStringLiteral("12.3 mW, CV-30 204711"), QStringLiteral("2.50 mW, CV-30 204711")}));
}

// Readings between two redraws are announced as one, and a redraw that finds
// the same text announces nothing.
void AccessibilityTest::mainViewAnnouncesAChangedReadingOncePerRedraw() {
    test::SessionRig rig;
    rig.Connect();  // a reading shows as live only from an open port
    if (QTest::currentTestFailed()) return;
    rig.UpdateState([](DeviceState& state) {
        state.mode = 0;
        state.detectorName = "CV-30";
        state.serialNumber = "204711";
    });
    MainView view(rig.session);
    auto* redraw = view.findChild<QTimer*>(QStringLiteral("redrawTimer"));
    QVERIFY(redraw != nullptr);
    const auto redrawNow = [redraw] { QVERIFY(QMetaObject::invokeMethod(redraw, "timeout")); };
    Sent().clear();

    rig.Engine().NewValue(0.0123f);
    rig.Engine().NewValue(0.0025f);
    QVERIFY(ValuesAnnounced(view).isEmpty());  // not before the redraw
    redrawNow();
    redrawNow();
    rig.Engine().NewValue(0.00250001f);  // writes the same number
    redrawNow();
    QCOMPARE(ValuesAnnounced(view), QStringList{QStringLiteral("2.50 mW, CV-30 204711")});
    QCOMPARE(EventsOf(view, QAccessible::NameChanged), 1);

    rig.UpdateState([](DeviceState& state) { state.serialNumber = "204712"; });
    redrawNow();
    QCOMPARE(ValuesAnnounced(view).last(), QStringLiteral("2.50 mW, CV-30 204712"));
    QCOMPARE(AccessibleText(view, QAccessible::Name), QStringLiteral("2.50 mW, CV-30 204712"));
}

// Each chart's description follows its own refresh and is announced only
// when it changed.
void AccessibilityTest::chartsDescribeWhatTheyShow() {
    test::SessionRig rig;
    rig.Connect();
    if (QTest::currentTestFailed()) return;
    rig.SetHead(0, 0, 0);
    test::RecordingMessages messages;
    TimeGraphWindow histogram(rig.session, messages);
    NeedleWindow needle(rig.session);
    DistributionWindow distribution(rig.session);
    histogram.StartNewConnection();
    distribution.Show(true);  // it counts only while shown
    const auto refreshAll = [&] {
        rig.ticks.Advance(200);
        histogram.TakeSample();
        needle.Refresh();
        distribution.Refresh();
    };
    Sent().clear();

    rig.Engine().NewValue(0.0123f);
    rig.Engine().NewValue(0.0123f);
    refreshAll();
    struct Expected {
        ToolWindow& window;
        QString description;
    };
    const Expected first[] = {
        {histogram, QStringLiteral("Last value 12.30 mW; range 12.30 mW to 12.30 mW over 0 s")},
        {needle, QStringLiteral("12.3 mW on a dial from 0.0 to 30.0 mW")},
        {distribution, QStringLiteral("2 readings from 12.24 mW to 12.36 mW; mean 12.30 mW, sigma 0.0000 pW")},
    };
    for (const Expected& expected : first) {
        QCOMPARE(AccessibleText(expected.window, QAccessible::Description), expected.description);
        QCOMPARE(EventsOf(expected.window, QAccessible::DescriptionChanged), 1);
    }

    refreshAll();  // nothing new to show
    for (const Expected& expected : first) QCOMPARE(EventsOf(expected.window, QAccessible::DescriptionChanged), 1);

    rig.Engine().NewValue(0.025f);
    rig.ticks.Advance(4800);
    refreshAll();
    const Expected second[] = {
        {histogram, QStringLiteral("Last value 25.00 mW; range 12.30 mW to 25.00 mW over 5 s")},
        {needle, QStringLiteral("25.0 mW on a dial from 0.0 to 30.0 mW")},
    };
    for (const Expected& expected : second) {
        QCOMPARE(AccessibleText(expected.window, QAccessible::Description), expected.description);
        QCOMPARE(EventsOf(expected.window, QAccessible::DescriptionChanged), 2);
    }
    QVERIFY(AccessibleText(distribution, QAccessible::Description).startsWith(QStringLiteral("3 readings from ")));
    QCOMPARE(EventsOf(distribution, QAccessible::DescriptionChanged), 2);
}

}  // namespace corvane

QTEST_MAIN(corvane::AccessibilityTest)
#include "AccessibilityTest.moc"
