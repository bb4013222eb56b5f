/*
 * Keeps the time graph's samples as seconds since a reset tick, trims them to the span after each
 * append, and derives the plot's vertical range from a fixed scale or from the samples. AddSample
 * converts the tick, appends, then calls DropExpired, which reads back() and so needs the sample
 * just appended.
 */
#include "presentation/TimeGraphHistory.h"

#include <limits>

#include "measure/ScaleTable.h"

namespace corvane {

void TimeGraphHistory::Reset(std::uint32_t nowTick) {
    samples_.clear();
    // Besides clearing the elements, this asks the vector to give back its memory.
    samples_.shrink_to_fit();
    originTick_ = nowTick;
}

void TimeGraphHistory::AddSample(std::uint32_t nowTick, float value) {
    // Unsigned subtraction: right across a wrap of the tick count.
    const std::uint32_t elapsedMs = nowTick - originTick_;
    samples_.push_back({static_cast<float>(elapsedMs) / 1000.0f, value});
    DropExpired();
}

void TimeGraphHistory::DropExpired() {
    const float newest = samples_.back().time;
    auto firstKept = samples_.begin();
    while (firstKept + 1 != samples_.end()) {
        // Age is truncated to whole seconds. With span 200, a sample 200.9 s older than the newest
        // counts as 200 and is dropped, while one 199.9 s older counts as 199 and ends the scan.
        const int wholeSeconds = static_cast<int>(newest - firstKept->time);
        if (span_ > static_cast<float>(wholeSeconds)) break;
        ++firstKept;
    }
    samples_.erase(samples_.begin(), firstKept);
}

ValueRange TimeGraphHistory::Range() const {
    // At() gives null for -1 or for an index that names no scale, which leads to the scan of the
    // samples.
    if (const MeasurementScale* scale = MeasurementScales().At(scaleIndex_)) {
        return {scale->FullScale(), 0.0f};
    }
    ValueRange range{-std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    for (const GraphPoint& sample : samples_) {
        if (sample.value > range.max) range.max = sample.value;
        if (sample.value < range.min) range.min = sample.value;
    }
    return range;
}

}  // namespace corvane
