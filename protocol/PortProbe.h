#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/Result.h"

namespace corvane {

// How long a probe lets the device answer each of its two commands.
inline constexpr std::chrono::milliseconds kProbeAnswerTime{100};

// Success when a meter answers on the port: it is opened at the meter's line
// setting, told "*CSU" (whatever it answers is read and dropped), then asked
// "*VER"; a meter's answer begins with "Version". Otherwise the port's own
// failure (it cannot be opened, or the device went away), TimedOut when
// nothing answered, BadData when something other than a meter did. Nothing
// is shown to the user. The port is closed again either way.
[[nodiscard]] Status ProbePort(const std::string& nameOrPath, std::chrono::milliseconds answerTime = kProbeAnswerTime);

// Probes the ports in order: the index of the first meter, or NotFound.
// `probing` is told each port's name before it is probed.
[[nodiscard]] Result<std::size_t> FindMeter(const std::vector<std::string>& ports,
                                            const std::function<void(const std::string&)>& probing = {},
                                            std::chrono::milliseconds answerTime = kProbeAnswerTime);

}  // namespace corvane
