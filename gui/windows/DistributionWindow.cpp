/*
 * Counts a chosen slice of the engine's reading history into a distribution and paints it,
 * repainting only the parts that changed. The refresh timer calls Refresh, which asks TakeReadings
 * whether the Source has changed since the last count. The Source is the selection, the end
 * sequence and the unit. If it has changed, PictureNow draws a new picture, and
 * CompareDistributionPictures decides between a whole update and ChangedRegion. picture_ always
 * holds what is on screen or about to be. showEvent rebuilds it before the first paint, and
 * paintEvent redraws it whenever the size differs from pictureSize_. The span menu and Clear
 * change span_ and clearedAt_, which CurrentSource reads.
 */
#include "gui/windows/DistributionWindow.h"

#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QShowEvent>

#include "gui/charts/DistributionPainter.h"
#include "measure/ReadingHistory.h"
#include "session/MeterSession.h"
#include "presentation/AccessibleTexts.h"

namespace corvane {

// The timer starts at once and never stops, but Refresh returns straight away while the window is
// hidden, so a hidden window only pays for the visibility check.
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
    // menu_ and the action group are Qt children of the window, so they are deleted with it; the
    // group makes the four span actions exclusive.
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
    // Only the action for the current span_ (kInitialSpan at construction) starts checked.
    action->setChecked(span == span_);
    action->setData(static_cast<int>(span));
    group.addAction(action);
    connect(action, &QAction::triggered, this, [this, span] { SetSpan(span); });
}

void DistributionWindow::SetSpan(DistributionSpan span) {
    span_ = span;
    // SetSpan may be called from outside the menu, so the checks are set again from each action's
    // stored span; "Clear" is not checkable and is skipped.
    for (QAction* action : menu_->actions()) {
        if (action->isCheckable()) action->setChecked(action->data().toInt() == static_cast<int>(span));
    }
    Refresh();
}

void DistributionWindow::Clear() {
    // The sequence the next reading will get becomes the lower bound handed to SelectReadings, so
    // counting restarts whatever the span.
    clearedAt_ = session_.Engine().Readings().NextSequence();
    Refresh();
}

DistributionWindow::Source DistributionWindow::CurrentSource() const {
    const AcquisitionEngine& engine = session_.Engine();
    const ReadingHistory& readings = engine.Readings();
    Source source;
    // The run start matters only for the statistics-run span; every other span passes 0.
    const std::uint64_t runStart = span_ == DistributionSpan::StatisticsRun ? engine.Snapshot().statisticsRunStart : 0;
    source.selection = SelectReadings(span_, runStart, clearedAt_, readings.Capacity());
    // end advances with every new reading, so any arrival makes the Source differ and forces a
    // recount.
    source.end = readings.NextSequence();
    source.unit = engine.UnitText();
    return source;
}

bool DistributionWindow::TakeReadings() {
    Source source = CurrentSource();
    // takenAny_ covers the first call, when the default taken_ could equal a source with no
    // readings yet.
    if (takenAny_ && source == taken_) return false;
    const ReadingCopy copy = session_.Engine().Readings().Copy(source.selection.since, source.selection.maxCount);
    shown_ = TallyReadings(copy.values);
    unit_ = source.unit;
    Describe(DistributionDescription(shown_, unit_));
    // The copy may hold a reading that came after the source was read.
    source.end = copy.End();
    taken_ = std::move(source);
    takenAny_ = true;
    return true;
}

void DistributionWindow::Refresh() {
    if (!isVisible()) return;
    if (!TakeReadings()) return;
    DistributionPicture next = PictureNow();
    // When wholeRedraw_ is set, every recount repaints the whole window, even if nothing moved.
    const DistributionChange change = CompareDistributionPictures(picture_, next);
    if (wholeRedraw_ || change.whole) {
        update();
    } else if (!change.None()) {
        update(ChangedRegion(change, next));
    }
    // picture_ is replaced only after ChangedRegion has read the old texts from it.
    picture_ = std::move(next);
}

void DistributionWindow::SetWholeRedraw(bool whole) {
    wholeRedraw_ = whole;
    update();
}

DistributionPicture DistributionWindow::PictureNow() {
    // The size is recorded so that paintEvent can tell when the picture was drawn for another
    // size.
    pictureSize_ = size();
    return DrawDistribution(shown_, PlotRect{0, 0, width(), height()}, unit_);
}

QRegion DistributionWindow::ChangedRegion(const DistributionChange& change, const DistributionPicture& next) const {
    QRegion region;
    // Start with the union of the bar and line areas that changed.
    for (const PlotRect& area : change.areas) region += QRect(area.left, area.top, area.Width(), area.Height());
    const QFontMetrics metrics = fontMetrics();
    const auto addTexts = [&](const std::vector<DistributionText>& shown, const std::vector<DistributionText>& coming) {
        for (const auto* texts : {&shown, &coming}) {
            // Both the old and the new texts' bands are added, clipped to the window, so the old
            // text is erased and the new one drawn.
            for (const DistributionText& text : *texts) region += DistributionTextBand(metrics, text) & rect();
        }
    };
    if (change.valueLabels) addTexts(picture_.valueLabels, next.valueLabels);
    if (change.countLabels) addTexts(picture_.countLabels, next.countLabels);
    // The summary is a single text, wrapped in one-element vectors to reuse addTexts.
    if (change.summary) addTexts({picture_.summary}, {next.summary});
    return region;
}

void DistributionWindow::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    TakeReadings();  // the paint that follows the showing draws it
    picture_ = PictureNow();
}

void DistributionWindow::paintEvent(QPaintEvent* event) {
    // Rendered before it was ever shown, or at a new size.
    if (pictureSize_ != size()) picture_ = PictureNow();
    QPainter painter(this);
    // With WA_OpaquePaintEvent nothing is erased first, so only the exposed rectangle is filled
    // before painting into it.
    painter.fillRect(event->rect(), Qt::white);
    PaintDistribution(painter, picture_, event->rect());
}

void DistributionWindow::contextMenuEvent(QContextMenuEvent* event) { menu_->exec(event->globalPos()); }

}  // namespace corvane
