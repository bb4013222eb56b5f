#include "automation/RecentReadings.h"

namespace corvane {
namespace {

// A meter's clock jitters: a reading 0.099 s after the last kept is one
// spacing of 0.1 s on.
constexpr double kSpacingTolerance = 0.9;

}  // namespace

void RecentReadings::Add(double t, double value) {
    if (!points_.empty()) {
        const double latest = points_.back().t;
        if (t < latest) {
            points_.clear();
        } else if (t - latest < spacing_ * kSpacingTolerance) {
            return;
        }
    }
    points_.push_back({t, value});
    if (points_.size() > capacity_) points_.pop_front();
}

}  // namespace corvane
