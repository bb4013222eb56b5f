#pragma once

#include <optional>
#include <string>

#include "base/Result.h"
#include "measure/AlarmLimits.h"

namespace corvane {

// The "Limits..." dialog's fields, each in the command line's form of its
// limit ("11mW:13mW" or "12mW+-5%", "1%:60s", "2%/h:30min", "2s", "1%");
// an empty field sets nothing. One hold time and hysteresis stand for every
// limit (measure/AlarmLimits.h, AlarmLimitsText).
struct AlarmLimitFields {
    std::string band{};
    std::string rms{};
    std::string peakToPeak{};
    std::string drift{};
    std::string hold{};
    std::string hysteresis{};

    bool operator==(const AlarmLimitFields&) const = default;
};

// The fields that show the limits; all empty for none.
AlarmLimitFields FieldsOfLimits(const std::optional<AlarmLimits>& limits);

// The limits the fields set, none when no limit field is filled in; refused,
// saying why, as the command line refuses the same text.
Result<std::optional<AlarmLimits>> LimitsOfFields(const AlarmLimitFields& fields);

}  // namespace corvane
