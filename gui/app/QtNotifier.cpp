/*
 * Queues messages and warnings from any thread under a mutex and shows them on the UI thread.
 * Enqueue posts a restart of a 50 ms single-shot timer, and the timer's timeout runs ShowQueued.
 * ShowQueued takes one notice at a time and releases the lock before showing it.
 */
#include "gui/app/QtNotifier.h"

#include <QMetaObject>

namespace corvane {

QtNotifier::QtNotifier(UserMessages& messages, QObject* parent) : QObject(parent), messages_(messages) {
    drain_.setInterval(50);
    drain_.setSingleShot(true);
    connect(&drain_, &QTimer::timeout, this, [this] { ShowQueued(); });
}

void QtNotifier::ShowMessage(const std::string& text) { Enqueue({text, false}); }

void QtNotifier::ShowWarning(const std::string& text) { Enqueue({text, true}); }

void QtNotifier::Enqueue(Notice notice) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(notice));
    }
    // Start the drain on the UI thread, whichever thread we are on.
    QMetaObject::invokeMethod(this, [this] { drain_.start(); }, Qt::QueuedConnection);
}

int QtNotifier::ShowQueued() {
    // A call that comes while a drain is already running returns 0 and leaves the queue to that
    // drain.
    if (showing_) return 0;
    // While busy_ reports true, the timer is restarted, so the notices wait another 50 ms.
    if (busy_ && busy_()) {
        drain_.start();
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
