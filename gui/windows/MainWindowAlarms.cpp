// A meter's alarms in the frame: "Settings" > "Limits..." with where the
// limits are kept (the user's settings by the meter's serial number, and a
// set-up file), and what a crossing and its end say: the status bar, a
// desktop notification (critical for a crossing), a sound when chosen, and
// the title, which leads with the alarm in force while it lasts. The main
// view draws the alarm under the reading by itself (MainView::AlarmLine).

#include <chrono>
#include <ctime>

#include <QApplication>
#include <QMenu>
#include <QStatusBar>

#include "gui/app/DesktopNotifications.h"
#include "gui/app/UserMessages.h"
#include "gui/app/UserProfile.h"
#include "gui/dialogs/AlarmLimitsDialog.h"
#include "gui/windows/MainView.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "gui/windows/ReadingFont.h"
#include "measure/AlarmText.h"
#include "presentation/AlarmMessages.h"
#include "presentation/MeterName.h"
#include "session/MeterSession.h"

namespace corvane {
namespace {

const QString kSoundKey = QStringLiteral("Alarms/sound");

// Where a meter's limits are kept: by its serial number, so that they follow
// the meter to whichever port or panel it is on. None while it told none.
QString LimitsKey(const MeterSession& session) {
    const std::string serial = ToldSerialNumber(session.State());
    return serial.empty() ? QString() : QStringLiteral("AlarmLimits/") + QString::fromStdString(serial);
}

std::time_t Now() { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); }

}  // namespace

void MainWindow::AddAlarmItems(QMenu* settings) {
    connect(AddCommand(settings, FrameCommand::AlarmLimits, QStringLiteral("Limits...")), &QAction::triggered, this,
            &MainWindow::ChooseAlarmLimits);
}

void MainWindow::ChooseAlarmLimits() {
    MeterPanel& panel = Panel();
    AlarmLimitsDialog dialog(panel.MeterName(), panel.Session().AlarmLimitsSet(), AlarmSound(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    SetAlarmSound(dialog.Sound());
    const Status set = SetAlarmLimits(panel, dialog.Limits());
    if (!set.ok()) parts_.messages.Message(this, FromMessageText(set.error().text));
}

Status MainWindow::SetAlarmLimits(MeterPanel& panel, const std::optional<AlarmLimits>& limits) {
    const Status set = panel.Session().SetAlarmLimits(limits);
    if (!set.ok()) return set;
    const QString key = LimitsKey(panel.Session());
    if (!key.isEmpty()) {
        QSettings profile = UserProfile();
        if (limits) {
            profile.setValue(key, QString::fromStdString(AlarmLimitsText(*limits)));
        } else {
            profile.remove(key);
        }
    }
    UpdateTitle();
    statusBar()->showMessage(limits ? QStringLiteral("Limits set: ") + ViewText(AlarmLimitsText(*limits))
                                    : QStringLiteral("No limits: no alarms"),
                             10000);
    return Success();
}

// A meter connects with the limits the user gave it last, unless it has
// limits already (a set-up's, or the user's of this run).
void MainWindow::ApplyRememberedLimits(MeterPanel& panel) {
    MeterSession& session = panel.Session();
    const QString key = LimitsKey(session);
    if (session.AlarmLimitsSet() || key.isEmpty()) return;
    const QString kept = UserProfile().value(key).toString();
    if (kept.isEmpty()) return;
    const Result<AlarmLimits> limits = ParseAlarmLimitsText(kept.toStdString());
    const Status set = limits.ok() ? session.SetAlarmLimits(limits.value()) : Status(limits.error());
    if (!set.ok()) {
        statusBar()->showMessage(QStringLiteral("The limits kept for %1 are not taken: %2")
                                     .arg(panel.MeterName(), ViewText(set.error().text)),
                                 10000);
    }
}

bool MainWindow::AlarmSound() const { return UserProfile().value(kSoundKey, false).toBool(); }

void MainWindow::SetAlarmSound(bool on) {
    QSettings profile = UserProfile();
    profile.setValue(kSoundKey, on);
}

void MainWindow::UseNotificationBus(const QDBusConnection& bus) {
    notifications_ = std::make_unique<DesktopNotifications>(bus);
    connect(notifications_.get(), &DesktopNotifications::unavailable, this,
            [this](const QString& trouble) { statusBar()->showMessage(trouble, 10000); });
}

DesktopNotifications& MainWindow::Notifications() {
    if (!notifications_) UseNotificationBus(QDBusConnection::sessionBus());
    return *notifications_;
}

void MainWindow::OnAlarm(MeterPanel& panel, const AlarmNews& news) {
    const std::time_t at = std::chrono::system_clock::to_time_t(news.at);
    const std::time_t now = Now();
    const std::string name = panels_.size() > 1 ? MeterName(panel.Session().State()) : std::string();
    const bool crossing = news.event.change == AlarmChange::Crossing;
    statusBar()->showMessage(ViewText(AlarmStatusText(news.event, news.unit, name, at, now)));
    Notifications().Show(ViewText(AlarmNotificationSummary(news.event, MeterName(panel.Session().State()))),
                         ViewText(AlarmAtText(news.event, news.unit, at, now)),
                         crossing ? NotificationUrgency::Critical : NotificationUrgency::Normal);
    if (crossing && AlarmSound()) QApplication::beep();
    UpdateTitle();
}

// The focused meter's title, led by an alarm in force: the focused meter's
// first, else another meter's, named.
void MainWindow::UpdateTitle() {
    QString prefix;
    const std::time_t now = Now();
    for (std::size_t step = 0; step < panels_.size() && prefix.isEmpty(); ++step) {
        const std::size_t index = (focus_ + step) % panels_.size();
        const MeterSession& session = panels_[index]->Session();
        const std::vector<AlarmNews> alarms = session.ActiveAlarms();
        if (alarms.empty()) continue;
        const AlarmNews& first = alarms.front();
        const std::string since =
            AlarmSinceText(first.event, first.unit, std::chrono::system_clock::to_time_t(first.at), now);
        prefix = ViewText(AlarmTitlePrefix(since, step == 0 ? std::string() : MeterName(session.State())));
    }
    setWindowTitle(prefix + Panel().View().ConnectionTitle());
}

}  // namespace corvane
