#pragma once

#include <array>
#include <chrono>
#include <random>

#include "sim/MeterConfig.h"

namespace corvane::sim {

// The readings of the virtual meter: a laser whose output drifts slowly and
// smoothly around its level and now and then steps up or down by a fixed
// amount, seen through a little noise; the pulses of an energy head also
// scatter around the level. Every random draw comes from one generator seeded
// by the configuration, and time advances by the time given to each reading,
// never by the clock: the same configuration gives the same readings.
class LaserSignal {
public:
    explicit LaserSignal(const MeterConfig& config);

    // The next reading, `elapsed` after the one before. A pulse (a reading of
    // an energy head in energy mode) carries the pulse-to-pulse scatter too.
    double Next(std::chrono::microseconds elapsed, bool pulse);

    // The level the readings keep to from now on.
    void SetLevel(double level);

    // The level never steps further than this many steps from where it began.
    static constexpr int kMostSteps = 2;

private:
    // One slow swing of the drift: a sine of its own period and phase.
    struct Swing {
        double periodMs;
        double phase;   // radians
        double weight;  // the weights of all swings add up to 1
    };

    void PlanDrift(std::chrono::milliseconds driftPeriod);
    void StepNowAndThen(std::chrono::microseconds elapsed);
    double DriftNow() const;  // relative

    double level_;
    double noise_;
    double drift_;
    double stepSize_;
    std::chrono::milliseconds stepEvery_;
    double pulseScatter_;

    std::mt19937 random_;
    std::normal_distribution<double> gaussian_{0.0, 1.0};
    std::uniform_real_distribution<double> uniform_{0.0, 1.0};
    std::array<Swing, 3> swings_{};
    double timeMs_ = 0.0;
    int steps_ = 0;  // steps the level stands from where it began, either way
};

}  // namespace corvane::sim
