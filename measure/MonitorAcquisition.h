#pragma once

#include <cstdint>
#include <string>

#include "measure/SamplingSettings.h"

namespace corvane {

// The sampling settings and the recording state of the acquisition engine.
// A plain value: the engine guards it, and readers get copies of it.
//
// In power mode the meter sends 10 values a second, so the engine measures
// time by counting values; in energy mode each value is one pulse.
struct MonitorAcquisition {
    // Thinning factor of every sampleRate, 0 to 5: 10 a second, 1 a second,
    // 1 per 10 s, 1 a minute, 1 per 10 min, 1 an hour.
    static constexpr std::int32_t kThinningFactors[] = {1, 10, 100, 600, 6000, 36000};
    // Periods of a continuous recording (totalMode 0).
    static constexpr std::int32_t kContinuousPeriods = 2147483647;

    std::int32_t savingActive = 0;    // flag: a recording is in progress
    std::int32_t saveRaw = 0;         // flag: values that pass are written
    std::int32_t saveStatistics = 0;  // flag: the last period's block is written
    std::string filePath;
    std::uint32_t startTick = 0;     // ms tick at Restart; base of energy time stamps
    std::int32_t sampleCounter = 0;  // power-mode values since Restart (a gap in the stream adds its length)
    std::int32_t periodOrigin = 0;   // sampleCounter where the current run of periods began
    std::int32_t periodsDone = 0;    // periods completed since Restart
    std::int32_t sampleRateValue = 10;
    std::int32_t sampleRate = 0;
    std::int32_t periodValue = 10;
    std::int32_t periodUnit = 1;
    std::int32_t totalValue = 1;
    std::int32_t totalMode = 0;
    std::int32_t timeStamp = 0;

    // Seconds of one period: periodValue times the seconds of periodUnit 0-4.
    // Pulses (unit 5) and unknown units have no length in seconds: 0. A
    // product beyond the int32 range is clamped to it.
    std::int32_t PeriodSeconds() const;
    // Power-mode values in one period, PeriodSeconds x 10 without clamping
    // or overflow; 0 means the period never ends.
    std::int64_t PeriodSamples() const;
    // Seconds counted since the current run of periods began.
    std::int32_t ElapsedSeconds() const { return CountedSincePeriodOrigin() / 10; }
    std::int32_t PulsesPerPeriod() const { return periodValue; }
    std::int32_t PeriodsTarget() const { return totalMode == 0 ? kContinuousPeriods : totalValue; }
    std::int32_t TimeStampOn() const { return timeStamp; }

    void Restart(std::uint32_t tick);

    // The thinning factor of a sampleRate, or 0 outside 0 to 5 (no value passes).
    static std::int32_t ThinningFactor(std::int32_t sampleRate);

    // Counts one power-mode value (the count wraps like the 32-bit counter
    // it is instead of overflowing).
    void CountSample();
    // The value just counted passes the thinning.
    bool SamplePasses() const;
    // The value just counted ends a power-mode period.
    bool PowerPeriodEnds() const;
    // An energy-mode period ends after PulsesPerPeriod added values; a period
    // of 0 pulses (or fewer) never ends.
    bool EnergyPeriodEnds(std::int32_t statisticsCount) const;
    // Counts one completed period (wrapping, like CountSample).
    void CountPeriod();
    // The meter was away for a while: the counter, the clock of the time
    // stamps, moves on by the gap's tenths of a second, and the next period
    // starts at the next value.
    void SkipGap(std::int32_t tenths);

    SamplingSettings Sampling() const;
    void SetSampling(const SamplingSettings& settings);

    bool operator==(const MonitorAcquisition&) const = default;

private:
    std::int32_t CountedSincePeriodOrigin() const;
};

}  // namespace corvane
