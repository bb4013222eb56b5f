#pragma once

#include <cstdint>
#include <vector>

#include "presentation/TimeGraphGeometry.h"

namespace corvane {

// The values at the top and bottom edges of a plot.
struct ValueRange {
    float max = 1.0f;
    float min = 0.0f;
    bool operator==(const ValueRange&) const = default;
};

// The time graph's samples of the reading against time (the "Histogram" window) and its choices: the
// seconds of history it keeps and its vertical range, automatic or a fixed
// measurement scale. Times are seconds from the last reset, measured on the
// wrapping 32-bit millisecond tick count, so they stay right across one wrap.
class TimeGraphHistory {
public:
    static constexpr float kDefaultSpan = 200.0f;

    explicit TimeGraphHistory(std::uint32_t originTick) : originTick_(originTick) {}

    // Forgets every sample; times restart from 0 at nowTick.
    void Reset(std::uint32_t nowTick);

    // Appends the reading at nowTick, then drops the oldest samples while the
    // newest is at least the span older than they are, their age counted in
    // whole seconds. The newest sample always stays, whatever the span.
    void AddSample(std::uint32_t nowTick, float value);

    // Oldest first.
    const std::vector<GraphPoint>& Samples() const { return samples_; }

    // Seconds of history; any number, taken at the next sample.
    float Span() const { return span_; }
    void SetSpan(float span) { span_ = span; }

    // The fixed scale's index in the measurement scales, or -1 for a range
    // from the smallest to the largest sample.
    int ScaleIndex() const { return scaleIndex_; }
    void SetScaleIndex(int index) { scaleIndex_ = index; }

    // The plot's vertical range: from 0 to the fixed scale's full scale, or
    // the samples' extremes (inverted, with no samples) when the range is
    // automatic or the index names no scale.
    ValueRange Range() const;

private:
    void DropExpired();

    std::uint32_t originTick_;
    std::vector<GraphPoint> samples_;
    float span_ = kDefaultSpan;
    int scaleIndex_ = -1;
};

}  // namespace corvane
