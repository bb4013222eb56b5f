/*
 * Registers the alarm options on a CLI11 command and turns their text into an AlarmSetup before
 * any meter is touched. AddAlarmOptions binds each option to one field of AlarmCliOptions. After
 * parsing, CheckAlarmOptions parses each given limit, the hold time and the hysteresis with the
 * core's parsers, gives that one damping to every limit, checks the limits together, and finds the
 * --on-alarm program on PATH. Each refusal is written to standard error at once and comes back as
 * a setup whose exitStatus is not 0, so the caller only needs to test that field.
 */
#include "apps/corvane-cli/AlarmOptions.h"

#include <cstdlib>
#include <iostream>

#include <CLI/CLI.hpp>

#include "apps/corvane-cli/AlarmProgram.h"
#include "apps/corvane-cli/TerminalText.h"

namespace corvane::cli {
namespace {

// Truncates toward zero, so 90 s gives "1 min". It is used only to write the help text from the
// window constants, so the help follows them.
std::string Minutes(double seconds) { return std::to_string(static_cast<int>(seconds / 60.0)) + " min"; }

// The message is written and flushed here, so callers only return the setup. That setup carries
// nothing but the exit status: limits stays empty and program stays empty.
AlarmSetup Wrong(const std::string& text, int exitStatus) {
    std::cerr << MessageForTerminal(text) + "\n" << std::flush;
    AlarmSetup setup;
    setup.exitStatus = exitStatus;
    return setup;
}

// The core's refusal, named by the option it came from: "--limit: the low
// bound 0.013 W lies above the high bound 0.011 W."
AlarmSetup Refused(const char* option, const Error& error) {
    // A full stop follows the core's text, which has none of its own.
    return Wrong(std::string(option) + ": " + error.text + ".", 2);
}

// Tells whether any alarm is asked for at all. --hold, --hysteresis, --exit-on-alarm and
// --on-alarm only shape alarms and do not count.
bool AnyLimit(const AlarmCliOptions& options) {
    return !options.limit.empty() || !options.limitRms.empty() || !options.limitP2p.empty() ||
           !options.limitDrift.empty();
}

}  // namespace

// The help texts are built from kAlarmExitStatus, the window constants, AlarmProgram::kMostRunning
// and kAlarmProgramPatience, so they state the values the code actually uses.
void AddAlarmOptions(CLI::App& command, AlarmCliOptions& options) {
    command
        .add_option("--limit", options.limit,
                    "alarm when the reading leaves a band: LOW:HIGH (11mW:13mW, :13mW or 11mW:) or "
                    "TARGET+-PERCENT% (12mW+-5%); the numbers are in the meter's unit (W, or J in energy mode) "
                    "unless they name one, with p, n, u, m or k before it")
        ->type_name("BAND");
    command
        .add_option("--limit-rms", options.limitRms,
                    "alarm when the RMS stability of the readings of the last WINDOW is above PERCENT: "
                    "PERCENT%[:WINDOW] (1%:30s; WINDOW in s, min or h, at most " +
                        Minutes(kLongestAlarmWindowSeconds) + ", default " + Minutes(kDefaultStabilityWindowSeconds) +
                        ")")
        ->type_name("PERCENT%[:WINDOW]");
    command
        .add_option("--limit-p2p", options.limitP2p,
                    "alarm when the peak-to-peak stability of the readings of the last WINDOW is above PERCENT: "
                    "PERCENT%[:WINDOW] (5%:10min; default WINDOW " +
                        Minutes(kDefaultStabilityWindowSeconds) + ")")
        ->type_name("PERCENT%[:WINDOW]");
    command
        .add_option("--limit-drift", options.limitDrift,
                    "alarm when the readings of the last WINDOW drift by more than PERCENT of their mean per "
                    "hour, rising or falling: PERCENT%/h[:WINDOW] (2%/h:10min; default WINDOW " +
                        Minutes(kDefaultDriftWindowSeconds) + ")")
        ->type_name("PERCENT%/h[:WINDOW]");
    command
        .add_option("--hold", options.hold,
                    "a value must stay beyond its limit this long before it is an alarm, and back inside it this "
                    "long before the alarm clears: 2s, 1.5min, 1h (default: 0s, at once)")
        ->type_name("DURATION");
    command
        .add_option("--hysteresis", options.hysteresis,
                    "an alarm clears only once the value is back inside its limit by this part of the limit: "
                    "with 1%, a high limit of 12.90 mW clears at 12.77 mW (default: 0%, at the limit)")
        ->type_name("PERCENT%");
    command.add_flag("--exit-on-alarm", options.exitOnAlarm,
                     "end at the first alarm (a meter going away included) with exit status " +
                         std::to_string(kAlarmExitStatus) +
                         ", as cleanly as on Ctrl-C: the recording closed, the meter stopped");
    command
        .add_option("--on-alarm", options.onAlarm,
                    "run PROGRAM once at each alarm and once at its end, with no shell and no arguments; the alarm "
                    "is in its environment: CORVANE_ALARM_STATE (alarm or cleared), CORVANE_ALARM_KIND (reading, "
                    "rms, p2p, drift or meter), CORVANE_ALARM_SIDE (above or below), CORVANE_ALARM_VALUE and "
                    "CORVANE_ALARM_LIMIT (numbers with a point, in CORVANE_ALARM_UNIT: W, J, % or %/h), "
                    "CORVANE_ALARM_TIME (ISO 8601, local time), CORVANE_ALARM_TEXT, CORVANE_METER_SERIAL and "
                    "CORVANE_METER_PORT; a PROGRAM without a slash is looked for on PATH when the command starts; "
                    "its standard input is /dev/null; up to " +
                        std::to_string(AlarmProgram::kMostRunning) +
                        " runs go at once, and the command never waits for one (at its end, " +
                        std::to_string(kAlarmProgramPatience.count()) + " ms at most)")
        ->type_name("PROGRAM");
}

AlarmSetup CheckAlarmOptions(const AlarmCliOptions& options) {
    // No limit given: the damping and action options are refused with status 2. With none of them
    // either, a default setup is returned: limits empty, exit status 0, no alarms.
    if (!AnyLimit(options)) {
        if (!options.hold.empty() || !options.hysteresis.empty() || options.exitOnAlarm || !options.onAlarm.empty()) {
            return Wrong(
                "--hold, --hysteresis, --exit-on-alarm and --on-alarm need a limit: --limit, --limit-rms, "
                "--limit-p2p or --limit-drift.",
                2);
        }
        return {};
    }
    AlarmLimits limits;
    if (!options.limit.empty()) {
        // The band is parsed before the statistics, so when several options are wrong the --limit
        // refusal is the one said.
        Result<ReadingBand> band = ParseLimitText(options.limit);
        if (!band.ok()) return Refused("--limit", band.error());
        limits.band = std::move(band).value();
    }
    // Each row ties an option's text to its kind and to the optional in limits that it fills. The
    // const covers the table, not what its references point at, so the loop writes straight into
    // limits.
    const struct {
        const char* option;
        const std::string& text;
        AlarmKind kind;
        std::optional<StatisticLimit>& limit;
    } statistics[] = {
        {"--limit-rms", options.limitRms, AlarmKind::Rms, limits.rms},
        {"--limit-p2p", options.limitP2p, AlarmKind::PeakToPeak, limits.peakToPeak},
        {"--limit-drift", options.limitDrift, AlarmKind::Drift, limits.drift},
    };
    // Runs in the order rms, p2p, drift. An empty text is an option not given, and the first
    // refusal ends the check.
    for (const auto& statistic : statistics) {
        if (statistic.text.empty()) continue;
        Result<StatisticLimit> limit = ParseStatisticLimitText(statistic.kind, statistic.text);
        if (!limit.ok()) return Refused(statistic.option, limit.error());
        statistic.limit = limit.value();
    }

    // An option left unset keeps AlarmDamping's own value for it.
    AlarmDamping damping;
    if (!options.hold.empty()) {
        const Result<double> hold = ParseDurationText(options.hold);
        if (!hold.ok()) return Refused("--hold", hold.error());
        damping.holdSeconds = hold.value();
    }
    if (!options.hysteresis.empty()) {
        const Result<double> fraction = ParseHysteresisText(options.hysteresis);
        if (!fraction.ok()) return Refused("--hysteresis", fraction.error());
        damping.hysteresis = fraction.value();
    }
    // The same damping goes to the band and to every statistic limit that was set. This must come
    // before CheckAlarmLimits, which weighs the hysteresis against the band.
    limits.bandDamping = damping;
    for (std::optional<StatisticLimit>* limit : {&limits.rms, &limits.peakToPeak, &limits.drift}) {
        if (*limit) (*limit)->damping = damping;
    }
    // Each limit passed on its own: what is left is the hysteresis against a
    // band too narrow for it.
    if (const Status checked = CheckAlarmLimits(limits); !checked.ok()) return Refused("--hysteresis", checked.error());

    AlarmSetup setup;
    setup.limits = limits;
    setup.exitOnAlarm = options.exitOnAlarm;
    if (!options.onAlarm.empty()) {
        // PATH is read now, as the command starts, not when an alarm comes. An unset PATH falls
        // back to kDefaultSearchPath, and a program that cannot be found or run is exit status 1.
        const char* path = std::getenv("PATH");
        Result<std::string> program = FindAlarmProgram(options.onAlarm, path != nullptr ? path : kDefaultSearchPath);
        if (!program.ok()) return Wrong("--on-alarm: " + program.error().text + ".", 1);
        setup.program = std::move(program).value();
    }
    return setup;
}

}  // namespace corvane::cli
