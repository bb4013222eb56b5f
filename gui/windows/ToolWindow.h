#pragma once

#include <functional>
#include <string_view>

#include <QPoint>
#include <QString>
#include <QWidget>

#include "files/LayoutRecord.h"
#include "gui/windows/WindowPlacement.h"

class QCloseEvent;
class QResizeEvent;
class QShowEvent;

namespace corvane {

// The base of every tool window: a free-standing top-level window with a
// title and a close box, created hidden, shown and hidden rather than created
// and destroyed, that remembers whether the user wants it visible and writes
// that and its place into the layout record. A screen reader sees it as a
// window named by its caption (see AccessibleWindows.h).
class ToolWindow : public QWidget {
    Q_OBJECT
public:
    // A window that is not resizable keeps the size its contents give it when
    // it is first shown.
    ToolWindow(const QString& caption, bool resizable);
    ~ToolWindow() override;

    // The caption with the meter's name ("Histogram: CV-30 204711"), for a
    // window among those of several meters; an empty name gives the caption
    // alone.
    void SetMeterName(const QString& name);

    // 1 while the window is meant to be visible, else 0.
    int IsShown() const { return shown_ != 0 ? 1 : 0; }
    bool IsResizable() const { return resizable_; }

    // Records the wish and shows the window on top (activated) or hides it;
    // its position and size stay as they are.
    virtual void Show(bool show);
    // Hides the window without changing the wish: the main window's
    // minimising, which brings it back later.
    void HideKeepingShown();

    // Where the window goes before it was ever placed or shown: its default
    // size with its top-left corner where home says for that size (beside
    // the main window).
    void SetHome(std::function<QPoint(const QSize&)> home) { home_ = std::move(home); }

    // The wish and the window's outer rectangle in screen coordinates, frame
    // included, as the layout record stores it (right = left + width). A
    // window never placed nor shown gives its home rectangle.
    ToolWindowPlacement Placement() const;
    // Moves and sizes the window first (see OuterPlacement; a fixed-size
    // window takes the size too, never below what its contents need; an
    // empty rectangle leaves the window where it is), then shows or hides it
    // through Show.
    void LoadPlacement(const ToolWindowPlacement& placement);
    OuterPlacement& Place() const { return *place_; }

    // What a screen reader reads of what the window shows, its accessible
    // description: 8-bit text as ui/ writes it. Qt announces a new text; the
    // same text again changes nothing.
    void Describe(std::string_view text);

protected:
    // The client area's new size; the windows that draw lay themselves out here.
    virtual void OnSize(int width, int height);

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QRect HomeRect() const;
    OuterPlacement::Size PlaceSize() const;

    const QString caption_;
    const bool resizable_;
    OuterPlacement* place_ = nullptr;  // a child object
    std::function<QPoint(const QSize&)> home_;
    std::int32_t shown_ = 0;
};

}  // namespace corvane
