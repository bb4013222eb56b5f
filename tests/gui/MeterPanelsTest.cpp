// Several meters in one window: each a panel with a session of its own on a
// virtual meter of its own, the menus acting on the one in focus.

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "gui/app/QtSessionObserver.h"
#include "gui/dialogs/PortDialog.h"
#include "gui/menus/WavelengthPopups.h"
#include "gui/windows/MainView.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "gui/windows/StatisticsWindow.h"
#include "gui/windows/TimeGraphWindow.h"
#include "gui/windows/ToolWindow.h"
#include "session/MeterSession.h"
#include "sim/VirtualMeter.h"
#include "tests/gui/ChartRig.h"
#include "tests/gui/RecordingMessages.h"
#include "tests/gui/TwoMeterRig.h"
#include "tests/support/RuntimeFolder.h"

namespace corvane {
namespace {

using test::TwoMeterRig;

}  // namespace

class MeterPanelsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // One meter's window is as it always was; a second meter shares the
    // central area, names the tool windows by their meters, and when it goes
    // the window is as before again.
    void aSecondMeterSharesTheWindowAndNamesTheToolWindows() {
        TwoMeterRig rig;
        MeterPanel& first = rig.frame.PanelAt(0);
        QVERIFY(!rig.frame.Action(FrameCommand::RemoveMeter)->isEnabled());
        rig.frame.Connect();
        QTRY_VERIFY(rig.session.IsConnected() && !rig.session.CommandInFlight());
        rig.frame.UpdateCommandStates();
        QCOMPARE(rig.frame.centralWidget(), &first.View());
        QCOMPARE(first.TimeGraph().windowTitle(), QStringLiteral("Histogram"));

        rig.ConnectBoth();
        MeterPanel& second = rig.frame.PanelAt(1);
        QCOMPARE(rig.frame.FocusIndex(), std::size_t{1});
        QCOMPARE(rig.frame.windowTitle(), TwoMeterRig::Path(rig.second) + " - Corvane");
        QVERIFY(rig.frame.centralWidget() != &first.View());
        QVERIFY(rig.frame.centralWidget()->isAncestorOf(&first.View()));
        QVERIFY(rig.frame.centralWidget()->isAncestorOf(&second.View()));
        QVERIFY(second.View().accessibleDescription().startsWith(QStringLiteral("The meter in focus")));
        QVERIFY(!first.View().accessibleDescription().startsWith(QStringLiteral("The meter in focus")));
        QCOMPARE(first.TimeGraph().windowTitle(), QStringLiteral("Histogram: CV-30 204711"));
        QCOMPARE(second.TimeGraph().windowTitle(), QStringLiteral("Histogram: CV-30 204712"));
        // The second meter's windows open where the first's do, a step along.
        const LayoutRect home = first.TimeGraph().Placement().rect;
        const LayoutRect next = second.TimeGraph().Placement().rect;
        QCOMPARE(QPoint(next.left - home.left, next.top - home.top), QPoint(28, 28));
        QCOMPARE(second.Statistics().windowTitle(), QStringLiteral("Statistics: CV-30 204712"));
        QVERIFY(rig.frame.Action(FrameCommand::RemoveMeter)->isEnabled());

        rig.Click(0);
        QCOMPARE(rig.frame.windowTitle(), TwoMeterRig::Path(rig.first) + " - Corvane");
        rig.frame.Action(FrameCommand::RemoveMeter)->trigger();
        QCOMPARE(rig.frame.PanelCount(), std::size_t{1});
        QCOMPARE(&rig.frame.Panel().Session(), &rig.made.front()->session);
        QCOMPARE(rig.frame.centralWidget(), &rig.frame.Panel().View());
        QCOMPARE(rig.frame.Panel().TimeGraph().windowTitle(), QStringLiteral("Histogram"));
        QCOMPARE(rig.frame.Panel().View().accessibleDescription(), QString());
        QVERIFY(!rig.frame.Action(FrameCommand::RemoveMeter)->isEnabled());
    }

    // The menus act on the meter in focus, and the status bar shows it: a
    // wavelength chosen goes to that meter alone.
    void theMenusActOnTheMeterInFocus() {
        TwoMeterRig rig;
        rig.ConnectBoth();
        rig.Click(0);
        rig.first.ClearReceived();
        rig.second.ClearReceived();
        rig.ChooseWavelength(QStringLiteral("193"));
        rig.WaitIdle();
        QVERIFY(TwoMeterRig::Received(rig.first, "*PWC00193"));
        QVERIFY(rig.second.Commands().empty());
        QCOMPARE(rig.session.State().wavelength, 193);
        QCOMPARE(rig.frame.PaneText(2), QStringLiteral("193 nm"));

        rig.Click(1);
        QCOMPARE(rig.frame.PaneText(2), QStringLiteral("1064 nm"));
        rig.first.ClearReceived();
        rig.ChooseWavelength(QStringLiteral("213"));
        rig.WaitIdle();
        QVERIFY(TwoMeterRig::Received(rig.second, "*PWC00213"));
        QVERIFY(rig.first.Commands().empty());
        QCOMPARE(rig.Second().State().wavelength, 213);
        QCOMPARE(rig.session.State().wavelength, 193);
    }

    // "Remove Meter" lets the meter in focus go ("*CSU", its session ended
    // and handed back) while the other goes on giving readings.
    void aRemovedMeterIsLetGoAndTheOtherGoesOn() {
        TwoMeterRig rig;
        rig.ConnectBoth();
        MeterSession& removed = rig.Second();
        rig.frame.Action(FrameCommand::RemoveMeter)->trigger();
        QCOMPARE(rig.frame.PanelCount(), std::size_t{1});
        QCOMPARE(&rig.frame.Panel().Session(), &rig.session);
        QVERIFY(rig.second.WaitForCommand("*CSU", std::chrono::seconds(5)));
        QTRY_COMPARE(rig.ended, std::vector<MeterSession*>{&removed});
        QVERIFY(rig.made.empty());  // handed back once ended, and gone
        const long before = rig.session.Readings();
        QTRY_VERIFY(rig.session.Readings() > before + 3);
        QVERIFY(rig.session.IsConnected());
    }

    // A meter unplugged is awaited on its own: the other keeps its readings
    // and its commands.
    void anUnpluggedMeterStallsNoOther() {
        TwoMeterRig rig;
        rig.ConnectBoth();
        rig.second.GoAway();
        QTRY_VERIFY(rig.Second().AwaitingMeter());
        QTRY_VERIFY(rig.frame.findChild<QMessageBox*>(QStringLiteral("lostMeterMessage")) != nullptr);
        QCOMPARE(rig.frame.windowTitle(),
                 QStringLiteral("Reconnecting to %1... - Corvane").arg(TwoMeterRig::Path(rig.second)));
        const long before = rig.session.Readings();
        QTRY_VERIFY(rig.session.Readings() > before + 3);
        rig.Click(0);
        QVERIFY(rig.frame.PaneText(0).startsWith(QStringLiteral("Connected")));
        QVERIFY(rig.frame.Action(FrameCommand::Disconnect)->isEnabled());
        rig.ChooseWavelength(QStringLiteral("193"));
        rig.WaitIdle();
        QCOMPARE(rig.session.State().wavelength, 193);
    }

    // The port dialog of "Add Meter..." leaves out the ports the window's
    // meters hold, so that its search never probes them either.
    void addMeterLeavesOutThePortsInUse() {
        TwoMeterRig rig;
        rig.frame.Connect();
        QTRY_VERIFY(rig.session.IsConnected() && !rig.session.CommandInFlight());
        rig.frame.SetMeterPortChooser({});
        rig.frame.PortChooser().SetPortLister([&rig] {
            return std::vector{rig.first.DevicePath(), rig.second.DevicePath()};
        });
        QStringList listed;
        QTimer::singleShot(0, [&listed] {
            auto* dialog = qobject_cast<PortDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            const auto* ports = dialog->findChild<QComboBox*>(QStringLiteral("ports"));
            for (int i = 0; i < ports->count(); ++i) listed << ports->itemText(i);
            dialog->reject();
        });
        rig.frame.Action(FrameCommand::AddMeter)->trigger();
        QCOMPARE(listed, QStringList{TwoMeterRig::Path(rig.second)});
        QCOMPARE(rig.frame.PanelCount(), std::size_t{1});  // cancelled: no meter added
    }
};

}  // namespace corvane

QTEST_MAIN(corvane::MeterPanelsTest)
#include "MeterPanelsTest.moc"
