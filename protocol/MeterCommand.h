#pragma once

#include <string>

namespace corvane {

// How long a send waits for the meter's reply.
inline constexpr int kDefaultCommandTimeoutMs = 3000;
// "*PWC": the meter takes longer to load a wavelength correction.
inline constexpr int kWavelengthCommandTimeoutMs = 6000;
// "*SOU" on a photodiode head: zeroing takes up to about twenty seconds.
inline constexpr int kPhotodiodeZeroTimeoutMs = 22000;

// One command for the meter, as written (no terminator), with the time the
// sender waits for its reply.
struct MeterCommand {
    std::string text;
    int timeoutMs = kDefaultCommandTimeoutMs;

    bool operator==(const MeterCommand&) const = default;
};

}  // namespace corvane
