#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace corvane {

// Shows the wait cursor for as long as it lives. Guards nest: the cursor
// goes back to what it was when the last one ends.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace corvane
