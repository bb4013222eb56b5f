/*
 * Turns session calls into Qt signals and queued message boxes. Signals that may come from the
 * pump are posted to this object's thread, and messages go into a mutex-guarded queue. Each
 * enqueue (re)starts a short single-shot timer on the UI thread, and its timeout drains the queue
 * with ShowQueued. After SetParentWindow(nullptr) marks the window gone, every drain discards the
 * queue.
 */
#include "gui/app/QtSessionObserver.h"

#include <QMetaObject>

namespace corvane {

QtSessionObserver::QtSessionObserver(UserMessages& messages, QObject* parent) : QObject(parent), messages_(messages) {
    // Each start restarts the 50 ms timer, so a burst of messages is drained once, 50 ms after the
    // last one is queued.
    drain_.setInterval(50);
    drain_.setSingleShot(true);
    connect(&drain_, &QTimer::timeout, this, [this] { ShowQueued(); });
}

void QtSessionObserver::Connected(const std::string& portLabel) { emit connected(QString::fromStdString(portLabel)); }

void QtSessionObserver::Disconnected() { emit disconnected(); }

void QtSessionObserver::DeviceLost(const std::string& reason) {
    // From the pump: the signal is delivered on the UI thread.
    const QString text = FromMessageText(reason);
    QMetaObject::invokeMethod(
        this, [this, text] { emit deviceLost(text); }, Qt::QueuedConnection);
}

void QtSessionObserver::SettingsChanged(bool rebuildMenus) { emit settingsChanged(rebuildMenus); }

void QtSessionObserver::Message(const std::string& text) { Enqueue({text, false}); }

void QtSessionObserver::Warning(const std::string& text) { Enqueue({text, true}); }

void QtSessionObserver::OutputNews(const std::string& text) { emit outputNews(FromMessageText(text)); }

void QtSessionObserver::Alarm(const AlarmNews& news) {
    QMetaObject::invokeMethod(
        this, [this, news] { emit alarm(news); }, Qt::QueuedConnection);
}

void QtSessionObserver::SetParentWindow(QWidget* window) {
    window_ = window;
    windowGone_ = window == nullptr;
    // Clearing here drops what waits now; messages queued later are dropped by ShowQueued.
    if (windowGone_) {
        std::lock_guard lock(mutex_);
        queue_.clear();
    }
}

void QtSessionObserver::Enqueue(Notice notice) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(notice));
    }
    // Start the drain on the UI thread, whichever thread we are on.
    QMetaObject::invokeMethod(
        this, [this] { drain_.start(); }, Qt::QueuedConnection);
}

int QtSessionObserver::ShowQueued() {
    // A box runs its own event loop, so the timer can fire again while one is open; that nested
    // call returns at once, and the loop below, still running, picks up what arrived.
    if (showing_) return 0;
    if (windowGone_) {
        std::lock_guard lock(mutex_);
        queue_.clear();
        return 0;
    }
    int shown = 0;
    showing_ = true;
    for (;;) {
        Notice notice;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) break;
            notice = std::move(queue_.front());
            queue_.pop_front();
        }
        const QString text = FromMessageText(notice.text);
        if (notice.warning) messages_.Warning(window_, text);
        else messages_.Message(window_, text);
        ++shown;
    }
    showing_ = false;
    return shown;
}

}  // namespace corvane
