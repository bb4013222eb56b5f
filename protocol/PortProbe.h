#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "base/Result.h"

namespace corvane {

// How long a probe lets the device answer each of its two commands.
inline constexpr std::chrono::milliseconds kProbeAnswerTime{100};

// Success when a meter answers on the port: it is opened at the meter's line
// setting, told "*CSU" (whatever it answers is read and dropped), then asked
// "*VER"; a meter's answer begins with "Version". Otherwise the port's own
// failure (it cannot be opened, or the device went away), TimedOut when
// nothing answered, BadData when something other than a meter did, Cancelled
// when `stopRequested` said so (it is heard within a few milliseconds, also
// while the device is given time to answer). Nothing is shown to the user.
// The port is closed again either way.
[[nodiscard]] Status ProbePort(const std::string& nameOrPath, std::chrono::milliseconds answerTime = kProbeAnswerTime,
                               const std::function<bool()>& stopRequested = {});

}  // namespace corvane
