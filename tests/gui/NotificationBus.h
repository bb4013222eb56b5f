#pragma once

#include <signal.h>
#include <sys/prctl.h>

#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// A session bus of the test's own with a real notification service on it,
// and a record of every notification sent there.

namespace corvane::test {

// A Notify call as the bus monitor saw it.
struct SeenNotification {
    QString appName;
    QString appIcon;
    QString summary;
    QString body;
    QString urgency;  // the "urgency" hint as the bus shows it, its type and value ("byte 2"); empty without one

    bool operator==(const SeenNotification&) const = default;
};

inline char* toString(const std::vector<SeenNotification>& seen) {
    QStringList lines;
    for (const SeenNotification& n : seen) {
        lines << QStringLiteral("{%1 | %2 | %3 | %4 | %5}").arg(n.appName, n.appIcon, n.summary, n.body, n.urgency);
    }
    return qstrdup(lines.join(QLatin1Char('\n')).toUtf8().constData());
}

// A private `dbus-daemon` (its own socket in a temporary folder, no service
// it could start on demand, so nothing but what the rig starts answers), and
// with Service::Dunst an `Xvfb` on a free display with the notification
// service `dunst` on it and on that bus. A `dbus-monitor` records every
// Notify call. The constructor starts everything and waits, bounded, until
// each part is ready; the destructor stops and reaps them all, and each
// program dies with the test process should that end first.
//
//   NotificationBus rig;
//   QVERIFY2(rig.Started(), qPrintable(rig.Trouble()));
//   ... send to rig.Bus() ...
//   QTRY_COMPARE(rig.Seen().size(), std::size_t{1});
//
// The monitor's text is read a line at a time: a summary or body with a
// line break in it is not recorded whole.
class NotificationBus {
public:
    enum class Service { Dunst, None };

    static constexpr const char* kName = "org.freedesktop.Notifications";

    static bool Installed() {
        for (const char* program : {"dbus-daemon", "dbus-monitor", "dunst", "Xvfb"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) return false;
        }
        return true;
    }

    explicit NotificationBus(Service service = Service::Dunst) {
        if (!folder_.isValid()) {
            trouble_ = QStringLiteral("no temporary folder: ") + folder_.errorString();
            return;
        }
        environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.path());
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
        environment_.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (!StartBus() || !StartMonitor()) return;
        if (service == Service::Dunst && (!StartDisplay() || !StartDunst())) return;
    }
    ~NotificationBus() {
        Stop(monitor_);
        Stop(dunst_);
        Stop(display_);
        if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
        Stop(daemon_);
    }
    NotificationBus(const NotificationBus&) = delete;
    NotificationBus& operator=(const NotificationBus&) = delete;

    bool Started() const { return trouble_.isEmpty(); }
    // Why the rig did not start, with what its programs wrote.
    QString Trouble() const {
        QString text = trouble_;
        for (const char* log : {"dbus-daemon.log", "dbus-monitor.log", "Xvfb.log", "dunst.log"}) {
            QFile file(folder_.filePath(QString::fromLatin1(log)));
            if (file.open(QIODevice::ReadOnly)) text += QStringLiteral("\n--- %1:\n").arg(log) + file.readAll();
        }
        return text;
    }
    QString Address() const { return address_; }
    // The test's own connection to the private bus.
    QDBusConnection Bus() const { return bus_; }
    // Every Notify call the monitor has reported so far, in order.
    std::vector<SeenNotification> Seen() {
        ReadMonitor();
        return seen_;
    }

private:
    static constexpr int kReadyMs = 10000;

    std::unique_ptr<QProcess> Launch(const QString& program, const QStringList& arguments, const QString& log) {
        auto process = std::make_unique<QProcess>();
        process->setProgram(program);
        process->setArguments(arguments);
        process->setProcessEnvironment(environment_);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardErrorFile(folder_.filePath(log));
        // Dies with the test, even one that crashes or is killed by its time-out.
        process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process->start();
        if (!process->waitForStarted(kReadyMs)) trouble_ = program + QStringLiteral(" did not start");
        return process;
    }

    // The first line the process writes, or empty when it writes none in time.
    static QString FirstLine(QProcess& process) {
        const QDeadlineTimer deadline(kReadyMs);
        while (!process.canReadLine() && process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        }
        return process.canReadLine() ? QString::fromUtf8(process.readLine()).trimmed() : QString();
    }

    static void Stop(std::unique_ptr<QProcess>& process) {
        if (!process) return;
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
        process.reset();
    }

    bool StartBus() {
        // The session bus's policy without its service folders, so a call to
        // a name nobody owns fails at once instead of starting an installed
        // notification service behind the rig's back.
        const QString config = folder_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            trouble_ = QStringLiteral("cannot write ") + config;
            return false;
        }
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig>\n"
                                  "  <type>session</type>\n"
                                  "  <listen>unix:path=%1</listen>\n"
                                  "  <auth>EXTERNAL</auth>\n"
                                  "  <policy context=\"default\">\n"
                                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                  "    <allow eavesdrop=\"true\"/>\n"
                                  "    <allow own=\"*\"/>\n"
                                  "  </policy>\n"
                                  "</busconfig>\n")
                       .arg(folder_.filePath(QStringLiteral("bus")))
                       .toUtf8());
        file.close();
        daemon_ = Launch(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                          QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")},
                         QStringLiteral("dbus-daemon.log"));
        if (!Started()) return false;
        address_ = FirstLine(*daemon_);
        if (address_.isEmpty()) {
            trouble_ = QStringLiteral("dbus-daemon told no address");
            return false;
        }
        environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        connectionName_ = QStringLiteral("corvane-notification-bus-%1").arg(reinterpret_cast<quintptr>(this));
        bus_ = QDBusConnection::connectToBus(address_, connectionName_);
        if (!bus_.isConnected()) {
            trouble_ = QStringLiteral("cannot connect to the private bus: ") + bus_.lastError().message();
            return false;
        }
        return true;
    }

    bool StartMonitor() {
        monitor_ = Launch(QStringLiteral("dbus-monitor"),
                          {QStringLiteral("--address"), address_,
                           QStringLiteral("type='method_call',interface='%1',member='Notify'").arg(kName)},
                          QStringLiteral("dbus-monitor.log"));
        if (!Started()) return false;
        // Once it monitors, the bus takes its name away: "member=NameLost".
        const QDeadlineTimer deadline(kReadyMs);
        while (!monitoring_ && monitor_->waitForReadyRead(static_cast<int>(deadline.remainingTime()))) ReadMonitor();
        if (!monitoring_) trouble_ = QStringLiteral("dbus-monitor did not start monitoring");
        return monitoring_;
    }

    bool StartDisplay() {
        display_ = Launch(
            QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
             QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24")},
            QStringLiteral("Xvfb.log"));
        if (!Started()) return false;
        const QString number = FirstLine(*display_);  // the free display it took
        if (number.isEmpty()) {
            trouble_ = QStringLiteral("Xvfb told no display");
            return false;
        }
        environment_.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + number);
        return true;
    }

    bool StartDunst() {
        const QString config = folder_.filePath(QStringLiteral("dunstrc"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            trouble_ = QStringLiteral("cannot write ") + config;
            return false;
        }
        file.write("[global]\n");  // dunst's defaults; the user's configuration stays out
        file.close();
        dunst_ = Launch(QStringLiteral("dunst"), {QStringLiteral("-config"), config}, QStringLiteral("dunst.log"));
        if (!Started()) return false;
        const QDeadlineTimer deadline(kReadyMs);
        while (!bus_.interface()->isServiceRegistered(QString::fromLatin1(kName)).value()) {
            // The wait between two looks, cut short should dunst end.
            if (dunst_->waitForFinished(20) || deadline.hasExpired()) {
                trouble_ = QStringLiteral("dunst did not take the name ") + kName;
                return false;
            }
        }
        return true;
    }

    void ReadMonitor() {
        if (!monitor_) return;
        monitorText_ += monitor_->readAllStandardOutput();
        for (qsizetype end = monitorText_.indexOf('\n'); end >= 0; end = monitorText_.indexOf('\n')) {
            TakeMonitorLine(QString::fromUtf8(monitorText_.left(end)));
            monitorText_.remove(0, end + 1);
        }
    }

    // dbus-monitor writes a message as a header line and then its arguments,
    // three spaces deeper for each level of nesting:
    //   method call time=... member=Notify
    //      string "Corvane"        (app_name, then app_icon, summary, body)
    //      uint32 0
    //            string "urgency"
    //            variant             byte 2
    //      int32 -1                (expire_timeout, the last argument)
    void TakeMonitorLine(const QString& line) {
        if (!line.startsWith(QLatin1Char(' '))) {
            if (line.contains(QLatin1String("member=NameLost"))) monitoring_ = true;
            inNotify_ = line.startsWith(QLatin1String("method call ")) && line.contains(QLatin1String("member=Notify"));
            current_ = {};
            strings_ = 0;
            urgencyNext_ = false;
            return;
        }
        if (!inNotify_) return;
        const QString item = line.simplified();
        if (urgencyNext_) {
            urgencyNext_ = false;
            if (item.startsWith(QLatin1String("variant "))) current_.urgency = item.mid(8);
        } else if (item == QLatin1String("string \"urgency\"")) {
            urgencyNext_ = true;
        } else if (line.startsWith(QLatin1String("   string \""))) {
            const qsizetype open = line.indexOf(QLatin1Char('"'));
            const QString text = line.mid(open + 1, line.size() - open - 2);
            QString* fields[] = {&current_.appName, &current_.appIcon, &current_.summary, &current_.body};
            if (strings_ < 4) *fields[strings_++] = text;
        } else if (line.startsWith(QLatin1String("   int32 "))) {
            seen_.push_back(current_);
            inNotify_ = false;
        }
    }

    QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/corvane-notify-XXXXXX")};
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
    QString trouble_;
    QString address_;
    QString connectionName_;
    QDBusConnection bus_{QString()};
    std::unique_ptr<QProcess> daemon_;
    std::unique_ptr<QProcess> monitor_;
    std::unique_ptr<QProcess> display_;
    std::unique_ptr<QProcess> dunst_;

    QByteArray monitorText_;
    bool monitoring_ = false;
    bool inNotify_ = false;
    bool urgencyNext_ = false;
    int strings_ = 0;
    SeenNotification current_;
    std::vector<SeenNotification> seen_;
};

}  // namespace corvane::test
