/*
 * Posts each message to the application object's thread, where it opens a box over the window if
 * the window still exists.
 */
#include "gui/app/WindowNotifier.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "gui/app/UserMessages.h"

namespace corvane {

WindowNotifier::WindowNotifier(UserMessages& messages, QWidget* window) : messages_(messages), window_(window) {}

void WindowNotifier::ShowMessage(const std::string& text) { Post(text, false); }

void WindowNotifier::ShowWarning(const std::string& text) { Post(text, true); }

void WindowNotifier::Post(const std::string& text, bool warning) {
    // The posted call keeps a raw pointer to the UserMessages, which must outlive it; the QPointer
    // copy turns null once the window is destroyed, and the call then shows nothing.
    UserMessages* messages = &messages_;
    const QPointer<QWidget> window = window_;
    const QString shown = QString::fromStdString(text);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [messages, window, shown, warning] {
            if (!window) return;
            if (warning) messages->Warning(window, shown);
            else messages->Message(window, shown);
        },
        Qt::QueuedConnection);
}

}  // namespace corvane
