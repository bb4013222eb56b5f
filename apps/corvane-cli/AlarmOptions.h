#pragma once

#include <optional>
#include <string>

#include "measure/AlarmLimits.h"

namespace CLI {
class App;
}

namespace corvane::cli {

// The alarm options of the commands that keep a meter connected and judge its
// readings (watch, record, record --combined): add them to the command and
// check them before a meter is touched. The limits' text forms are the core's
// (measure/AlarmLimits.h: ParseLimitText, ParseStatisticLimitText,
// ParseDurationText).

struct AlarmCliOptions {
    std::string limit;       // --limit LOW:HIGH or TARGET+-PERCENT%
    std::string limitRms;    // --limit-rms PERCENT%[:WINDOW]
    std::string limitP2p;    // --limit-p2p PERCENT%[:WINDOW]
    std::string limitDrift;  // --limit-drift PERCENT%/h[:WINDOW]
    std::string hold;        // --hold DURATION; empty: 0 s
    std::string hysteresis;  // --hysteresis PERCENT%; empty: 0 %
    bool exitOnAlarm = false;
    std::string onAlarm;  // --on-alarm PROGRAM; empty: none
};

// Adds --limit, --limit-rms, --limit-p2p, --limit-drift, --hold, --hysteresis,
// --exit-on-alarm and --on-alarm.
void AddAlarmOptions(CLI::App& command, AlarmCliOptions& options);

// The exit status of a command that --exit-on-alarm ended at an alarm.
inline constexpr int kAlarmExitStatus = 3;

// The options, checked.
struct AlarmSetup {
    std::optional<AlarmLimits> limits;  // nothing: no limit given, no alarms
    bool exitOnAlarm = false;
    std::string program;  // the --on-alarm program as it will be run (found on PATH); empty: none
    int exitStatus = 0;   // not 0: the options are wrong, and standard error says why
};
// Exit status 2 for a limit, hold time or hysteresis that is refused (the
// message names the option), or an alarm option without a limit; 1 for an
// --on-alarm program that is not there or may not be run.
AlarmSetup CheckAlarmOptions(const AlarmCliOptions& options);

}  // namespace corvane::cli
