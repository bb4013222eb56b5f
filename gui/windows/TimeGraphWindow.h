#pragma once

#include <cstdint>
#include <memory>

#include <QTimer>

#include "gui/windows/ToolWindow.h"
#include "presentation/TimeGraphHistory.h"
#include "presentation/TimeGraphGeometry.h"

class QContextMenuEvent;
class QMenu;
class QPaintEvent;
class QRegion;

namespace corvane {

class MeterSession;
class UserMessages;

// The "Histogram" tool window: a scrolling line chart of the reading against
// time over the last span seconds (200 by default). Every 200 ms, shown or
// hidden, it samples the session's latest reading while a meter is connected
// and, when it is visible, repaints what moved: the curve's changed columns
// and the labels that changed (everything when the frame moved); while
// disconnected it keeps its picture.
// The vertical range is automatic (the samples' extremes) or a fixed scale
// from 0 to its full scale. The right-click menu, offered while connected,
// sets the time span, clears the history and chooses the range. The value
// labels carry "J" while the meter measures energy, "W" otherwise.
class TimeGraphWindow : public ToolWindow {
    Q_OBJECT
public:
    static constexpr int kSamplePeriodMs = 200;

    // The sampling timer starts here and runs until the window is destroyed.
    TimeGraphWindow(const MeterSession& session, UserMessages& messages);
    ~TimeGraphWindow() override;

    // Forgets every sample; times restart from 0 now: the menu's "Reset
    // Histo". The next tick samples the latest reading.
    void ResetHistory();
    // A reset for every successful connection: no sample is taken until the
    // meter has sent a reading, since until then the latest value is none of
    // this meter's (a 0, or the last connection's).
    void StartNewConnection();

    // The values the layout record keeps: the fixed scale's index (-1 for the
    // automatic range; drawn at once) and a field stored as read.
    int ScaleIndex() const { return history_.ScaleIndex(); }
    void SetScaleIndex(int index);
    int Reserved() const { return reserved_; }
    void SetReserved(int value) { reserved_ = value; }
    // Seconds of history (not in the layout record); taken at the next sample.
    float Span() const { return history_.Span(); }
    void SetSpan(float span) { history_.SetSpan(span); }

    const TimeGraphHistory& History() const { return history_; }
    // What the next paint draws, for the window's present size.
    TimeGraphGeometry Geometry() const;

    // The timer's work: while connected, one sample of the latest reading at
    // the session's tick count, the history trimmed to the span, and a
    // Refresh.
    void TakeSample();
    // Lays the graph out again and, when visible, repaints what changed on
    // screen.
    void Refresh();
    // Repaints everything at every refresh, changed or not: the reference
    // the repaints of what changed are checked against.
    void SetWholeRedraw(bool whole);

    // The right-click menu with its check marks set, or nullptr while no
    // meter is connected.
    std::unique_ptr<QMenu> BuildContextMenu();
    // A scale command of the menu: the fixed scale it names, or automatic.
    void ChooseScale(int commandId);
    // "Set X Axis...": asks for the span in the number dialog.
    void AskSpan();

protected:
    void OnSize(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void AddScalePopups(QMenu& menu);
    void UpdateScaleChecks(QMenu& popup) const;
    // The screen area whose pixels the change alters.
    QRegion ChangedRegion(const TimeGraphChange& change, const TimeGraphGeometry& next) const;

    const MeterSession& session_;
    UserMessages& messages_;
    TimeGraphHistory history_;
    std::int32_t reserved_ = 0;
    bool energyUnit_ = false;                 // the latest sample is a pulse energy, in joules
    std::uint64_t readingsAtConnection_ = 0;  // the engine's reading count when the meter was connected
    QTimer sampleTimer_{this};
    TimeGraphGeometry shown_;   // what the window shows, or is about to once it repaints
    bool shownIsStale_ = true;  // the history changed while the window was hidden
    bool wholeRedraw_ = false;
};

}  // namespace corvane
