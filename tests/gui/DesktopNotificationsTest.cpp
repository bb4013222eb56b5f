// Desktop notifications: each Show reaches a real notification service
// (dunst on a private bus and display) once, with the program's name, icon,
// text and the urgency byte; without a service, or without a bus, Show
// returns before any answer and the failure is counted and told once,
// without a console warning.

#include "gui/app/DesktopNotifications.h"

#include <optional>
#include <vector>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/gui/NotificationBus.h"

namespace corvane {

namespace {

using test::NotificationBus;
using test::SeenNotification;

}  // namespace

class DesktopNotificationsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!NotificationBus::Installed()) QSKIP("dbus-daemon, dbus-monitor, dunst or Xvfb is not installed");
    }

    void eachNotificationReachesTheServiceOnce() {
        NotificationBus rig;
        QVERIFY2(rig.Started(), qPrintable(rig.Trouble()));
        DesktopNotifications notifications(rig.Bus());

        struct Sent {
            NotificationUrgency urgency;
            QString summary;
            QString body;
            QString urgencyOnTheBus;
        };
        const Sent sent[] = {
            {NotificationUrgency::Low, QStringLiteral("Power back in its band"), QStringLiteral("12.61 mW"),
             QStringLiteral("byte 0")},
            {NotificationUrgency::Normal, QStringLiteral("Drift above its limit"), QStringLiteral("0.8 % in 10 min"),
             QStringLiteral("byte 1")},
            {NotificationUrgency::Critical, QStringLiteral("Energy above 12.90 µJ"),
             QStringLiteral("13.24 µJ since 10:31:02 — CV-30 204711"), QStringLiteral("byte 2")},
        };
        std::vector<SeenNotification> expected;
        for (const Sent& s : sent) {
            notifications.Show(s.summary, s.body, s.urgency);
            expected.push_back(
                {QStringLiteral("Corvane"), QStringLiteral(CORVANE_APP_ID), s.summary, s.body, s.urgencyOnTheBus});
        }

        // In order and once each: a Show that sent twice would put its
        // second call before the next Show's.
        QTRY_COMPARE(rig.Seen().size(), expected.size());
        QCOMPARE(rig.Seen(), expected);
        QTRY_COMPARE(notifications.Shown(), 3);
        QCOMPARE(notifications.Failures(), 0);
        QVERIFY(notifications.Trouble().isEmpty());
    }

    void aMissingServiceIsToldOnceWithoutWaiting_data() {
        QTest::addColumn<bool>("withBus");
        QTest::addColumn<QString>("trouble");
        QTest::newRow("a bus without the service") << true << QStringLiteral("no notification service runs");
        QTest::newRow("no bus") << false << QStringLiteral("message bus cannot be reached");
    }
    void aMissingServiceIsToldOnceWithoutWaiting() {
        QFETCH(bool, withBus);
        QFETCH(QString, trouble);
        std::optional<NotificationBus> rig;
        QTemporaryDir nowhere;
        const QString noBus = QStringLiteral("corvane-no-bus");
        QDBusConnection bus{QString()};
        if (withBus) {
            rig.emplace(NotificationBus::Service::None);
            QVERIFY2(rig->Started(), qPrintable(rig->Trouble()));
            bus = rig->Bus();
        } else {
            bus = QDBusConnection::connectToBus(QStringLiteral("unix:path=") + nowhere.filePath("no-bus"), noBus);
            QVERIFY(!bus.isConnected());
        }
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

        DesktopNotifications notifications(bus);
        QSignalSpy unavailable(&notifications, &DesktopNotifications::unavailable);
        notifications.Show(QStringLiteral("Power above 12.90 mW"), QStringLiteral("13.24 mW"),
                           NotificationUrgency::Critical);
        notifications.Show(QStringLiteral("Power back in its band"), QStringLiteral("12.61 mW"),
                           NotificationUrgency::Low);
        // Both calls are out and neither has been answered: Show waited for nothing.
        QCOMPARE(notifications.Failures(), 0);

        QTRY_COMPARE(notifications.Failures(), 2);
        QCOMPARE(notifications.Shown(), 0);
        QCOMPARE(unavailable.count(), 1);
        QCOMPARE(unavailable.first().first().toString(), notifications.Trouble());
        QVERIFY2(notifications.Trouble().contains(trouble), qPrintable(notifications.Trouble()));
        if (!withBus) QDBusConnection::disconnectFromBus(noBus);
    }
};

}  // namespace corvane

QTEST_GUILESS_MAIN(corvane::DesktopNotificationsTest)
#include "DesktopNotificationsTest.moc"
