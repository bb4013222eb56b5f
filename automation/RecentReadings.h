#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace corvane {

// The last minutes of a meter's readings for the web page's chart: at most
// one reading per spacing of the meter's time (the next kept is the first
// at least 0.9 spacing after the last, allowing for the meter's jitter), at most
// capacity of them, the oldest going first. A time earlier than the latest
// kept (the port was opened again, its clock restarted) begins afresh. Not
// locked: its owner locks.
class RecentReadings {
public:
    struct Point {
        double t = 0.0;  // seconds since the port was opened
        double value = 0.0;
    };

    // 3000 at 0.1 s: the last five minutes of the fastest meter.
    explicit RecentReadings(std::size_t capacity = 3000, double spacingSeconds = 0.1)
        : capacity_(capacity), spacing_(spacingSeconds) {}

    void Add(double t, double value);
    std::vector<Point> Points() const { return {points_.begin(), points_.end()}; }

private:
    std::size_t capacity_;
    double spacing_;
    std::deque<Point> points_;
};

}  // namespace corvane
