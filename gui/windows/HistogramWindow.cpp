/*
 * Samples the session's latest raw value on a timer into history_ and paints that history as a
 * time graph. The sample timer runs from construction. TakeSample skips while the session is
 * disconnected. It also skips until a reading newer than the sequence recorded by
 * StartNewConnection has arrived. The right-click menu is built afresh on each click, and only
 * while connected. It offers a span dialog, a reset, and scale popups whose check marks follow
 * history_'s scale index. paintEvent lays out the graph from history_'s samples and range.
 */
#include "gui/windows/HistogramWindow.h"

#include <optional>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>

#include "gui/app/UserMessages.h"
#include "gui/charts/TimeGraphPainter.h"
#include "gui/dialogs/NumberDialog.h"
#include "gui/menus/ScalePopupMenu.h"
#include "session/MeterSession.h"
#include "ui/HistogramScaleMenu.h"
#include "ui/ScaleCommands.h"

namespace corvane {

HistogramWindow::HistogramWindow(const MeterSession& session, UserMessages& messages)
    : ToolWindow(QStringLiteral("Histogram"), true),
      session_(session),
      messages_(messages),
      history_(session.Ticks().Now()) {
    // Every paint covers the whole window, so nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(386, 333);
    sampleTimer_.setObjectName(QStringLiteral("sampleTimer"));
    sampleTimer_.setInterval(kSamplePeriodMs);
    connect(&sampleTimer_, &QTimer::timeout, this, &HistogramWindow::TakeSample);
    sampleTimer_.start();
}

HistogramWindow::~HistogramWindow() = default;

void HistogramWindow::ResetHistory() {
    history_.Reset(session_.Ticks().Now());
    update();
}

void HistogramWindow::StartNewConnection() {
    ResetHistory();
    // Recorded after the reset, so TakeSample waits for this connection's first real reading.
    readingsAtConnection_ = session_.Engine().Readings().NextSequence();
}

TimeGraphGeometry HistogramWindow::Geometry() const {
    const ValueRange range = history_.Range();
    // The range is passed max first, then min; the unit is "J" in energy mode, otherwise "W".
    return LayOutTimeGraph(PlotRectFor(width(), height()),
                           {history_.Samples(), range.max, range.min, energyUnit_ ? "J" : "W"});
}

void HistogramWindow::TakeSample() {
    if (!session_.IsConnected()) return;
    // Until the meter has sent a reading, the latest value is not one of its
    // readings (a 0 at connection, a value of the last connection).
    if (session_.Engine().Readings().NextSequence() == readingsAtConnection_) return;
    const EngineSnapshot snapshot = session_.Snapshot();
    // Samples are added even while the window is hidden; only the repaint depends on visibility.
    history_.AddSample(session_.Ticks().Now(), snapshot.rawValue);
    // Each sample sets the unit from the snapshot's mode, where any nonzero value means energy.
    energyUnit_ = snapshot.energyMode != 0;
    if (isVisible()) update();
}

std::unique_ptr<QMenu> HistogramWindow::BuildContextMenu() {
    // A null menu makes contextMenuEvent show nothing.
    if (!session_.IsConnected()) return nullptr;
    auto menu = std::make_unique<QMenu>(QStringLiteral("Menu"), this);
    connect(menu->addAction(QStringLiteral("Set X Axis...")), &QAction::triggered, this, &HistogramWindow::AskSpan);
    connect(menu->addAction(QStringLiteral("Reset Histo")), &QAction::triggered, this, &HistogramWindow::ResetHistory);
    AddScalePopups(*menu);
    return menu;
}

void HistogramWindow::AddScalePopups(QMenu& menu) {
    const DeviceState state = session_.State();
    // One "Scale" submenu is added for each popup returned, so there may be none or several.
    for (const ScalePopup popup : HistogramScalePopupsFor(state.mode, state.scaleShifted)) {
        QMenu* scales = menu.addMenu(QStringLiteral("Scale"));
        AddScalePopupItems(*scales, HistogramScaleMenuItems(popup), this,
                           [this](int commandId) { ChooseScale(commandId); });
        UpdateScaleChecks(*scales);
        // Checks are set again on every opening, from history_'s scale index at that moment.
        connect(scales, &QMenu::aboutToShow, this, [this, scales] { UpdateScaleChecks(*scales); });
    }
}

void HistogramWindow::UpdateScaleChecks(QMenu& popup) const {
    SetScalePopupChecks(popup,
                        [this](int commandId) { return HistogramScaleItemChecked(commandId, history_.ScaleIndex()); });
}

void HistogramWindow::ChooseScale(int commandId) {
    // A command with no scale index is ignored, and nothing is repainted.
    if (const std::optional<int> index = ScaleIndexForCommand(commandId)) {
        history_.SetScaleIndex(*index);
        update();
    }
}

void HistogramWindow::AskSpan() {
    NumberDialog dialog(messages_, this);
    dialog.SetCaption(QStringLiteral("Set X Axis..."));
    dialog.SetNumber(history_.Span());
    // The span changes only when the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted) history_.SetSpan(dialog.Number());
}

void HistogramWindow::contextMenuEvent(QContextMenuEvent* event) {
    // Positions outside the window's rectangle open no menu.
    if (!rect().contains(event->pos())) return;
    if (std::unique_ptr<QMenu> menu = BuildContextMenu()) menu->exec(event->globalPos());
}

void HistogramWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole rectangle is filled, because WA_OpaquePaintEvent skips erasing.
    painter.fillRect(rect(), Qt::white);
    PaintTimeGraph(painter, Geometry());
}

}  // namespace corvane
