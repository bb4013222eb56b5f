#include "sim/LaserSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace corvane::sim {

namespace {

// The drift is three slow sines: the longest carries most of it, two shorter
// ones break up its regularity. Each period is stretched or shrunk a little
// at random, so two seeds drift differently.
constexpr std::array<double, 3> kSwingLengths{1.0, 0.55, 0.3};  // of the drift period
constexpr std::array<double, 3> kSwingWeights{0.6, 0.3, 0.1};
constexpr double kShortestStretch = 0.8;
constexpr double kLongestStretch = 1.25;

}  // namespace

LaserSignal::LaserSignal(const MeterConfig& config)
    : level_(config.level),
      noise_(config.noise),
      drift_(config.drift),
      stepSize_(config.stepSize),
      stepEvery_(config.stepEvery),
      pulseScatter_(config.pulseScatter),
      random_(config.seed) {
    if (drift_ != 0.0) PlanDrift(config.driftPeriod);
}

void LaserSignal::PlanDrift(std::chrono::milliseconds driftPeriod) {
    const double periodMs = static_cast<double>(std::max<std::chrono::milliseconds::rep>(driftPeriod.count(), 1));
    for (std::size_t i = 0; i < swings_.size(); ++i) {
        const double stretch = kShortestStretch + (kLongestStretch - kShortestStretch) * uniform_(random_);
        swings_[i] = {periodMs * kSwingLengths[i] * stretch, 2.0 * std::numbers::pi * uniform_(random_),
                      kSwingWeights[i]};
    }
}

double LaserSignal::Next(std::chrono::microseconds elapsed, bool pulse) {
    timeMs_ += static_cast<double>(elapsed.count()) / 1000.0;
    StepNowAndThen(elapsed);
    double relative = DriftNow() + stepSize_ * steps_;
    if (noise_ != 0.0) relative += noise_ * gaussian_(random_);
    if (pulse && pulseScatter_ != 0.0) relative += pulseScatter_ * gaussian_(random_);
    return level_ * (1.0 + relative);
}

void LaserSignal::SetLevel(double level) { level_ = level; }

// Steps come at random, on average one every `stepEvery`: the chance of one
// within `elapsed` is 1 - exp(-elapsed / stepEvery). Each goes up or down at
// random, but back towards the start once the level stands kMostSteps away.
void LaserSignal::StepNowAndThen(std::chrono::microseconds elapsed) {
    if (stepSize_ == 0.0 || stepEvery_.count() <= 0) return;
    const double chance = 1.0 - std::exp(-static_cast<double>(elapsed.count()) /
                                         static_cast<double>(std::chrono::microseconds(stepEvery_).count()));
    if (uniform_(random_) >= chance) return;
    int direction = uniform_(random_) < 0.5 ? -1 : 1;
    if (std::abs(steps_ + direction) > kMostSteps) direction = -direction;
    steps_ += direction;
}

double LaserSignal::DriftNow() const {
    if (drift_ == 0.0) return 0.0;
    double sum = 0.0;
    for (const Swing& swing : swings_) {
        sum += swing.weight * std::sin(2.0 * std::numbers::pi * timeMs_ / swing.periodMs + swing.phase);
    }
    return drift_ * sum;
}

}  // namespace corvane::sim
