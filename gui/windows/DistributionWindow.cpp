#include "gui/windows/DistributionWindow.h"

#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>

#include "gui/charts/DistributionPainter.h"
#include "measure/ReadingHistory.h"
#include "session/MeterSession.h"

namespace corvane {

DistributionWindow::DistributionWindow(const MeterSession& session)
    : ToolWindow(QStringLiteral("Distribution"), true), session_(session) {
    // Every paint covers the whole window, so nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(480, 320);
    BuildMenu();
    refreshTimer_.setInterval(kRefreshMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &DistributionWindow::Refresh);
    refreshTimer_.start();
}

DistributionWindow::~DistributionWindow() = default;

void DistributionWindow::BuildMenu() {
    menu_ = new QMenu(QStringLiteral("Menu"), this);
    auto* spans = new QActionGroup(menu_);
    AddSpanAction(*spans, QStringLiteral("Last 100 readings"), DistributionSpan::Last100);
    AddSpanAction(*spans, QStringLiteral("Last 1000 readings"), DistributionSpan::Last1000);
    AddSpanAction(*spans, QStringLiteral("Last 10000 readings"), DistributionSpan::Last10000);
    AddSpanAction(*spans, QStringLiteral("Current statistics run"), DistributionSpan::StatisticsRun);
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Clear")), &QAction::triggered, this, &DistributionWindow::Clear);
}

void DistributionWindow::AddSpanAction(QActionGroup& group, const QString& text, DistributionSpan span) {
    QAction* action = menu_->addAction(text);
    action->setCheckable(true);
    action->setChecked(span == span_);
    action->setData(static_cast<int>(span));
    group.addAction(action);
    connect(action, &QAction::triggered, this, [this, span] { SetSpan(span); });
}

void DistributionWindow::SetSpan(DistributionSpan span) {
    span_ = span;
    for (QAction* action : menu_->actions()) {
        if (action->isCheckable()) action->setChecked(action->data().toInt() == static_cast<int>(span));
    }
    Refresh();
}

void DistributionWindow::Clear() {
    clearedAt_ = session_.Engine().Readings().NextSequence();
    Refresh();
}

DistributionWindow::Source DistributionWindow::CurrentSource() const {
    const AcquisitionEngine& engine = session_.Engine();
    const ReadingHistory& readings = engine.Readings();
    Source source;
    const std::uint64_t runStart = span_ == DistributionSpan::StatisticsRun ? engine.Snapshot().statisticsRunStart : 0;
    source.selection = SelectReadings(span_, runStart, clearedAt_, readings.Capacity());
    source.end = readings.NextSequence();
    source.unit = engine.UnitText();
    return source;
}

bool DistributionWindow::TakeReadings() {
    Source source = CurrentSource();
    if (takenAny_ && source == taken_) return false;
    const ReadingCopy copy = session_.Engine().Readings().Copy(source.selection.since, source.selection.maxCount);
    shown_ = TallyReadings(copy.values);
    unit_ = source.unit;
    // The copy may hold a reading that came after the source was read.
    source.end = copy.End();
    taken_ = std::move(source);
    takenAny_ = true;
    return true;
}

void DistributionWindow::Refresh() {
    if (!isVisible()) return;
    if (TakeReadings()) update();
}

void DistributionWindow::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    TakeReadings();  // the paint that follows the showing draws it
}

void DistributionWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const PlotRect client{0, 0, width(), height()};
    PaintDistribution(painter, DrawDistribution(shown_, client, unit_));
}

void DistributionWindow::contextMenuEvent(QContextMenuEvent* event) { menu_->exec(event->globalPos()); }

}  // namespace corvane
