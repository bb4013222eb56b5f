#pragma once

#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "gui/app/QtSessionObserver.h"
#include "gui/menus/WavelengthPopups.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "session/MeterSession.h"
#include "sim/VirtualMeter.h"
#include "tests/gui/ChartRig.h"
#include "tests/gui/RecordingMessages.h"

// The main window on a virtual meter, shared by the suites of the main window;
// its fake ticks and short time-outs are those of the chart rig.

namespace corvane::test {

// A frame connected (or not) to a virtual meter of its own.
struct Rig {
    explicit Rig(sim::MeterConfig config = {}, SessionTimings timings = FastTimings())
        : meter(config), session(observer, timings, ticks) {
        meter.Start();
        frame.SetCommandLinePort(QString::fromStdString(meter.DevicePath()));
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const std::string& command : meter.Commands()) names.push_back(command.substr(0, 4));
        return names;
    }
    QStringList Labels(int position) const {
        QStringList labels;
        for (QAction* action : frame.Wavelengths().Popup(position)->actions()) labels << action->text();
        return labels;
    }
    // Connects the frame to its meter as "Connect..." does, and waits until
    // the session has identified it and nothing more is on its way.
    void ConnectFrame() {
        frame.Connect();
        WaitIdle();
        QVERIFY(session.IsConnected());
    }
    // Waits until what the frame asked of the meter has ended and the
    // frame has heard so (its completions and the session's news run).
    void WaitIdle() {
        QTRY_VERIFY(!session.CommandInFlight());
        QCoreApplication::processEvents();
        frame.UpdateCommandStates();
    }
    // Closes the frame as the user does and waits until its session has
    // ended ("*CSU" said, the port closed).
    void CloseFrame() {
        QSignalSpy ended(&frame, &MainWindow::sessionEnded);
        frame.close();
        QVERIFY(!frame.isVisible());
        QTRY_COMPARE(ended.count(), 1);
    }
    QAction* WavelengthItem(int position, const QString& label) const {
        for (QAction* action : frame.Wavelengths().Popup(position)->actions()) {
            if (action->text() == label) return action;
        }
        return nullptr;
    }

    sim::VirtualMeter meter;
    FakeTicks ticks{5000};
    RecordingMessages messages;
    QtSessionObserver observer{messages};
    MeterSession session;
    MainWindow frame{{session, observer, messages}};
};

// Answers the next modal number dialog with `typed` and OK.
inline void AnswerNumberDialog(const QString& typed) {
    QTimer::singleShot(0, [typed] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("number"))->setText(typed);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// Cancels the next modal number dialog.
inline void CancelNumberDialog() {
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        QMetaObject::invokeMethod(dialog, "reject");
    });
}

}  // namespace corvane::test
