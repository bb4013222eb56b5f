/*
 * Runs the Qt event loop without user input: either a nested loop that a single-shot timer quits,
 * or one pass over the pending events.
 */
#include "gui/app/KeepAliveWaits.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace corvane {

void PauseKeepingWindowAlive(std::chrono::milliseconds time) {
    if (time.count() <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void KeepWindowAlive() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace corvane
