#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <QAction>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QTest>

#include "measure/AcquisitionEngine.h"
#include "protocol/DeviceState.h"
#include "session/MeterSession.h"
#include "sim/VirtualMeter.h"
#include "tests/support/FakeTicks.h"
#include "tests/support/RecordingObserver.h"

// A session on a virtual meter for the suites of the views and charts, and
// what they read of a window: its menus' texts and check marks, its paints
// and its picture.

namespace corvane::test {

// Short time-outs, so a test never waits out the meter's real ones.
inline SessionTimings FastTimings() {
    SessionTimings timings;
    timings.link.pumpPeriod = std::chrono::milliseconds(5);
    timings.link.replyTimeout = std::chrono::milliseconds(400);
    timings.connectSettle = std::chrono::milliseconds(0);
    return timings;
}

// A session with short time-outs on fake ticks; its port opens only when a
// test connects it.
struct SessionRig {
    // The port is opened on a virtual meter without the identification: the
    // meter stays silent and the device state stays as the test sets it. A
    // failure fails the test that called it (see QTest::currentTestFailed()).
    void Connect() {
        meter = std::make_unique<sim::VirtualMeter>();
        QVERIFY2(meter->Start(), meter->ErrorText().c_str());
        QVERIFY(session.Open(meter->DevicePath()).get().ok());
    }

    AcquisitionEngine& Engine() { return session.EngineForTests(); }

    // Changes the device state as the meter's replies would: change(DeviceState&).
    template <typename Change>
    void UpdateState(Change change) {
        Engine().Store().Update([&](DeviceState& state, DeviceMemoryImage&) { change(state); });
    }

    // The head's mode (-1 not yet known, 0 power, 1 energy, 2 photodiode),
    // energy mode and whether it is of the shifted families.
    void SetHead(int mode, int energyMode, int scaleShifted) {
        UpdateState([&](DeviceState& state) {
            state.mode = mode;
            state.energyMode = energyMode;
            state.scaleShifted = scaleShifted;
        });
    }

    RecordingObserver observer;
    FakeTicks ticks{5000};
    std::unique_ptr<sim::VirtualMeter> meter;  // outlives the session, which closes its port first
    MeterSession session{observer, FastTimings(), ticks};
};

// Texts of a menu's items; a sub-menu is its title followed by its items in
// brackets, and "|" stands for a separator (where a second column starts).
inline QStringList MenuTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            texts << QStringLiteral("|");
        } else if (const QMenu* sub = action->menu()) {
            texts << sub->title() + QStringLiteral("[") + MenuTexts(*sub).join(QStringLiteral(",")) +
                         QStringLiteral("]");
        } else {
            texts << action->text();
        }
    }
    return texts;
}

// A menu's texts as MenuTexts gives them; no menu at all where texts is empty.
inline void CompareMenuTexts(const QMenu* menu, const QStringList& texts) {
    if (texts.isEmpty()) {
        QVERIFY(menu == nullptr);
        return;
    }
    QVERIFY(menu != nullptr);
    QCOMPARE(MenuTexts(*menu), texts);
}

// The texts of the checked items, those of sub-menus included, in menu order.
inline QStringList CheckedTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (const QMenu* sub = action->menu()) {
            texts << CheckedTexts(*sub);
        } else if (action->isChecked()) {
            texts << action->text();
        }
    }
    return texts;
}

// The first item with the text, sub-menus searched too; nullptr when none has it.
inline QAction* FindAction(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) return action;
        if (const QMenu* sub = action->menu()) {
            if (QAction* found = FindAction(*sub, text)) return found;
        }
    }
    return nullptr;
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The pixels of an area darker than a mid grey.
inline int DarkPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 96) ++count;
        }
    }
    return count;
}

}  // namespace corvane::test
