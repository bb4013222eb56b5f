#pragma once

#include <array>
#include <cstdint>

namespace corvane {

// The seven fields the Data Sampling dialog edits and the settings files keep.
// Initial values are those of a fresh program: 10 per second, a period of
// 10 minutes, one period, continuous, no time stamps.
struct SamplingSettings {
    std::int32_t sampleRateValue = 10;  // the number typed; kept, not used for thinning
    std::int32_t sampleRate = 0;        // 0..5, selects the thinning factor
    std::int32_t periodValue = 10;      // period length in periodUnit units (pulses in energy mode)
    std::int32_t periodUnit = 1;        // 0 s, 1 min, 2 h, 3 d, 4 weeks, 5 pulses
    std::int32_t totalValue = 1;        // periods of a recording when totalMode is 1
    std::int32_t totalMode = 0;         // 0 continuous, 1 totalValue periods
    std::int32_t timeStamp = 0;         // flag: raw lines carry a time stamp

    bool operator==(const SamplingSettings&) const = default;
};

// The settings as the settings archive holds them: seven little-endian int32
// in the order sampleRateValue, periodValue, totalValue, sampleRate,
// periodUnit, totalMode, timeStamp.
using SamplingRecord = std::array<std::int32_t, 7>;

SamplingRecord ToSamplingRecord(const SamplingSettings& settings);
SamplingSettings FromSamplingRecord(const SamplingRecord& record);

}  // namespace corvane
