#include "gui/windows/ToolWindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

namespace corvane {

QRect KeepOnScreen(const QRect& wanted, const QList<QRect>& screens, const QRect& primary) {
    if (screens.isEmpty() || primary.isEmpty()) return wanted;
    // A degenerate rectangle still has a corner that can be on a screen.
    const QRect probe(wanted.topLeft(), QSize(std::max(wanted.width(), 1), std::max(wanted.height(), 1)));
    for (const QRect& screen : screens) {
        if (screen.intersects(probe)) return wanted;
    }
    const int width = std::clamp(wanted.width(), 0, primary.width());
    const int height = std::clamp(wanted.height(), 0, primary.height());
    const int left = std::clamp(wanted.left(), primary.left(), primary.left() + primary.width() - width);
    const int top = std::clamp(wanted.top(), primary.top(), primary.top() + primary.height() - height);
    return QRect(left, top, width, height);
}

ToolWindow::ToolWindow(const QString& caption, bool resizable)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      resizable_(resizable) {
    setWindowTitle(caption);
    // The main window decides when the program ends, not its tool windows.
    setAttribute(Qt::WA_QuitOnClose, false);
}

ToolWindow::~ToolWindow() = default;

void ToolWindow::Show(bool show) {
    shown_ = show ? 1 : 0;
    if (show) {
        QWidget::show();
        raise();
        activateWindow();
    } else {
        hide();
    }
}

void ToolWindow::HideKeepingShown() { hide(); }

QMargins ToolWindow::FrameMargins() const {
    const QWindow* handle = windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

ToolWindowPlacement ToolWindow::Placement() const {
    const QRect outer = geometry().marginsAdded(FrameMargins());
    ToolWindowPlacement placement;
    placement.shown = IsShown();
    placement.rect.left = outer.x();
    placement.rect.top = outer.y();
    placement.rect.right = outer.x() + outer.width();
    placement.rect.bottom = outer.y() + outer.height();
    return placement;
}

void ToolWindow::LoadPlacement(const ToolWindowPlacement& placement) {
    const LayoutRect& r = placement.rect;
    QRect wanted(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens()) screens.append(screen->availableGeometry());
        wanted = KeepOnScreen(wanted, screens, primary->availableGeometry());
    }
    // The record holds the outer rectangle; the client area is that less the
    // window manager's frame, as far as the platform knows it yet.
    winId();
    const QMargins frame = FrameMargins();
    const QPoint clientTopLeft = wanted.topLeft() + QPoint(frame.left(), frame.top());
    if (resizable_) {
        const QSize client(std::max(wanted.width() - frame.left() - frame.right(), 0),
                           std::max(wanted.height() - frame.top() - frame.bottom(), 0));
        setGeometry(QRect(clientTopLeft, client));
    } else {
        setGeometry(QRect(clientTopLeft, size()));
    }
    Show(placement.shown != 0);
}

void ToolWindow::OnSize(int, int) {}

void ToolWindow::closeEvent(QCloseEvent* event) {
    shown_ = 0;
    event->accept();  // hides the window; it lives on with the main frame
}

void ToolWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

void ToolWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!resizable_ && minimumSize() != maximumSize()) setFixedSize(size());
}

}  // namespace corvane
