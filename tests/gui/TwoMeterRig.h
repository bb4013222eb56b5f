#pragma once

// Two meters in one window, each a panel with a session of its own on a
// virtual meter of its own.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include "gui/app/QtSessionObserver.h"
#include "gui/windows/MainView.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "session/MeterSession.h"
#include "sim/VirtualMeter.h"
#include "tests/gui/ChartRig.h"
#include "tests/gui/RecordingMessages.h"
#include "tests/support/RuntimeFolder.h"

namespace corvane::test {

// A session the frame asked for, with its observer, owned by the rig.
struct MadeMeter {
    explicit MadeMeter(UserMessages& messages, const TickSource& ticks)
        : observer(messages), session(observer, FastTimings(), ticks) {}
    QtSessionObserver observer;
    MeterSession session;
};

// A frame whose first meter is connected from the command line and whose
// second comes through "Add Meter...", each on a virtual meter of its own
// (serial numbers 204711 and 204712). As the program does, the rig makes the
// sessions the frame asks for and destroys those it hands back.
struct TwoMeterRig {
    explicit TwoMeterRig(sim::MeterConfig firstConfig = sim::MeterConfig::Numbered(0),
                         sim::MeterConfig secondConfig = sim::MeterConfig::Numbered(1))
        : first(std::move(firstConfig)), second(std::move(secondConfig)) {
        for (sim::VirtualMeter* meter : {&first, &second}) meter->Start();
        frame.SetCommandLinePort(Path(first));
        frame.SetMeterPortChooser([this] { return Path(second); });
    }
    static QString Path(const sim::VirtualMeter& meter) { return QString::fromStdString(meter.DevicePath()); }

    // Both meters connected and identified, the second in focus.
    void ConnectBoth() {
        frame.Connect();
        QTRY_VERIFY(session.IsConnected() && !session.CommandInFlight());
        frame.Action(FrameCommand::AddMeter)->trigger();
        QCOMPARE(frame.PanelCount(), std::size_t{2});
        QTRY_VERIFY(Second().IsConnected() && !Second().CommandInFlight());
        QCoreApplication::processEvents();
        frame.UpdateCommandStates();
    }
    MeterSession& Second() const { return frame.PanelAt(1).Session(); }
    void WaitIdle() {
        QTRY_VERIFY(!session.CommandInFlight() && !Second().CommandInFlight());
        QCoreApplication::processEvents();
        frame.UpdateCommandStates();
    }
    // A click on the main view of the panel at index.
    void Click(std::size_t index) {
        QTest::mouseClick(&frame.PanelAt(index).View(), Qt::LeftButton);
        QCOMPARE(frame.FocusIndex(), index);
    }
    // Chooses the wavelength popup's item `label` of the meter in focus.
    void ChooseWavelength(const QString& label) {
        QMenu* popup = frame.SettingsMenu()->actions().first()->menu();
        QVERIFY(popup != nullptr);
        for (QAction* action : popup->actions()) {
            if (action->text() == label) return action->trigger();
        }
        QFAIL(qPrintable("no wavelength item " + label));
    }
    static bool Received(const sim::VirtualMeter& meter, const std::string& command) {
        for (const std::string& sent : meter.Commands()) {
            if (sent == command) return true;
        }
        return false;
    }

    const test::RuntimeFolder runtime;  // the automation sockets of the meters
    sim::VirtualMeter first;
    sim::VirtualMeter second;
    test::FakeTicks ticks{5000};
    test::RecordingMessages messages;
    std::vector<std::unique_ptr<MadeMeter>> made;
    std::vector<MeterSession*> ended;  // handed back by the frame (destroyed when made here)
    QtSessionObserver observer{messages};
    MeterSession session{observer, FastTimings(), ticks};
    MainWindow frame{{session, observer, messages,
                      [this]() -> std::optional<MeterParts> {
                          MadeMeter& meter = *made.emplace_back(std::make_unique<MadeMeter>(messages, ticks));
                          return MeterParts{meter.session, meter.observer};
                      },
                      [this](MeterSession& over) {
                          ended.push_back(&over);
                          std::erase_if(made, [&over](const auto& meter) { return &meter->session == &over; });
                      }}};
};

}  // namespace corvane::test
