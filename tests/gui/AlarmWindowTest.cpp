// A meter's alarms in the desktop program: its reading crosses the band and
// comes back twice; each crossing shows in the main view (the reading in the
// alarm colour, the line under it), the title and the status bar while it
// lasts, and each crossing and its end reach a real notification service once.
// The limits are set in "Limits...", which refuses what cannot be judged, and
// kept by the meter's serial number.

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/app/DesktopNotifications.h"
#include "gui/app/UserProfile.h"
#include "gui/windows/MainView.h"
#include "tests/gui/FrameRig.h"
#include "tests/gui/NotificationBus.h"

namespace corvane {

using test::NotificationBus;
using test::Rig;

namespace {

sim::MeterConfig SteadyMeter() {
    sim::MeterConfig config;
    config.MakeSteady();
    config.level = 0.0123;
    return config;
}

AlarmLimits HighAt12_9mW() {
    AlarmLimits limits;
    limits.band.high = 0.0129;
    limits.bandDamping.hysteresis = 0.02;  // clears at 12.642 mW or below
    return limits;
}

bool ShowsTheAlarmColour(MainView& view) {
    const QImage picture = view.grab().toImage();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixelColor(x, y) == MainView::AlarmColour()) return true;
        }
    }
    return false;
}

// Answers the next modal dialog: fills its line edits by their names, then OK.
void AnswerLimitsDialog(const std::vector<std::pair<QString, QString>>& fields, QString* problemShown = nullptr) {
    QTimer::singleShot(0, [fields, problemShown] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        for (const auto& [name, text] : fields) dialog->findChild<QLineEdit*>(name)->setText(text);
        QMetaObject::invokeMethod(dialog, "accept");
        if (problemShown == nullptr) return;
        *problemShown = dialog->findChild<QLabel*>(QStringLiteral("limitProblem"))->text();
        if (dialog->isVisible()) QMetaObject::invokeMethod(dialog, "reject");
    });
}

}  // namespace

class AlarmWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The user's settings in a folder of the test's own, so that the limits
    // kept here reach no other suite.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(profileFolder_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profileFolder_.path());
    }
    void init() { UserProfile().clear(); }

    void aCrossingShowsInTheViewTheTitleAndADesktopNotification() {
        if (!NotificationBus::Installed()) QSKIP("dbus-daemon, dbus-monitor, dunst or Xvfb is not installed");
        NotificationBus notifications;
        QVERIFY2(notifications.Started(), qPrintable(notifications.Trouble()));
        Rig rig(SteadyMeter());
        rig.frame.UseNotificationBus(notifications.Bus());
        rig.frame.show();
        rig.ConnectFrame();
        QVERIFY(rig.frame.SetAlarmLimits(rig.frame.Panel(), HighAt12_9mW()).ok());
        MainView& view = rig.frame.Panel().View();
        const QString title = rig.frame.windowTitle();
        QVERIFY(!title.startsWith(QStringLiteral("ALARM")));

        const QRegularExpression since(QStringLiteral("^above 12\\.90 mW since \\d\\d:\\d\\d:\\d\\d$"));
        const QRegularExpression above(QStringLiteral("^reading 13\\.50 mW above 12\\.90 mW at \\d\\d:\\d\\d:\\d\\d$"));
        const QRegularExpression back(
            QStringLiteral("^reading 12\\.30 mW back below 12\\.90 mW at \\d\\d:\\d\\d:\\d\\d$"));
        for (int excursion = 0; excursion < 2; ++excursion) {
            rig.meter.SetLevel(0.0135);
            QTRY_VERIFY(rig.frame.windowTitle().startsWith(QStringLiteral("ALARM: above 12.90 mW since ")));
            QVERIFY(rig.frame.windowTitle().endsWith(QStringLiteral(" - ") + title));
            QVERIFY2(since.match(view.AlarmLine()).hasMatch(), qPrintable(view.AlarmLine()));
            QTRY_VERIFY(view.AccessibleText().contains(QStringLiteral("; ALARM: above 12.90 mW since ")));
            QVERIFY(rig.frame.statusBar()->currentMessage().startsWith(QStringLiteral("Alarm: reading 13.50 mW")));
            QTRY_VERIFY(ShowsTheAlarmColour(view));

            rig.meter.SetLevel(0.0128);  // inside, not by the hysteresis: still an alarm
            QTest::qWait(300);
            QVERIFY(rig.frame.windowTitle().startsWith(QStringLiteral("ALARM")));
            rig.meter.SetLevel(0.0123);
            QTRY_COMPARE(rig.frame.windowTitle(), title);
            QCOMPARE(view.AlarmLine(), QString());
            QVERIFY(rig.frame.statusBar()->currentMessage().startsWith(
                QStringLiteral("Alarm cleared: reading 12.30 mW back below 12.90 mW at ")));
            QTRY_VERIFY(!ShowsTheAlarmColour(view));
        }

        // One notification per crossing and one per end, critical for a crossing.
        QTRY_COMPARE(notifications.Seen().size(), std::size_t{4});
        const std::vector<test::SeenNotification> seen = notifications.Seen();
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const bool crossing = i % 2 == 0;
            QCOMPARE(seen[i].summary, crossing ? QStringLiteral("Alarm on CV-30 204711")
                                               : QStringLiteral("Alarm cleared on CV-30 204711"));
            QVERIFY2((crossing ? above : back).match(seen[i].body).hasMatch(), qPrintable(seen[i].body));
            QCOMPARE(seen[i].urgency, crossing ? QStringLiteral("byte 2") : QStringLiteral("byte 1"));
        }
        QCOMPARE(rig.frame.Notifications().Failures(), 0);
        rig.CloseFrame();
    }

    void theLimitsDialogRefusesWhatCannotBeJudgedAndKeepsWhatItTakes() {
        Rig rig(SteadyMeter());
        rig.ConnectFrame();
        QAction* limits = rig.frame.Action(FrameCommand::AlarmLimits);
        QVERIFY(limits != nullptr);

        QString problem;
        AnswerLimitsDialog({{QStringLiteral("limitBand"), QStringLiteral("13mW:11mW")}}, &problem);
        limits->trigger();
        QVERIFY2(problem.contains(QStringLiteral("13")), qPrintable(problem));
        QVERIFY(!rig.session.AlarmLimitsSet());

        AnswerLimitsDialog({{QStringLiteral("limitBand"), QStringLiteral("11mW:12.9mW")},
                            {QStringLiteral("limitHold"), QStringLiteral("2s")},
                            {QStringLiteral("limitHysteresis"), QStringLiteral("1%")}});
        limits->trigger();
        const std::optional<AlarmLimits> set = rig.session.AlarmLimitsSet();
        QVERIFY(set);
        QCOMPARE(*set->band.high, 0.0129);
        QCOMPARE(set->bandDamping.holdSeconds, 2.0);
        const QString kept = UserProfile().value(QStringLiteral("AlarmLimits/204711")).toString();
        QCOMPARE(kept, QString::fromStdString(AlarmLimitsText(*set)));
        rig.CloseFrame();

        // The same meter, connected again in a new window, takes them back.
        Rig again(SteadyMeter());
        again.ConnectFrame();
        QCOMPARE(again.session.AlarmLimitsSet(), set);
        again.CloseFrame();
    }

private:
    QTemporaryDir profileFolder_;
};

}  // namespace corvane

QTEST_MAIN(corvane::AlarmWindowTest)
#include "AlarmWindowTest.moc"
