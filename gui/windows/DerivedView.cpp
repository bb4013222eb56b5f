/*
 * Polls a source every 300 ms and repaints only when the shown name, value or unit differ from
 * what was last painted, keeping the screen reader's text in step.
 */
#include "gui/windows/DerivedView.h"

#include <QPainter>

#include "gui/windows/AccessibleWindows.h"
#include "gui/windows/ReadingFont.h"
#include "presentation/AccessibleTexts.h"

namespace corvane {

DerivedView::DerivedView(std::function<DerivedShown()> source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
    InstallAccessibleWindows();
    // The widget may be marked opaque because paintEvent fills its whole rect with white.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("derivedView"));
    redrawTimer_.setInterval(kRedrawPeriodMs);
    connect(&redrawTimer_, &QTimer::timeout, this, &DerivedView::RedrawIfChanged);
    redrawTimer_.start();
    // The accessible text is set at construction, not only after the first tick.
    UpdateAccessibleText(source_());
}

void DerivedView::RedrawIfChanged() {
    const DerivedShown shown = source_();
    // painted_ changes only in paintEvent, so a change not yet painted keeps requesting an update
    // until a paint catches up.
    if (shown != painted_) update();
    UpdateAccessibleText(shown);
}

void DerivedView::UpdateAccessibleText(const DerivedShown& shown) {
    const QString now = ViewText(MainViewAccessibleText(shown.text, {}, {})) + QStringLiteral(", ") + shown.name;
    // Announcing only on change keeps a screen reader from repeating an unchanged value every 300
    // ms.
    if (now == accessibleText_) return;
    accessibleText_ = now;
    AnnounceNameAndValue(*this, accessibleText_);
}

void DerivedView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fonts_.FitTo(size());
}

void DerivedView::paintEvent(QPaintEvent*) {
    fonts_.FitTo(size());
    painted_ = source_();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.setFont(font());
    DrawTextAt(painter, kDetectorNameOrigin, painted_.name);
    DrawReading(painter, fonts_, size(), painted_.text);
}

}  // namespace corvane
