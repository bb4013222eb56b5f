#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>

#include "files/LayoutRecord.h"

class QCloseEvent;
class QResizeEvent;
class QShowEvent;

namespace corvane {

// Where a restored window goes: unchanged when any part of it lies on one of
// the screens; otherwise onto the primary screen, its size kept as far as
// the screen allows and its position moved as little as it takes. With no
// screens at all it stays as it is.
QRect KeepOnScreen(const QRect& wanted, const QList<QRect>& screens, const QRect& primary);

// The base of every tool window: a free-standing top-level window with a
// title and a close box, created hidden, shown and hidden rather than created
// and destroyed, that remembers whether the user wants it visible and writes
// that and its place into the layout record.
class ToolWindow : public QWidget {
    Q_OBJECT
public:
    // A window that is not resizable keeps the size its contents give it when
    // it is first shown.
    ToolWindow(const QString& caption, bool resizable);
    ~ToolWindow() override;

    // 1 while the window is meant to be visible, else 0.
    int IsShown() const { return shown_ != 0 ? 1 : 0; }
    bool IsResizable() const { return resizable_; }

    // Records the wish and shows the window on top (activated) or hides it;
    // its position and size stay as they are.
    virtual void Show(bool show);
    // Hides the window without changing the wish: the main window's
    // minimising, which brings it back later.
    void HideKeepingShown();

    // The wish and the window's outer rectangle in screen coordinates, as the
    // layout record stores them (right = left + width).
    ToolWindowPlacement Placement() const;
    // Moves and sizes the window first (a rectangle wholly off every screen
    // comes back onto the primary one; a fixed-size window takes only the
    // position), then shows or hides it through Show.
    void LoadPlacement(const ToolWindowPlacement& placement);

protected:
    // The client area's new size; the windows that draw lay themselves out here.
    virtual void OnSize(int width, int height);

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QMargins FrameMargins() const;

    const bool resizable_;
    std::int32_t shown_ = 0;
};

}  // namespace corvane
