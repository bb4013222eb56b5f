#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "gui/app/UserMessages.h"
#include "session/SessionObserver.h"

namespace corvane {

// The meter session's events in the desktop program, as Qt signals on the UI
// thread. Any thread may call it (the session's worker and its receive
// pump do), and it never waits for the user: messages are queued and shown
// one at a time on the UI thread. Once the window is closing, queued and new
// messages are dropped: nothing shows after the window is gone.
class QtSessionObserver : public QObject, public SessionObserver {
    Q_OBJECT
public:
    explicit QtSessionObserver(UserMessages& messages, QObject* parent = nullptr);

    void Connected(const std::string& portLabel) override;
    void Disconnected() override;
    void DeviceLost(const std::string& reason) override;
    void SettingsChanged(bool rebuildMenus) override;
    void Message(const std::string& text) override;
    void Warning(const std::string& text) override;
    void OutputNews(const std::string& text) override;
    void Alarm(const AlarmNews& news) override;

    // The window that owns the boxes; null when it is gone or closing.
    void SetParentWindow(QWidget* window);
    // Shows what is queued now; returns how many were shown.
    int ShowQueued();

signals:
    void connected(const QString& portLabel);
    void disconnected();
    // The port is closed already. The reason is the text for the user, who
    // hears of the loss from this signal alone (it is no queued message).
    void deviceLost(const QString& reason);
    void settingsChanged(bool rebuildMenus);
    // An output's news, for the status bar.
    void outputNews(const QString& text);
    // An alarm of the meter began or ended (told once each), on the UI thread
    // whichever thread told it.
    void alarm(const corvane::AlarmNews& news);

private:
    struct Notice {
        std::string text;
        bool warning;
    };
    void Enqueue(Notice notice);

    UserMessages& messages_;
    QPointer<QWidget> window_;
    bool windowGone_ = false;  //!< UI thread only: the window closed; drop messages.
    QTimer drain_;
    bool showing_ = false;  //!< UI thread only: a box is open.
    std::mutex mutex_;      //!< Protects queue_.
    std::deque<Notice> queue_;
};

}  // namespace corvane
