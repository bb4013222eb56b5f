/*
 * Plots the readings over time and repaints only what changes. A timer calls TakeSample, which
 * adds the session's latest value to history_ while connected and once the meter has sent a
 * reading since the connection; Refresh then lays the graph out, compares it with shown_, the
 * geometry on screen, and repaints the whole window or only the changed curve areas and label
 * bands. While hidden, Refresh only marks shown_ stale and paintEvent lays the graph out afresh.
 * The menu resets the history, sets the time span and picks the value scale.
 */
#include "gui/windows/TimeGraphWindow.h"

#include <algorithm>
#include <optional>

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "gui/app/UserMessages.h"
#include "gui/charts/TimeGraphPainter.h"
#include "gui/dialogs/NumberDialog.h"
#include "gui/menus/ScalePopupMenu.h"
#include "session/MeterSession.h"
#include "presentation/AccessibleTexts.h"
#include "presentation/PromptLabels.h"
#include "presentation/TimeGraphScaleMenu.h"
#include "presentation/ScaleCommands.h"

namespace corvane {

TimeGraphWindow::TimeGraphWindow(const MeterSession& session, UserMessages& messages)
    : ToolWindow(QStringLiteral("Histogram"), true),
      session_(session),
      messages_(messages),
      history_(session.Ticks().Now()) {
    // Every paint covers the whole window, so nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(386, 333);
    sampleTimer_.setObjectName(QStringLiteral("sampleTimer"));
    sampleTimer_.setInterval(kSamplePeriodMs);
    connect(&sampleTimer_, &QTimer::timeout, this, &TimeGraphWindow::TakeSample);
    // Sampling runs from construction on; TakeSample itself skips samples while no meter is
    // connected.
    sampleTimer_.start();
}

TimeGraphWindow::~TimeGraphWindow() = default;

void TimeGraphWindow::ResetHistory() {
    history_.Reset(session_.Ticks().Now());
    Refresh();
}

void TimeGraphWindow::StartNewConnection() {
    ResetHistory();
    // The sequence number taken now lets TakeSample skip samples until the meter sends its first
    // reading of this connection.
    readingsAtConnection_ = session_.Engine().Readings().NextSequence();
}

TimeGraphGeometry TimeGraphWindow::Geometry() const {
    const ValueRange range = history_.Range();
    // The unit is "J" when the last sample came in energy mode, else "W".
    return LayOutTimeGraph(PlotRectFor(width(), height()),
                           {history_.Samples(), range.max, range.min, energyUnit_ ? "J" : "W"});
}

void TimeGraphWindow::TakeSample() {
    if (!session_.IsConnected()) return;
    // Until the meter has sent a reading, the latest value is not one of its
    // readings (a 0 at connection, a value of the last connection).
    if (session_.Engine().Readings().NextSequence() == readingsAtConnection_) return;
    const EngineSnapshot snapshot = session_.Snapshot();
    history_.AddSample(session_.Ticks().Now(), snapshot.rawValue);
    // The unit follows the latest snapshot, so a mode change relabels the whole graph.
    energyUnit_ = snapshot.energyMode != 0;
    Refresh();
}

void TimeGraphWindow::SetScaleIndex(int index) {
    history_.SetScaleIndex(index);
    Refresh();
}

void TimeGraphWindow::SetWholeRedraw(bool whole) {
    wholeRedraw_ = whole;
    Refresh();
}

void TimeGraphWindow::Refresh() {
    // The accessible description follows every sample, shown or hidden.
    Describe(TimeGraphDescription(history_.Samples(), history_.Range(), energyUnit_ ? "J" : "W"));
    // A hidden window lays the graph out when it is shown again.
    if (!isVisible()) {
        // shown_ no longer matches what the window would show, so paintEvent lays the graph out
        // again before drawing.
        shownIsStale_ = true;
        return;
    }
    shownIsStale_ = false;
    TimeGraphGeometry next = Geometry();
    const TimeGraphChange change = CompareTimeGraphs(shown_, next);
    // A whole redraw, or a change the comparison marks whole, repaints everything; no change at
    // all repaints nothing.
    if (wholeRedraw_ || change.whole) {
        update();
    } else if (!change.None()) {
        update(ChangedRegion(change, next));
    }
    // shown_ becomes the new layout at once; the pending repaint draws from it.
    shown_ = std::move(next);
}

QRegion TimeGraphWindow::ChangedRegion(const TimeGraphChange& change, const TimeGraphGeometry& next) const {
    QRegion region;
    for (const PlotRect& area : change.curveAreas) region += QRect(area.left, area.top, area.Width(), area.Height());
    const QFontMetrics metrics = fontMetrics();
    // Each label that changed: where it was and where it will be.
    const auto addChanged = [&](const std::vector<GraphLabel>& before, const std::vector<GraphLabel>& after) {
        // Labels are compared by position; where the counts differ, the extra labels have only a
        // before or only an after. With 3 labels before and 4 after, index 3 adds only the new
        // label's band.
        for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
            const GraphLabel* was = i < before.size() ? &before[i] : nullptr;
            const GraphLabel* will = i < after.size() ? &after[i] : nullptr;
            if (was != nullptr && will != nullptr && *was == *will) continue;
            for (const GraphLabel* label : {was, will}) {
                // Each band is clipped to the window, so a label near the edge adds no region
                // outside it.
                if (label != nullptr) region += TimeGraphLabelBand(metrics, *label) & rect();
            }
        }
    };
    if (change.timeLabels) addChanged(shown_.timeLabels, next.timeLabels);
    if (change.valueLabels) addChanged(shown_.valueLabels, next.valueLabels);
    return region;
}

std::unique_ptr<QMenu> TimeGraphWindow::BuildContextMenu() {
    if (!session_.IsConnected()) return nullptr;
    auto menu = std::make_unique<QMenu>(QStringLiteral("Menu"), this);
    connect(menu->addAction(QStringLiteral("Set X Axis...")), &QAction::triggered, this, &TimeGraphWindow::AskSpan);
    connect(menu->addAction(QStringLiteral("Reset Histo")), &QAction::triggered, this, &TimeGraphWindow::ResetHistory);
    AddScalePopups(*menu);
    return menu;
}

void TimeGraphWindow::AddScalePopups(QMenu& menu) {
    const DeviceState state = session_.State();
    // One "Scale" submenu per popup for the meter's mode and shift; there may be none.
    for (const ScalePopup popup : TimeGraphScalePopupsFor(state.mode, state.scaleShifted)) {
        QMenu* scales = menu.addMenu(QStringLiteral("Scale"));
        AddScalePopupItems(*scales, TimeGraphScaleMenuItems(popup), this,
                           [this](int commandId) { ChooseScale(commandId); });
        UpdateScaleChecks(*scales);
        connect(scales, &QMenu::aboutToShow, this, [this, scales] { UpdateScaleChecks(*scales); });
    }
}

void TimeGraphWindow::UpdateScaleChecks(QMenu& popup) const {
    SetScalePopupChecks(popup,
                        [this](int commandId) { return HistogramScaleItemChecked(commandId, history_.ScaleIndex()); });
}

void TimeGraphWindow::ChooseScale(int commandId) {
    // A command id that names no scale index changes nothing.
    if (const std::optional<int> index = ScaleIndexForCommand(commandId)) SetScaleIndex(*index);
}

void TimeGraphWindow::AskSpan() {
    NumberDialog dialog(messages_, this);
    dialog.SetCaption(QStringLiteral("Set X Axis..."));
    dialog.SetPrompt(QString::fromStdString(TimeGraphSpanLabel()));
    dialog.SetNumber(history_.Span());
    // Cancel leaves the span as it was.
    if (dialog.exec() == QDialog::Accepted) history_.SetSpan(dialog.Number());
}

void TimeGraphWindow::contextMenuEvent(QContextMenuEvent* event) {
    // A menu event positioned outside the window is ignored.
    if (!rect().contains(event->pos())) return;
    if (std::unique_ptr<QMenu> menu = BuildContextMenu()) menu->exec(event->globalPos());
}

// Refresh lays the graph out for the new size and compares it with what was shown.
void TimeGraphWindow::OnSize(int, int) { Refresh(); }

void TimeGraphWindow::paintEvent(QPaintEvent* event) {
    // Shown again, or rendered before it was ever shown (no size event yet).
    if (shownIsStale_ || shown_.frame != PlotRectFor(width(), height())) {
        shown_ = Geometry();
        shownIsStale_ = false;
    }
    QPainter painter(this);
    // Only the event's rectangle is filled, since opaque painting erases nothing, and the graph is
    // painted within the same rectangle.
    painter.fillRect(event->rect(), Qt::white);
    PaintTimeGraph(painter, shown_, event->rect());
}

}  // namespace corvane
