#include "gui/app/DesktopNotifications.h"

#include <utility>

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

namespace corvane {

namespace {

constexpr auto kService = "org.freedesktop.Notifications";
constexpr auto kPath = "/org/freedesktop/Notifications";
constexpr auto kInterface = "org.freedesktop.Notifications";

// The service's default display time; a critical notification stays until
// the user closes it, as the service decides.
constexpr int kServiceDecidesTimeout = -1;

QDBusMessage NotifyCall(const QString& summary, const QString& body, NotificationUrgency urgency) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QString appId = QStringLiteral(CORVANE_APP_ID);  // the desktop entry's name and its icon's
    const QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(urgency))},
        {QStringLiteral("desktop-entry"), appId},
    };
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    call << QStringLiteral("Corvane") << 0U << appId << summary << body << QStringList() << hints
         << kServiceDecidesTimeout;
    return call;
}

QString TroubleOf(const QDBusError& error) {
    const QString lead = QStringLiteral("Desktop notifications are not shown: ");
    if (error.type() == QDBusError::ServiceUnknown ||
        error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return lead + QStringLiteral("no notification service runs on this desktop.");
    }
    if (error.type() == QDBusError::Disconnected) {
        return lead + QStringLiteral("the desktop's message bus cannot be reached.");
    }
    return lead + QStringLiteral("the notification service answered %1 (%2).").arg(error.name(), error.message());
}

}  // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

void DesktopNotifications::Show(const QString& summary, const QString& body, NotificationUrgency urgency) {
    const QDBusPendingCall call = bus_.asyncCall(NotifyCall(summary, body, urgency));
    if (call.isFinished()) {
        // Without a connection the call is over before it went out, and a
        // watcher would never hear of it; tell it from the event loop too.
        QMetaObject::invokeMethod(
            this, [this, call] { Answered(call); }, Qt::QueuedConnection);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        Answered(*finished);
        finished->deleteLater();
    });
}

void DesktopNotifications::Answered(const QDBusPendingCall& call) {
    if (!call.isError()) {
        ++shown_;
        return;
    }
    ++failures_;
    if (!trouble_.isEmpty()) return;
    trouble_ = TroubleOf(call.error());
    emit unavailable(trouble_);
}

}  // namespace corvane
