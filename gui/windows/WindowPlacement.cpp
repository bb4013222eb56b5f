/*
 * Places top-level windows: it pulls restored rectangles back onto a screen, chooses where a new
 * tool window opens beside the main window, and converts between layout records and QRect.
 * OuterPlacement applies an outer rectangle using the real window frame when it is known, or
 * otherwise the frame last seen on any window. In that case it keeps the rectangle and, through
 * event filters on both the widget and its platform window, applies it again once the real frame
 * appears and differs from the guess.
 */
#include "gui/windows/WindowPlacement.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace corvane {
namespace {

// The frame the window manager last put around any of the program's windows:
// the best guess for a window it has not framed yet.
QMargins& LastSeenFrame() {
    // Zero margins until the first real frame is seen. It is shared by every OuterPlacement and
    // written only in eventFilter.
    static QMargins frame;
    return frame;
}

}  // namespace

QRect KeepOnScreen(const QRect& wanted, const QList<QRect>& screens, const QRect& primary) {
    if (screens.isEmpty() || primary.isEmpty()) return wanted;
    // A degenerate rectangle still has a corner that can be on a screen.
    const QRect probe(wanted.topLeft(), QSize(std::max(wanted.width(), 1), std::max(wanted.height(), 1)));
    for (const QRect& screen : screens) {
        if (screen.intersects(probe)) return wanted;
    }
    // For example, 800x600 wanted at (5000,200) with primary (0,0,1920,1040) keeps width 800 and
    // height 600. Left becomes clamp(5000,0,1120)=1120 and top stays 200. A size larger than the
    // primary screen is cut to it.
    const int width = std::clamp(wanted.width(), 0, primary.width());
    const int height = std::clamp(wanted.height(), 0, primary.height());
    const int left = std::clamp(wanted.left(), primary.left(), primary.left() + primary.width() - width);
    const int top = std::clamp(wanted.top(), primary.top(), primary.top() + primary.height() - height);
    return QRect(left, top, width, height);
}

QRect KeepOnTheScreens(const QRect& wanted) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) return wanted;
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.append(screen->availableGeometry());
    return KeepOnScreen(wanted, screens, primary->availableGeometry());
}

QRect BesideFrame(const QRect& frame, const QSize& window, int index, const QRect& screen) {
    // Index 2 steps 60 pixels.
    const int step = 30 * index;
    // Along the side it opens on, the cascade is kept on the screen.
    const auto down = [&](int top) {
        // QRect's bottom() is inclusive, hence the +1. std::max keeps the upper bound at or above
        // the lower one, so a window taller than the screen pins to its top.
        return std::clamp(top, screen.top(), std::max(screen.top(), screen.bottom() + 1 - window.height()));
    };
    const auto across = [&](int left) {
        return std::clamp(left, screen.left(), std::max(screen.left(), screen.right() + 1 - window.width()));
    };
    const QRect sides[] = {
        QRect(QPoint(frame.right() + 1, down(frame.top() + step)), window),                 // right
        QRect(QPoint(across(frame.left() + step), frame.bottom() + 1), window),             // below
        QRect(QPoint(frame.left() - window.width(), down(frame.top() + step)), window),     // left
        QRect(QPoint(across(frame.left() + step), frame.top() - window.height()), window),  // above
    };
    // The first side lying wholly on the screen wins. The clamps only move the stepped coordinate,
    // so a side can still fail this test on the other axis.
    for (const QRect& side : sides) {
        if (screen.contains(side)) return side;
    }
    // No side fits: flush with the screen's right edge, at the same stepped height as the right
    // side.
    return QRect(QPoint(across(screen.right() + 1 - window.width()), down(frame.top() + step)), window);
}

QRect BesideFrameOnItsScreen(const QRect& frame, const QSize& window, int index) {
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    // With no screen at all, the window opens at the frame's top-left corner.
    if (screen == nullptr) return QRect(frame.topLeft(), window);
    return BesideFrame(frame, window, index, screen->availableGeometry());
}

QRect ToQRect(const LayoutRect& rect) {
    // The record's right and bottom are exclusive: left 10 and right 110 give width 100, whereas
    // QRect::right() of that rectangle is 109.
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

LayoutRect ToLayoutRect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

OuterPlacement::OuterPlacement(QWidget& window, FrameSource frame)
    : QObject(&window), window_(window), frame_(std::move(frame)) {
    window_.installEventFilter(this);
}

QMargins OuterPlacement::WindowSystemFrame(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    // Null margins, meaning unknown, until there is a platform window.
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

QMargins OuterPlacement::FrameNow() const {
    const QMargins frame = frame_(window_);
    // While the frame is unknown, the assumed one stands in, so Outer returns the very rectangle
    // that was placed.
    return frame.isNull() ? assumedFrame_ : frame;
}

QRect OuterPlacement::Outer() const { return window_.geometry().marginsAdded(FrameNow()); }

void OuterPlacement::Place(const QRect& outer, Size size) {
    size_ = size;
    placed_ = true;
    const QRect wanted = KeepOnTheScreens(outer);
    // Creates the platform window so that windowHandle exists and can be watched. Its frame may
    // still be null until the window is mapped.
    window_.winId();  // the platform window, so its frame can be asked for
    WatchPlatformWindow();
    const QMargins known = frame_(window_);
    Apply(wanted, known.isNull() ? LastSeenFrame() : known);
    if (known.isNull()) {
        // Remembered even when the guess may be right; eventFilter compares and reapplies only if
        // it was wrong.
        waitingForFrame_ = wanted;
    } else {
        waitingForFrame_.reset();
    }
}

void OuterPlacement::Apply(const QRect& outer, const QMargins& frame) {
    assumedFrame_ = frame;
    const QRect client = outer.marginsRemoved(frame);
    if (size_ == Size::Fixed) {
        // setFixedSize comes first so the new geometry is not bounded by the old minimum and
        // maximum sizes.
        const QSize fixed = client.size().expandedTo(window_.minimumSizeHint());
        window_.setFixedSize(fixed);
        window_.setGeometry(QRect(client.topLeft(), fixed));
    } else {
        // A frame larger than the outer rectangle would give a negative size; it is raised to
        // zero.
        window_.setGeometry(QRect(client.topLeft(), client.size().expandedTo(QSize(0, 0))));
    }
}

void OuterPlacement::WatchPlatformWindow() {
    QWindow* handle = window_.windowHandle();
    // Calling again with the same handle does nothing. A recreated platform window is watched as
    // well.
    if (handle == nullptr || handle == watchedHandle_) return;
    handle->installEventFilter(this);
    watchedHandle_ = handle;
}

bool OuterPlacement::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The window manager frames a window after it is mapped, without moving
    // its client area: the platform window's first exposure is the moment
    // the frame can be known.
    const bool framedNow = watched == watchedHandle_ && type == QEvent::Expose;
    const bool changed =
        watched == &window_ && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize);
    if (framedNow || changed) {
        if (type == QEvent::Show) {
            // A window shown without ever calling Place counts as placed, so ToolWindow::Show will
            // not send it home again. Its platform window may first exist now.
            placed_ = true;
            WatchPlatformWindow();
        }
        const QMargins frame = frame_(window_);
        if (!frame.isNull()) {
            LastSeenFrame() = frame;
            if (waitingForFrame_) {
                const QRect outer = *waitingForFrame_;
                waitingForFrame_.reset();
                // waitingForFrame_ is cleared before Apply. The move and resize events that Apply
                // causes re-enter this filter but find nothing waiting, so the correction happens
                // at most once.
                if (frame != assumedFrame_) Apply(outer, frame);
            }
        }
    }
    // Events are only observed, never consumed.
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane
