#pragma once

#include <functional>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include "session/MeterSession.h"

namespace corvane {

// A session's completion (it comes on the session's worker) turned into a
// call of `then` on the UI thread, made only while `context` lives: a window
// that is gone by the time the meter answered hears nothing.
template <typename T>
Completion<T> OnUiThread(QObject* context, std::function<void(const Result<T>&)> then) {
    QPointer<QObject> guard(context);
    return [guard, then = std::move(then)](const Result<T>& result) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, then, result] {
                if (guard) then(result);
            },
            Qt::QueuedConnection);
    };
}

// The same for a plain call (the end of a session's shutdown).
inline std::function<void()> OnUiThread(QObject* context, std::function<void()> then) {
    QPointer<QObject> guard(context);
    return [guard, then = std::move(then)] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, then] {
                if (guard) then();
            },
            Qt::QueuedConnection);
    };
}

}  // namespace corvane
