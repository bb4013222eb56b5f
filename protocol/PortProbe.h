#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace corvane {

// How long a probe lets the device answer each of its two commands.
inline constexpr std::chrono::milliseconds kProbeAnswerTime{100};

// True when a meter answers on the port: it is opened at the meter's line
// setting, told "*CSU" (whatever it answers is read and dropped), then asked
// "*VER"; a meter's answer begins with "Version". A port that cannot be
// opened or answers otherwise is no meter, silently. The port is closed
// again either way.
bool ProbePort(const std::string& nameOrPath, std::chrono::milliseconds answerTime = kProbeAnswerTime);

// Probes the ports in order and returns the index of the first meter, or -1.
// `probing` is told each port's name before it is probed.
int FindMeter(const std::vector<std::string>& ports, const std::function<void(const std::string&)>& probing = {},
              std::chrono::milliseconds answerTime = kProbeAnswerTime);

}  // namespace corvane
