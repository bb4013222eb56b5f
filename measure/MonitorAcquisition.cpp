/*
 * Keeps an acquisition's counters as plain integer arithmetic. Power-mode values are counted in
 * sampleCounter, thinned by a factor chosen by sampleRate, and grouped into periods measured from
 * periodOrigin; energy-mode periods compare the statistics count instead. The counters wrap like
 * unsigned 32-bit values. Restart zeroes them before a recording, and SkipGap moves the counter
 * and the period origin together.
 */
#include "measure/MonitorAcquisition.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace corvane {
namespace {

// Seconds of periodUnit 0 to 4; a unit of 5 or more falls outside the table and counts 0.
constexpr std::int64_t kSecondsPerUnit[] = {1, 60, 3600, 24 * 3600, 7 * 24 * 3600};
constexpr std::int32_t kUnitCount = static_cast<std::int32_t>(std::size(kSecondsPerUnit));

// The exact period length in seconds; 0 for pulses and unknown units.
std::int64_t PeriodSeconds64(std::int32_t periodValue, std::int32_t periodUnit) {
    if (periodUnit < 0 || periodUnit >= kUnitCount) {
        return 0;
    }
    // Done in 64 bits: 100000 weeks gives 60480000000 seconds, beyond the int32 range.
    return static_cast<std::int64_t>(periodValue) * kSecondsPerUnit[periodUnit];
}

// Adds one the way a 32-bit counter does: past the maximum it goes negative.
std::int32_t WrappingIncrement(std::int32_t n) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + 1u); }

}  // namespace

std::int32_t MonitorAcquisition::PeriodSeconds() const {
    const std::int64_t seconds = PeriodSeconds64(periodValue, periodUnit);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(seconds, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Times 10 because power mode gives ten values a second: 10 periods of unit 0 make 100 values.
std::int64_t MonitorAcquisition::PeriodSamples() const { return PeriodSeconds64(periodValue, periodUnit) * 10; }

void MonitorAcquisition::Restart(std::uint32_t tick) {
    sampleCounter = 0;
    periodOrigin = 0;
    periodsDone = 0;
    startTick = tick;
}

std::int32_t MonitorAcquisition::ThinningFactor(std::int32_t rate) {
    if (rate < 0 || rate >= static_cast<std::int32_t>(std::size(kThinningFactors))) {
        return 0;
    }
    return kThinningFactors[rate];
}

void MonitorAcquisition::CountSample() { sampleCounter = WrappingIncrement(sampleCounter); }

bool MonitorAcquisition::SamplePasses() const {
    const std::int32_t factor = ThinningFactor(sampleRate);
    // sampleCounter already includes this value, so with factor 10 the 10th, 20th and so on pass.
    // A negative count from wrapping passes only when it divides evenly.
    return factor != 0 && sampleCounter % factor == 0;
}

bool MonitorAcquisition::PowerPeriodEnds() const {
    const std::int64_t samples = PeriodSamples();
    const std::int32_t counted = CountedSincePeriodOrigin();
    // A count of 0, as right after Restart or SkipGap, ends no period.
    return samples != 0 && counted != 0 && counted % samples == 0;
}

bool MonitorAcquisition::EnergyPeriodEnds(std::int32_t statisticsCount) const {
    // Nothing divides here: with 0 pulses a period ends on every pulse while
    // no statistics run counts them, and never during a run.
    return statisticsCount == PulsesPerPeriod();
}

void MonitorAcquisition::CountPeriod() { periodsDone = WrappingIncrement(periodsDone); }

void MonitorAcquisition::SkipGap(std::int32_t tenths) {
    sampleCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(sampleCounter) +
                                              static_cast<std::uint32_t>(std::max<std::int32_t>(tenths, 0)));
    // The origin moves with the counter, so after a gap a period is counted afresh from the next
    // value.
    periodOrigin = sampleCounter;
}

std::int32_t MonitorAcquisition::CountedSincePeriodOrigin() const {
    // Unsigned, so that a counter that wrapped still counts on from its origin.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(sampleCounter) -
                                     static_cast<std::uint32_t>(periodOrigin));
}

SamplingSettings MonitorAcquisition::Sampling() const {
    SamplingSettings s;
    s.sampleRateValue = sampleRateValue;
    s.sampleRate = sampleRate;
    s.periodValue = periodValue;
    s.periodUnit = periodUnit;
    s.totalValue = totalValue;
    s.totalMode = totalMode;
    s.timeStamp = timeStamp;
    return s;
}

void MonitorAcquisition::SetSampling(const SamplingSettings& s) {
    sampleRateValue = s.sampleRateValue;
    sampleRate = s.sampleRate;
    periodValue = s.periodValue;
    periodUnit = s.periodUnit;
    totalValue = s.totalValue;
    totalMode = s.totalMode;
    timeStamp = s.timeStamp;
}

}  // namespace corvane
