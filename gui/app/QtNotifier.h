#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "base/Notifier.h"
#include "gui/app/UserMessages.h"

namespace corvane {

// The core's messages in the desktop program. Any thread may call it, the
// receive pump included, and it never waits for the user: texts are queued
// and shown one at a time on the UI thread, and only while no command waits
// for its reply, so a message box never opens inside that wait.
class QtNotifier : public QObject, public Notifier {
    Q_OBJECT
public:
    explicit QtNotifier(UserMessages& messages, QObject* parent = nullptr);

    void ShowMessage(const std::string& text) override;
    void ShowWarning(const std::string& text) override;

    // The window that owns the boxes.
    void SetParentWindow(QWidget* window) { window_ = window; }
    // While this answers true, queued texts wait.
    void SetHoldWhile(std::function<bool()> busy) { busy_ = std::move(busy); }
    // Shows what is queued now (when not held); returns how many were shown.
    int ShowQueued();

private:
    struct Notice {
        std::string text;
        bool warning;
    };
    void Enqueue(Notice notice);

    UserMessages& messages_;
    QPointer<QWidget> window_;
    std::function<bool()> busy_;
    QTimer drain_;
    bool showing_ = false;          //!< UI thread only: a box is open.
    std::mutex mutex_;              //!< Protects queue_.
    std::deque<Notice> queue_;
};

}  // namespace corvane
