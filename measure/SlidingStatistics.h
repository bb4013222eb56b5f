#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace corvane {

// The statistics of the readings in a window that ends at the latest one.
struct WindowFigures {
    std::size_t count = 0;
    double mean = 0.0;
    double rmsPercent = 0.0;  // population standard deviation, in % of |mean|
    double ptpPercent = 0.0;  // maximum less minimum, in % of |mean|
    // The slope of the least-squares line through the readings, per hour, in
    // % of |mean|; none while every reading lies at one time.
    std::optional<double> driftPercentPerHour;
};

// The readings of the last few minutes, for the statistics the alarm limits
// judge (measure/AlarmDetector.h). Readings are kept in slots of 100 ms: a
// slot keeps how many readings it has, their mean and squared deviations
// (Welford's way, so a very stable signal keeps its digits), their least and
// greatest, and its first reading's time, which stands for all of them in a
// drift. However fast the meter reads, a window of N minutes takes at most
// 600 N + 1 slots of 48 bytes (30 min: 18 001 slots, 864 kB). Readings closer
// together than 100 ms share a slot; the stabilities stay exact, and a drift
// moves each such reading by less than 100 ms.
//
// Not thread-safe: its owner guards it.
class SlidingStatistics {
public:
    static constexpr double kSlotSeconds = 0.1;

    // Keeps what the longest window (in seconds) needs.
    explicit SlidingStatistics(double longestWindowSeconds);

    // A reading at seconds of a steady clock, never earlier than the one
    // before. Slots older than the longest window are dropped. True when the
    // reading opened a slot of its own.
    bool Add(double value, double seconds);

    // Forgets every reading: a window fills again from the next one.
    void Clear();

    // The figures of the readings no older than windowSeconds before the
    // latest one, measured by their slots' times (to within 100 ms). Nothing
    // until readings have come for windowSeconds since the first one (or
    // since Clear), since a window filled in part says too little, nor with
    // fewer than two readings or a mean of 0.
    std::optional<WindowFigures> Figures(double windowSeconds) const;

    std::size_t SlotCount() const { return slots_.size(); }

private:
    struct Slot {
        double seconds = 0.0;  // its first reading's time
        double mean = 0.0;
        double squares = 0.0;  // the sum of the squared deviations from mean
        double minimum = 0.0;
        double maximum = 0.0;
        std::uint64_t count = 0;

        void Add(double value);
    };

    double longestWindowSeconds_;
    std::deque<Slot> slots_;
    double firstSeconds_ = 0.0;  // the first reading since construction or Clear
};

}  // namespace corvane
