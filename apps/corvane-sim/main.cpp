// corvane-sim: a virtual meter on a pseudo-terminal. Prints the device path
// as its first line and serves until SIGINT or SIGTERM.

#include <pthread.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "sim/VirtualMeter.h"

namespace {

using corvane::sim::HeadKind;
using corvane::sim::MeterConfig;
using corvane::sim::MeterFaults;

// "VER" and "*VER" both name the command "*VER".
std::string CommandName(const std::string& text) {
    // Adds '*' unless the text starts with one: "VER" becomes "*VER", "*VER" stays as it is, and
    // an empty text becomes "*".
    std::string name = text.empty() || text.front() != '*' ? "*" + text : text;
    // The length is counted in bytes after the prefix, so "*" from an empty text and "*VERS" are
    // both refused.
    if (name.size() != 4)
        throw CLI::ValidationError("command " + text, "a command name has three characters after '*'");
    return name;
}

// Splits "CMD=VALUE" at its first '='.
std::pair<std::string, std::string> SplitAssignment(const std::string& text, const char* option) {
    // Only the first '=' splits: "PWC=A=B" gives the value "A=B", and "PWC=" gives an empty value.
    const auto equals = text.find('=');
    if (equals == std::string::npos) {
        throw CLI::ValidationError(option, "expected CMD=VALUE, got \"" + text + "\"");
    }
    // The name half goes through CommandName, so "PWC=E04" and "*PWC=E04" give the same key.
    return {CommandName(text.substr(0, equals)), text.substr(equals + 1)};
}

}  // namespace

// Parses the options into a MeterConfig and MeterFaults, starts the virtual meter, prints its
// device path and waits for a stop signal; exit status 0 after a stop, 1 when the meter cannot
// start, and CLI11's code on bad options.
int main(int argc, char** argv) {
    MeterConfig config;
    MeterFaults faults;
    // The options bind to int copies of the config's durations so the help can show their
    // defaults; the copies are written back after parsing. The reading period is cut to whole
    // milliseconds here.
    int periodMs =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(config.readingPeriod).count());
    // 0 means --rate was not given; its range starts at 0.001, so any rate given is above 0.
    double rate = 0.0;
    int pulseMs = static_cast<int>(config.pulsePeriod.count());
    int zeroMs = static_cast<int>(config.zeroDuration.count());
    int driftPeriodS = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(config.driftPeriod).count());
    int stepEveryS = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(config.stepEvery).count());
    bool steady = false;
    std::vector<std::string> noReply;
    std::vector<std::string> delays;
    std::vector<std::string> errors;

    CLI::App app{
        "A virtual laser power and energy meter on a pseudo-terminal.\n"
        "Prints the device path as the first line, then serves until SIGINT or SIGTERM.",
        "corvane-sim"};
    app.set_version_flag("--version", std::string("corvane-sim ") + CORVANE_VERSION);
    const std::map<std::string, HeadKind> heads{
        {"power", HeadKind::Power}, {"energy", HeadKind::Energy}, {"photodiode", HeadKind::Photodiode}};
    // Checked against the three names with ignore_case but stored as typed, hence the lowering at
    // the lookup after parsing.
    std::string head = "power";
    app.add_option("--head", head, "Detector head: power, energy or photodiode")
        ->check(CLI::IsMember({"power", "energy", "photodiode"}, CLI::ignore_case))
        ->type_name("HEAD")
        ->capture_default_str();
    app.add_option("--firmware", config.firmwareVersion, "Firmware version answered to *VER")->capture_default_str();
    app.add_option("--head-version", config.headVersion, "Head version code (3003: photodiode with attenuator)")
        ->capture_default_str();
    app.add_option("--name", config.name, "Detector name (*NAM, Name key)")->capture_default_str();
    // The Option pointers for --serial, --seed and the signal options are kept for the excludes
    // rules of --steady and --index.
    CLI::Option* serial =
        app.add_option("--serial", config.serialNumber, "Serial number line answered to *SNN")->capture_default_str();
    app.add_option("--wavelength", config.wavelength, "Wavelength in nm")->capture_default_str();
    app.add_option("--level", config.level, "Mean reading, W or J")->capture_default_str();
    CLI::Option* noise = app.add_option("--noise", config.noise, "Relative noise of the readings (0.01 = 1 %)")
                             ->check(CLI::NonNegativeNumber)
                             ->capture_default_str();
    CLI::Option* drift =
        app.add_option("--drift", config.drift, "Relative reach of the slow drift, either side of the level")
            ->check(CLI::NonNegativeNumber)
            ->capture_default_str();
    app.add_option("--drift-period-s", driftPeriodS, "Typical time of one swing of the drift")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    CLI::Option* stepSize = app.add_option("--step-size", config.stepSize, "Relative size of a step of the level")
                                ->check(CLI::NonNegativeNumber)
                                ->capture_default_str();
    app.add_option("--step-every-s", stepEveryS, "Mean time between two steps of the level")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    CLI::Option* scatter =
        app.add_option("--scatter", config.pulseScatter, "Relative pulse-to-pulse scatter of energy readings")
            ->check(CLI::NonNegativeNumber)
            ->capture_default_str();
    // Refused next to --noise, --drift, --step-size and --scatter, the four values the help says
    // --steady removes.
    app.add_flag("--steady", steady, "A constant reading: no noise, drift, steps or scatter")
        ->excludes(noise)
        ->excludes(drift)
        ->excludes(stepSize)
        ->excludes(scatter);
    CLI::Option* seed =
        app.add_option("--seed", config.seed, "Seed of the signal, for repeatable runs")->capture_default_str();
    // Refused next to --serial and --seed, since an index above 0 replaces both after parsing.
    int index = 0;
    app.add_option("--index", index,
                   "The meter at this place among several (0: the default one): serial number 204711 + N, in "
                   "*SNN and the memory image, and a signal of its own, as corvane --simulate numbers its meters")
        ->check(CLI::NonNegativeNumber)
        ->type_name("N")
        ->excludes(serial)
        ->excludes(seed);
    CLI::Option* period = app.add_option("--period-ms", periodMs, "Time between power readings")
                              ->check(CLI::PositiveNumber)
                              ->capture_default_str();
    // Exclusive with --period-ms; at the top of the range, 10000 readings a second is a 100 µs
    // period.
    app.add_option("--rate", rate, "Power readings a second, in place of --period-ms (up to 10000)")
        ->check(CLI::Range(0.001, 10000.0))
        ->excludes(period);
    app.add_option("--pulse-ms", pulseMs, "Time between energy pulses")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--zero-ms", zeroMs, "How long *SOU takes")->check(CLI::NonNegativeNumber)->capture_default_str();
    // Each entry goes through CommandName after parsing, so "VER" and "*VER" name the same
    // command.
    app.add_option("--no-reply", noReply, "Leave this command unanswered (repeatable), e.g. --no-reply VER")
        ->type_name("CMD");
    app.add_option("--delay", delays, "Answer a command late (repeatable), e.g. --delay PWC=2000")->type_name("CMD=MS");
    app.add_option("--error", errors, "Answer a command with this line instead (repeatable), e.g. --error PWC=E04")
        ->type_name("CMD=LINE");
    app.add_option("--readings-before-reply", faults.readingsBeforeReply, "Readings sent just before each reply")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--garbage", faults.garbageBeforeReply, "Send a line of garbage before each reply");
    app.add_flag("--nul-bytes", faults.nulBytesInReplies, "Put a NUL byte inside each reply line");

    // The fault lists are converted inside the try, so a malformed entry throws ValidationError
    // and is reported by app.exit like any parse error.
    try {
        app.parse(argc, argv);
        // noReply keeps repeats; in replyDelay and errorReply a repeated command keeps its last
        // value.
        for (const std::string& command : noReply) faults.noReply.push_back(CommandName(command));
        for (const std::string& delay : delays) {
            const auto [name, value] = SplitAssignment(delay, "--delay");
            try {
                // std::stoi reads a leading number and ignores the rest, so "2000ms" counts as
                // 2000; it throws only when no number starts the text or the number overflows int,
                // and that becomes a validation error.
                faults.replyDelay[name] = std::chrono::milliseconds{std::stoi(value)};
            } catch (const std::exception&) {
                throw CLI::ValidationError("--delay", "\"" + value + "\" is not a number of milliseconds");
            }
        }
        for (const std::string& error : errors) {
            const auto [name, line] = SplitAssignment(error, "--error");
            faults.errorReply[name] = line;
        }
    } catch (const CLI::ParseError& e) {
        // app.exit prints the error, or the help or version text, and returns the exit status
        // CLI11 assigns to it.
        return app.exit(e);
    }
    // Index 0 keeps the configured serial number, image and seed; any higher index takes all three
    // from MeterConfig::Numbered.
    if (index > 0) {
        const MeterConfig numbered = MeterConfig::Numbered(index);
        config.serialNumber = numbered.serialNumber;
        config.imageText = numbered.imageText;
        config.seed = numbered.seed;
    }
    // at cannot throw here: IsMember already limited head to the three names, and lowering maps
    // "Power" to "power".
    config.head = heads.at(CLI::detail::to_lower(head));
    // A given rate is turned into a period: rate 3 gives 1e6 / 3 = 333333.3, rounded to 333333 µs;
    // otherwise the --period-ms value is used.
    config.readingPeriod = rate > 0.0 ? std::chrono::microseconds{std::llround(1e6 / rate)}
                                      : std::chrono::microseconds{std::chrono::milliseconds{periodMs}};
    config.pulsePeriod = std::chrono::milliseconds{pulseMs};
    config.zeroDuration = std::chrono::milliseconds{zeroMs};
    config.driftPeriod = std::chrono::seconds{driftPeriodS};
    config.stepEvery = std::chrono::seconds{stepEveryS};
    // Applied last, after every option value has been copied into config.
    if (steady) config.MakeSteady();

    // Block the stop signals before the meter's thread starts, so that it
    // inherits the mask and only sigwait below takes them. A shell starts
    // background jobs with SIGINT ignored, and an ignored signal never
    // reaches sigwait: take the default disposition back (while blocked, it
    // cannot end the program).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    corvane::sim::VirtualMeter meter(config);
    // The faults are set before Start, so they are in place when the meter starts serving.
    meter.SetFaults(faults);
    // On failure ErrorText gives the reason and the status is 1, with nothing printed on standard
    // output.
    if (!meter.Start()) {
        std::cerr << "corvane-sim: " << meter.ErrorText() << '\n';
        return 1;
    }
    // Only the device path goes to standard output, flushed by endl, so a script can read it as
    // the first line; the notices go to standard error.
    std::cout << meter.DevicePath() << std::endl;
    std::cerr << "corvane-sim: virtual meter on " << meter.DevicePath() << "; stop with Ctrl-C" << std::endl;

    int signal = 0;
    // Returns once SIGINT or SIGTERM is pending, taking it from the pending set; the meter is then
    // stopped before the count of readings is printed and the program exits with 0.
    sigwait(&stopSignals, &signal);
    meter.Stop();
    std::cerr << "readings sent: " << meter.ReadingsSent() << std::endl;
    return 0;
}
