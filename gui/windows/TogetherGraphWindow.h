#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QTimer>

#include "gui/windows/ToolWindow.h"
#include "presentation/CurveSample.h"
#include "presentation/TogetherGraphGeometry.h"
#include "presentation/TogetherHistory.h"

class QContextMenuEvent;
class QMenu;
class QPaintEvent;

namespace corvane {

class UserMessages;

// The "All Meters" tool window: every meter's and every derived reading's
// curve against one time axis over the last span seconds (200 by default), a
// colour and a legend entry each, one strip per unit. Twice a second, shown
// or hidden, it asks its sampler for the curves now and, when it is visible,
// repaints: over the default span that is about one sample per pixel column
// of a window of usual width, and it keeps eight meters' curves cheap to
// draw. The right-click menu sets the time span and clears the history.
class TogetherGraphWindow : public ToolWindow {
    Q_OBJECT
public:
    static constexpr int kSamplePeriodMs = 500;

    // The curves now, in the legend's order; called on the UI thread.
    using Sampler = std::function<std::vector<CurveSample>()>;
    // Seconds of a steady clock; only differences count.
    using Clock = std::function<double()>;

    // clock: the system's steady clock when empty. The sampling timer starts
    // here and runs until the window is destroyed.
    explicit TogetherGraphWindow(Sampler sampler, UserMessages& messages, Clock clock = {});
    ~TogetherGraphWindow() override;

    // The timer's work: one sample of every curve at the clock's time, the
    // history trimmed to the span, and a repaint when visible.
    void TakeSample();
    // Forgets every sample and curve; times restart from 0 now: the menu's
    // "Reset Histo".
    void ResetHistory();

    // Seconds of history; taken at the next sample.
    float Span() const { return static_cast<float>(history_.Span()); }
    void SetSpan(float seconds) { history_.SetSpan(seconds); }

    const TogetherHistory& History() const { return history_; }
    // What the next paint draws, for the window's present size and font.
    TogetherGraphGeometry Geometry() const;

    // The right-click menu: "Set X Axis..." and "Reset Histo".
    std::unique_ptr<QMenu> BuildContextMenu();
    // "Set X Axis...": asks for the span in the number dialog.
    void AskSpan();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Refresh();

    Sampler sampler_;
    UserMessages& messages_;
    Clock clock_;
    TogetherHistory history_;
    QTimer sampleTimer_{this};
};

}  // namespace corvane
