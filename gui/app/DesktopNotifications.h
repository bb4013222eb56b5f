#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QObject>
#include <QString>

namespace corvane {

// How pressing a desktop notification is; the values are the bytes of the
// notification service's "urgency" hint.
enum class NotificationUrgency : unsigned char { Low = 0, Normal = 1, Critical = 2 };

// Desktop notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus), so that an alarm
// reaches a user who is not looking at the window. Show never waits: the
// call goes out asynchronously and its answer comes back on the event loop.
// A notification no service takes (no service runs, no bus, an error reply)
// is counted, and the first such failure is told once through
// `unavailable`, never as a console warning. Lives on the UI thread.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void Show(const QString& summary, const QString& body, NotificationUrgency urgency);

    // Notifications the service has taken so far.
    int Shown() const { return shown_; }
    // Notifications that failed so far.
    int Failures() const { return failures_; }
    // The first failure's sentence for the status bar, empty while none failed.
    const QString& Trouble() const { return trouble_; }

signals:
    // Once, at the first failure, with Trouble()'s sentence.
    void unavailable(const QString& trouble);

private:
    void Answered(const QDBusPendingCall& call);

    QDBusConnection bus_;
    int shown_ = 0;
    int failures_ = 0;
    QString trouble_;
};

}  // namespace corvane
