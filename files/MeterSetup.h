#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "files/DerivedChoice.h"
#include "files/LayoutRecord.h"

namespace corvane {

// A set-up of several meters in one window: what "Save Settings..." keeps
// when more than one meter shows (one meter keeps the 224-byte layout record
// alone). Its text is in files/MeterSetupFormat.h, its files in
// files/MeterSetupFile.h, the format for users in docs/setup-file.md.

inline constexpr std::size_t kMaxSetupMeters = 8;
inline constexpr std::size_t kMaxSetupDerived = 8;
inline constexpr std::int32_t kMinSetupIntervalMs = 10;
inline constexpr std::int32_t kMaxSetupIntervalMs = 3'600'000;

struct SetupMeter {
    std::string port;          // a device path (/dev/ttyUSB0, /dev/serial/by-id/...); empty: ask
    std::string serialNumber;  // the meter expected there, as it names itself; empty: any
    LayoutRecord layout;       // the meter's settings and tool windows
    // The meter's alarm limits as one line of words ("band=0.011:0.0129
    // hold=2s ..."; measure/AlarmLimits.h reads and checks them); empty: none.
    std::string alarmLimits;

    bool operator==(const SetupMeter&) const = default;
};

// The combined recording's choices.
struct SetupCombined {
    std::int32_t intervalMs = 100;  // the rows' interval, kMinSetupIntervalMs to kMaxSetupIntervalMs
    std::string folder;             // where its file was last written; empty: none

    bool operator==(const SetupCombined&) const = default;
};

struct MeterSetup {
    std::vector<SetupMeter> meters;       // 1 to kMaxSetupMeters
    std::size_t focus = 0;                // the meter in focus, an index into meters
    std::vector<DerivedReading> derived;  // a and b index meters; up to kMaxSetupDerived
    SetupCombined combined;

    bool operator==(const MeterSetup&) const = default;
};

// Success when a set-up file can hold the set-up and give it back as it is;
// otherwise BadData naming the first thing that cannot be kept, such as
// "meter 2: the mode is 7; it must be 0, 1 or 2, or -1 when not known." A
// set-up passes with 1 to 8 meters, each layout passing CheckLayoutRecord;
// the focus on one of them; up to 8 derived readings, each of two different
// meters of the set-up and of a known kind; the interval 10 to 3600000 ms;
// every port, serial number and folder one line (no CR, LF or NUL) with no
// space or tab at either end.
[[nodiscard]] Status CheckMeterSetup(const MeterSetup& setup);

// CheckMeterSetup's rules one at a time, for a reader that names the line a
// value came from: each gives what is wrong, or nothing. Meters are counted
// from 1 in the texts, as in a set-up file; `what` is the key that holds the
// value ("focus", "a", "port").
using SetupProblem = std::optional<std::string>;
SetupProblem MeterCountProblem(std::size_t meters);
SetupProblem MeterIndexProblem(std::string_view what, std::size_t index, std::size_t meters);
SetupProblem DerivedCountProblem(std::size_t derived);
SetupProblem DerivedPairProblem(const DerivedReading& derived);
SetupProblem IntervalProblem(std::int64_t intervalMs);
SetupProblem SetupTextProblem(std::string_view what, std::string_view text);

}  // namespace corvane
