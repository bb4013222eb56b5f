#pragma once

#include <string>

#include <QPointer>
#include <QWidget>

#include "base/Notifier.h"

namespace corvane {

class UserMessages;

// What the core says from any thread, shown on the UI thread in a message
// box over a window (as long as the window lives; after that nothing
// shows): for a piece of the core that belongs to the window rather than to
// one meter's session, such as a combined recording.
class WindowNotifier : public Notifier {
public:
    WindowNotifier(UserMessages& messages, QWidget* window);

    void ShowMessage(const std::string& text) override;
    void ShowWarning(const std::string& text) override;

private:
    void Post(const std::string& text, bool warning);

    UserMessages& messages_;
    QPointer<QWidget> window_;
};

}  // namespace corvane
