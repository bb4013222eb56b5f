/*
 * A base for free-standing top-level windows. Show and close record whether the user wants the
 * window visible, and the first Show puts the window at its home rectangle. A child OuterPlacement
 * owns the translation between the client geometry and the outer rectangle that Placement and
 * LoadPlacement exchange with the layout record. Resize events are passed on to OnSize for
 * subclasses.
 */
#include "gui/windows/ToolWindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QResizeEvent>
#include <QShowEvent>

#include "base/Windows1252Text.h"
#include "gui/windows/AccessibleWindows.h"
#include "gui/windows/WindowPlacement.h"
#include "presentation/MeterName.h"

namespace corvane {

// CustomizeWindowHint keeps only the listed hints, so the window has a title, a system menu and a
// close button but no minimise or maximise buttons.
ToolWindow::ToolWindow(const QString& caption, bool resizable)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      caption_(caption),
      resizable_(resizable) {
    InstallAccessibleWindows();
    setWindowTitle(caption);
    // The main window decides when the program ends, not its tool windows.
    setAttribute(Qt::WA_QuitOnClose, false);
    // OuterPlacement takes this widget as its QObject parent, so it is deleted with the window;
    // the raw pointer owns nothing.
    place_ = new OuterPlacement(*this);
}

ToolWindow::~ToolWindow() = default;

void ToolWindow::SetMeterName(const QString& name) {
    const QString title = QString::fromStdString(CaptionWithMeter(caption_.toStdString(), name.toStdString()));
    if (windowTitle() != title) setWindowTitle(title);
}

void ToolWindow::Show(bool show) {
    shown_ = show ? 1 : 0;
    if (show) {
        // HasPlace turns true at the first Show event or Place call. After that, showing again
        // keeps wherever the window was.
        if (!place_->HasPlace() && home_) place_->Place(HomeRect(), PlaceSize());
        QWidget::show();
        raise();
        activateWindow();
    } else {
        hide();
    }
}

void ToolWindow::HideKeepingShown() { hide(); }

OuterPlacement::Size ToolWindow::PlaceSize() const {
    return resizable_ ? OuterPlacement::Size::Resizable : OuterPlacement::Size::Fixed;
}

QRect ToolWindow::HomeRect() const {
    // A fixed-size window has not fixed its size before it is first shown, so its home uses the
    // contents' size hint, never below the minimum hint. A resizable one uses its current size,
    // such as the 500x400 the together graph sets.
    const QSize homeSize = resizable_ ? size() : sizeHint().expandedTo(minimumSizeHint());
    return QRect(home_ ? home_(homeSize) : pos(), homeSize);
}

ToolWindowPlacement ToolWindow::Placement() const {
    ToolWindowPlacement placement;
    placement.shown = IsShown();
    // A window never placed nor shown still yields a rectangle, its home, so a save records
    // somewhere sensible.
    placement.rect = ToLayoutRect(place_->HasPlace() ? place_->Outer() : HomeRect());
    return placement;
}

void ToolWindow::LoadPlacement(const ToolWindowPlacement& placement) {
    const QRect wanted = ToQRect(placement.rect);
    if (!wanted.isEmpty()) place_->Place(wanted, PlaceSize());
    Show(placement.shown != 0);
}

void ToolWindow::Describe(std::string_view text) {
    const QString description = QString::fromStdString(ToUtf8FromWindows1252(text));
    // Qt announces every description it is given, the same one too.
    if (description != accessibleDescription()) setAccessibleDescription(description);
}

void ToolWindow::OnSize(int, int) {}

void ToolWindow::closeEvent(QCloseEvent* event) {
    // Clearing the wish makes Placement save the window as hidden; it is not destroyed.
    shown_ = 0;
    event->accept();  // hides the window; it lives on with the main frame
}

void ToolWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

void ToolWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Fixed once, at the first show whose size is not already fixed.
    if (!resizable_ && minimumSize() != maximumSize()) setFixedSize(size());
}

}  // namespace corvane
