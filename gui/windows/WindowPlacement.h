#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QMargins>
#include <QObject>
#include <QRect>

#include "files/LayoutRecord.h"

class QWidget;

namespace corvane {

// Where a restored window goes: unchanged when any part of it lies on one of
// the screens; otherwise onto the primary screen, its size kept as far as
// the screen allows and its position moved as little as it takes. With no
// screens at all it stays as it is.
QRect KeepOnScreen(const QRect& wanted, const QList<QRect>& screens, const QRect& primary);
// KeepOnScreen against the screens the application has now.
QRect KeepOnTheScreens(const QRect& wanted);

// Where a tool window the user has not placed opens: beside the main
// window's outer rectangle frame, so that it hides none of it, within the
// available area of frame's screen. To the right when it fits there, else
// below, else to the left, else above; the index-th window steps 30 pixels
// further down (or right, below the frame) than the one before, as far as
// the screen allows. With no room on any side, at the right edge of the
// screen.
QRect BesideFrame(const QRect& frame, const QSize& window, int index, const QRect& screen);
// BesideFrame on the screen the frame is on (the primary one when none is).
QRect BesideFrameOnItsScreen(const QRect& frame, const QSize& window, int index);

// Between the layout record's rectangles (right = left + width) and Qt's.
QRect ToQRect(const LayoutRect& rect);
LayoutRect ToLayoutRect(const QRect& rect);

// A top-level window's outer rectangle (its frame included) as the layout
// record stores it, and the way back.
//
// The window manager's frame is known only once a window is on the screen.
// A rectangle placed before then is applied with the frame the program last
// saw on any window (none at first) and put right once the real frame is
// known, so that a save, a load and a save again give the same rectangle
// rather than one that grows or shifts by the frame each time.
class OuterPlacement : public QObject {
public:
    // The frame around a window, as the window system reports it; tests
    // stand in their own.
    using FrameSource = std::function<QMargins(const QWidget&)>;
    enum class Size { Resizable, Fixed };

    explicit OuterPlacement(QWidget& window, FrameSource frame = WindowSystemFrame);

    // The outer rectangle, or the one a placement waiting for the frame
    // will give.
    QRect Outer() const;
    // Moves the window so that its outer rectangle is outer (a rectangle
    // wholly off every screen comes back onto the primary one). A fixed-size
    // window is fixed at the new size, never below what its contents need.
    void Place(const QRect& outer, Size size);
    // The window was placed or has been on the screen.
    bool HasPlace() const { return placed_; }

    static QMargins WindowSystemFrame(const QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMargins FrameNow() const;
    void Apply(const QRect& outer, const QMargins& frame);
    void WatchPlatformWindow();

    QWidget& window_;
    const FrameSource frame_;
    Size size_ = Size::Resizable;
    bool placed_ = false;
    // The frame a placement assumed, and the rectangle to put right once the
    // real frame is known.
    QMargins assumedFrame_;
    std::optional<QRect> waitingForFrame_;
    QObject* watchedHandle_ = nullptr;  // the platform window, once there is one
};

}  // namespace corvane
