#pragma once

#include <cstdint>
#include <string>

#include <QSize>
#include <QTimer>

#include "gui/windows/ToolWindow.h"
#include "presentation/Distribution.h"

class QAction;
class QActionGroup;
class QContextMenuEvent;
class QMenu;
class QPaintEvent;
class QRegion;
class QShowEvent;

namespace corvane {

class MeterSession;

// The "Distribution" tool window: a histogram of the readings, how many fell
// in each bin, over the last 100, 1000 or 10000 readings or over the current
// statistics run, with the mean and mean +- one sigma marked and the count,
// the mean and sigma written above it. The choice is made from its
// right-click menu, whose "Clear" leaves out every reading so far.
//
// Every 500 ms, while the window is visible and readings came (or the
// choice, the statistics run or the unit changed), it copies the chosen
// readings from the engine's reading history, counts them and repaints what
// moved by a pixel or more: the bars and lines that changed and the texts
// that say something new; a hidden window does nothing and catches up when
// it is shown. UI thread only.
class DistributionWindow : public ToolWindow {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 500;
    static constexpr DistributionSpan kInitialSpan = DistributionSpan::Last1000;

    // The refresh timer starts here and runs until the window is destroyed.
    explicit DistributionWindow(const MeterSession& session);
    ~DistributionWindow() override;

    // The readings shown, as the layout record may keep it
    // (DistributionSpanFromInt reads it back).
    DistributionSpan Span() const { return span_; }
    void SetSpan(DistributionSpan span);

    // "Clear": counting starts again from the next reading, whatever the
    // span. For a new connection too.
    void Clear();

    // The timer's work: when visible and something changed, copies the
    // readings, counts them and repaints what moved.
    void Refresh();
    // Repaints everything whenever the readings were counted again, moved or
    // not: the reference the repaints of what moved are checked against.
    void SetWholeRedraw(bool whole);

    // What the window shows now, and in what unit ("W" or "J").
    const Distribution& Shown() const { return shown_; }
    const std::string& Unit() const { return unit_; }

    // The right-click menu: the four spans (the chosen one checked), then
    // "Clear".
    QMenu* ContextMenu() const { return menu_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What the shown distribution was counted from; a new count is due when
    // any of it changes.
    struct Source {
        ReadingSelection selection;
        std::uint64_t end = 0;  // the number of the reading after the newest one
        std::string unit;
        bool operator==(const Source&) const = default;
    };

    void BuildMenu();
    void AddSpanAction(QActionGroup& group, const QString& text, DistributionSpan span);
    Source CurrentSource() const;
    // Counts the readings again when the source changed; true when it did.
    bool TakeReadings();
    // The picture of the counted readings at the window's present size.
    DistributionPicture PictureNow();
    // The screen area whose pixels the change alters.
    QRegion ChangedRegion(const DistributionChange& change, const DistributionPicture& next) const;

    const MeterSession& session_;
    DistributionSpan span_ = kInitialSpan;
    std::uint64_t clearedAt_ = 0;
    Source taken_;
    bool takenAny_ = false;
    Distribution shown_;
    std::string unit_ = "W";
    QMenu* menu_ = nullptr;
    QTimer refreshTimer_;
    DistributionPicture picture_;  // what the window shows, or is about to once it repaints
    QSize pictureSize_;            // the size picture_ was drawn for
    bool wholeRedraw_ = false;
};

}  // namespace corvane
