/*
 * Turns a meter's readings and its going and coming into alarm news on the wall clock. Each call
 * takes the lock, moves a millisecond count built from the tick source forward, asks the detector
 * and stamps each event it gives with a wall-clock start. Beside the detector it keeps the alarms
 * in force, at most one per kind and side, replaced on each event and emptied when limits change
 * or the meter is forgotten. Without a detector every call gives nothing.
 */
#include "session/AlarmWatch.h"

#include <algorithm>

namespace corvane {

namespace {

// Energy readings are in joules, power readings in watts; the result is matched against the band's
// unit.
const char* UnitOf(bool energy) { return energy ? "J" : "W"; }

// Kind and side alone make an alarm the same one, whatever its values, so a later event replaces
// an earlier one.
bool SameAlarm(const AlarmEvent& a, const AlarmEvent& b) { return a.kind == b.kind && a.side == b.side; }

}  // namespace

AlarmWatch::AlarmWatch(const TickSource& ticks) : ticks_(ticks), lastTick_(ticks.Now()) {}

// The detector is made before the lock is taken, so a refusal leaves the detector, the active list
// and armed_ as they were.
Status AlarmWatch::SetLimits(const std::optional<AlarmLimits>& limits) {
    std::optional<AlarmDetector> detector;
    if (limits) {
        Result<AlarmDetector> made = AlarmDetector::Create(*limits);
        if (!made.ok()) return made.error();
        detector = std::move(made.value());
    }
    std::lock_guard lock(mutex_);
    detector_ = std::move(detector);
    // The new detector knows none of the old alarms, so they are dropped untold; armed_ follows
    // whether a detector now exists.
    active_.clear();
    armed_ = detector_.has_value();
    return Success();
}

std::optional<AlarmLimits> AlarmWatch::Limits() const {
    std::lock_guard lock(mutex_);
    if (!detector_) return std::nullopt;
    return detector_->Limits();
}

std::vector<AlarmNews> AlarmWatch::NewReading(float value, bool energy) {
    std::vector<AlarmNews> news;
    std::lock_guard lock(mutex_);
    if (!detector_) return news;
    const std::string unit = UnitOf(energy);
    const std::string& bandUnit = detector_->Limits().band.unit;
    // An empty band unit judges readings of either unit; otherwise a reading in the other unit is
    // not passed to the detector at all.
    if (!bandUnit.empty() && bandUnit != unit) return news;
    // Read once, so every event of this reading carries the same time.
    const double now = SecondsLocked();
    for (const AlarmEvent& event : detector_->NewReading(value, now)) {
        news.push_back(NewsLocked(event, unit, now));
        KeepActiveLocked(news.back());
    }
    return news;
}

std::optional<AlarmNews> AlarmWatch::MeterAway(const std::string& unit) { return MeterChange(true, unit); }

std::optional<AlarmNews> AlarmWatch::MeterBack(const std::string& unit) { return MeterChange(false, unit); }

std::optional<AlarmNews> AlarmWatch::MeterChange(bool away, const std::string& unit) {
    std::lock_guard lock(mutex_);
    if (!detector_) return std::nullopt;
    const double now = SecondsLocked();
    const std::optional<AlarmEvent> event = away ? detector_->MeterAway(now) : detector_->MeterBack(now);
    if (!event) return std::nullopt;
    AlarmNews news = NewsLocked(*event, unit, now);
    KeepActiveLocked(news);
    return news;
}

void AlarmWatch::Forget() {
    std::lock_guard lock(mutex_);
    if (!detector_) return;
    // Remade from limits that Create accepted before; should it fail, the old detector stays, but
    // the active list is emptied either way.
    Result<AlarmDetector> fresh = AlarmDetector::Create(detector_->Limits());  // accepted once, so again
    if (fresh.ok()) detector_ = std::move(fresh.value());
    active_.clear();
}

std::vector<AlarmNews> AlarmWatch::Active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

double AlarmWatch::SecondsLocked() {
    const std::uint32_t now = ticks_.Now();
    // Unsigned subtraction spans a wrap: last 0xFFFFFFF0, now 0x10 gives 0x20, 32 ms, added to a
    // 64-bit total.
    elapsedMilliseconds_ += static_cast<std::uint32_t>(now - lastTick_);  // unsigned: the tick wraps
    lastTick_ = now;
    return static_cast<double>(elapsedMilliseconds_) / 1000.0;
}

// The event began event.seconds on the watch's clock, now - event.seconds ago.
AlarmNews AlarmWatch::NewsLocked(const AlarmEvent& event, const std::string& unit, double now) {
    // For example, now 12.5 s and event.seconds 10.0 give ago 2.5 s, so at is the wall clock now
    // less 2.5 s.
    const auto ago = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(now - event.seconds));
    return AlarmNews{event, std::chrono::system_clock::now() - ago, unit};
}

void AlarmWatch::KeepActiveLocked(const AlarmNews& news) {
    // The earlier entry of the same alarm goes; only a crossing is put back, so any other change
    // ends the alarm in the list.
    std::erase_if(active_, [&](const AlarmNews& kept) { return SameAlarm(kept.event, news.event); });
    if (news.event.change == AlarmChange::Crossing) active_.push_back(news);
}

}  // namespace corvane
