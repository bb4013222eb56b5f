/*
 * Keeps readings as 100 ms slots in a deque and derives window statistics from them. Add folds
 * each reading into the newest slot or opens a new one, then drops slots older than the longest
 * window. Figures combines a window's slots into a mean, spread, extremes and a least-squares
 * drift. firstSeconds_ records when filling began, so a window is reported only once it has had
 * time to fill.
 */
#include "measure/SlidingStatistics.h"

#include <algorithm>
#include <cmath>

namespace corvane {

// Welford's update: the deviation from the old mean times the deviation from the new mean adds to
// squares. Example: a slot holding 5 gets 7, so count is 2, before is 2, mean is 6, and squares
// grows by 2 x 1 = 2.
void SlidingStatistics::Slot::Add(double value) {
    ++count;
    const double before = value - mean;
    mean += before / static_cast<double>(count);
    squares += before * (value - mean);
    minimum = std::min(minimum, value);
    maximum = std::max(maximum, value);
}

SlidingStatistics::SlidingStatistics(double longestWindowSeconds) : longestWindowSeconds_(longestWindowSeconds) {}

bool SlidingStatistics::Add(double value, double seconds) {
    // A slot takes readings until one arrives 100 ms or more after the slot's first reading.
    const bool opens = slots_.empty() || seconds - slots_.back().seconds >= kSlotSeconds;
    if (opens) {
        if (slots_.empty()) firstSeconds_ = seconds;
        // The new slot starts with its mean, minimum and maximum at the value and a count of 0, so
        // the Add below counts the reading once and changes none of the three.
        slots_.push_back(Slot{seconds, value, 0.0, value, value, 0});
    }
    slots_.back().Add(value);
    // Against the latest slot's time, as Figures measures its windows.
    const double latest = slots_.back().seconds;
    while (slots_.front().seconds < latest - longestWindowSeconds_) slots_.pop_front();
    return opens;
}

void SlidingStatistics::Clear() { slots_.clear(); }

std::optional<WindowFigures> SlidingStatistics::Figures(double windowSeconds) const {
    if (slots_.empty()) return std::nullopt;
    const double latest = slots_.back().seconds;
    // Example: first reading at 100 s and the latest slot at 150 s, with a 60 s window, gives 50 <
    // 60 and nothing yet.
    if (latest - firstSeconds_ < windowSeconds) return std::nullopt;
    // Slot times rise along the deque, so partition_point finds the first slot inside the window
    // by binary search.
    const auto first = std::partition_point(slots_.begin(), slots_.end(),
                                            [&](const Slot& slot) { return slot.seconds < latest - windowSeconds; });

    // Two passes: the means of the time and the value first, then the
    // deviations from them, so that neither loses digits to a large offset.
    double count = 0.0;
    double timeSum = 0.0;
    double valueSum = 0.0;
    double minimum = first->minimum;
    double maximum = first->maximum;
    for (auto slot = first; slot != slots_.end(); ++slot) {
        const double n = static_cast<double>(slot->count);
        count += n;
        timeSum += n * (slot->seconds - latest);
        valueSum += n * slot->mean;
        minimum = std::min(minimum, slot->minimum);
        maximum = std::max(maximum, slot->maximum);
    }
    const double meanTime = timeSum / count;
    const double mean = valueSum / count;
    // Every slot holds at least one reading, so count is at least 1 and the divisions above are
    // defined.
    if (count < 2.0 || mean == 0.0) return std::nullopt;

    double squares = 0.0;
    double timeSquares = 0.0;
    double products = 0.0;
    for (auto slot = first; slot != slots_.end(); ++slot) {
        const double n = static_cast<double>(slot->count);
        const double time = slot->seconds - latest - meanTime;
        const double deviation = slot->mean - mean;
        // Parallel combination: each slot's own squared deviations, plus its count times its
        // mean's squared distance from the window mean, add up to the window's total.
        squares += slot->squares + n * deviation * deviation;
        timeSquares += n * time * time;
        products += n * time * deviation;
    }
    const double percentOfMean = 100.0 / std::fabs(mean);
    WindowFigures figures;
    figures.count = static_cast<std::size_t>(count);
    figures.mean = mean;
    figures.rmsPercent = std::sqrt(squares / count) * percentOfMean;
    figures.ptpPercent = (maximum - minimum) * percentOfMean;
    // Covariance over time variance gives value per second, times 3600 gives per hour, then it is
    // scaled to percent of |mean|. When all slots share one time, timeSquares is 0 and no drift is
    // set.
    if (timeSquares > 0.0) figures.driftPercentPerHour = products / timeSquares * 3600.0 * percentOfMean;
    return figures;
}

}  // namespace corvane
