// corvane-cli: the meter from the command line, on the same core as the
// desktop program.

#include <cmath>
#include <iostream>
#include <map>

#include <CLI/CLI.hpp>

#include "apps/corvane-cli/AlarmOptions.h"
#include "apps/corvane-cli/CliCommands.h"
#include "apps/corvane-cli/CombinedRecordCommand.h"
#include "apps/corvane-cli/MqttOptions.h"
#include "apps/corvane-cli/WebOptions.h"
#include "apps/corvane-cli/ReportCommand.h"
#include "apps/corvane-cli/ServeCommand.h"
#include "apps/corvane-cli/StopSignal.h"

namespace {

using corvane::cli::ConnectOptions;

// Each command that needs a meter fills the one shared connect.port; being required, the command
// fails parsing without it.
void AddPort(CLI::App& command, ConnectOptions& connect) {
    command.add_option("PORT", connect.port, "port name (ttyUSB0), device path, or \"sim\" for the virtual meter")
        ->required();
}

// A number of seconds: finite, not negative, at most a year ("inf", "nan"
// and "1e300" are refused rather than ending the command at once).
CLI::Validator SecondsValidator() {
    // The lambda accepts by returning an empty string and refuses by returning the message; it
    // leaves the text as typed, so the option's own conversion stores the number.
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double seconds = 0;
            // lexical_cast refuses non-numbers and isfinite refuses "inf" and "nan". The upper
            // bound is 366 days: 366 × 24 × 3600 = 31622400 s, the figure in the message. "1e300"
            // parses and is finite but exceeds it.
            if (!CLI::detail::lexical_cast(text, seconds) || !std::isfinite(seconds) || seconds < 0 ||
                seconds > 366.0 * 24 * 3600) {
                return "takes a number of seconds from 0 to 31622400, not " + text;
            }
            return {};
        },
        "SECONDS");
}

}  // namespace

// Builds one CLI11 parser whose options write into locals shared by the subcommands, parses once,
// then hands off to the single subcommand given; parse errors and the record usage errors below
// return before any Run function is called.
int main(int argc, char** argv) {
    using namespace corvane::cli;
    CLI::App app{"Corvane for the command line: talk to a laser power and energy meter on a serial port."};
    // Exactly one subcommand must be given, so at most one of the parsed() checks below succeeds.
    app.require_subcommand(1);
    // --version prints this text and ends the program inside CLI11_PARSE.
    app.set_version_flag("--version", std::string("corvane-cli ") + CORVANE_VERSION);

    ConnectOptions connect;
    // Kept as an int in milliseconds for the parser and its range check; it becomes connect.settle
    // only after parsing.
    int settleMs = 1000;
    // The keys are lower case; with ignore_case, "Energy" or "ENERGY" match too, and
    // CheckedTransformer turns the word into its HeadKind and refuses any other word.
    const std::map<std::string, corvane::sim::HeadKind> heads = {{"power", corvane::sim::HeadKind::Power},
                                                                 {"energy", corvane::sim::HeadKind::Energy},
                                                                 {"photodiode", corvane::sim::HeadKind::Photodiode}};
    // capture_default_str makes the help show 1000; 0 to 10000 ms is accepted.
    app.add_option("--settle", settleMs, "milliseconds to wait after opening the port before asking the meter")
        ->capture_default_str()
        ->check(CLI::Range(0, 10000));
    app.add_option("--sim-head", connect.simHead, "the virtual meter's head, for PORT \"sim\"")
        ->transform(CLI::CheckedTransformer(heads, CLI::ignore_case));
    app.add_flag("--sim-steady", connect.simSteady, "a constant reading from the virtual meter, for PORT \"sim\"");

    // Neither ports nor detect takes a PORT; detect's PORTS is optional.
    auto* ports = app.add_subcommand("ports", "list the serial ports, one a line");

    std::vector<std::string> detectPorts;
    auto* detect = app.add_subcommand("detect", "probe every port (or those named) for a meter");
    detect->add_option("PORTS", detectPorts, "ports to probe instead of every serial port");

    bool json = false;
    // status, set, send, serve, save and apply all write into the same connect; only one
    // subcommand runs, so they never conflict.
    auto* status = app.add_subcommand("status", "connect, identify and print the meter's status");
    AddPort(*status, connect);
    status->add_flag("--json", json, "print every field of the meter's state as JSON");

    // watch and record each keep their MQTT, web and alarm options inside their own option
    // structs, while serve gets separate locals below.
    WatchOptions watchOptions;
    auto* watch = app.add_subcommand("watch",
                                     "show the live reading, refreshed every 300 ms (exit status 0 when the meter gave "
                                     "readings and was there at the end, 1 when not, 3 when --exit-on-alarm ended it)");
    AddPort(*watch, connect);
    // --seconds and --reconnect both use SecondsValidator, so neither can exceed a year.
    watch->add_option("--seconds", watchOptions.seconds, "stop after this many seconds (default: Ctrl-C)")
        ->check(SecondsValidator());
    watch
        ->add_option("--reconnect", watchOptions.reconnect,
                     "when the meter goes away, try this many seconds to get it back (default: 30)")
        ->check(SecondsValidator());
    watch->add_flag("--dbm", watchOptions.dbm, "show power in dBm");
    // The check admits -1 as well as 0 to 41.
    watch->add_option("--scale", watchOptions.scale, "a fixed scale index, 0 to 41 (default: automatic)")
        ->check(CLI::Range(-1, 41));
    AddMqttOptions(*watch, watchOptions.mqtt);
    AddWebOptions(*watch, watchOptions.web);
    AddAlarmOptions(*watch, watchOptions.alarms);

    RecordOptions record;
    CombinedRecordOptions combined;
    std::vector<std::string> recordArguments;
    auto* recordCommand = app.add_subcommand(
        "record",
        "record readings to a data file (appended, never replaced); or several meters at once to a combined "
        "file with --combined (exit status 0 when every meter was recorded to the end, 1 when a port did not open "
        "or its meter did not answer, the others recorded all the same, when a meter was lost at the end or a file "
        "lacks lines, 3 when --exit-on-alarm ended it)");
    // PORT collects every positional word into one vector: two for PORT FILE, or the ports with
    // --combined; which form applies is decided after parsing.
    recordCommand
        ->add_option("PORT", recordArguments,
                     "PORT FILE: the meter's port (a name, a device path, or \"sim\") and the data file; with "
                     "--combined, PORT... (1 to 8 ports) and no FILE")
        ->required();
    // A non-empty combined.file is what selects the combined recording below.
    recordCommand->add_option("--combined", combined.file,
                              "record the meters of every PORT together into this CSV file, one row per interval "
                              "(a new or empty file); with --raw, --stats or --both also each meter's own data file "
                              "beside it, named by its serial number (204711.dat)");
    // 10 ms up to one hour (3600000 ms).
    recordCommand->add_option("--interval", combined.intervalMs, "with --combined: the rows' interval in milliseconds")
        ->capture_default_str()
        ->check(CLI::Range(10, 3600000));
    // Repeatable, so combined.derive is a list; it is refused after parsing unless --combined is
    // given.
    recordCommand->add_option("--derive", combined.derive,
                              "with --combined: a column that two meters give together: ratio (B/A), percent (B/A "
                              "in %), db (B/A in dB), difference (B-A) or sum (A+B), of the second port (B) and the "
                              "first (A), or of others named by place, as db:3/1; may be repeated");
    // The three flag pointers are kept for the excludes rules set after the record options.
    auto* raw = recordCommand->add_flag("--raw", record.raw, "write every reading that passes the sample rate");
    auto* stats = recordCommand->add_flag("--stats", record.stats, "write a statistics block after every period");
    auto* both = recordCommand->add_flag("--both", record.both, "both of these in one file");
    recordCommand
        ->add_option("--rate", record.rate,
                     "sample rate: 0 all (10/s), 1 one a second, 2 one per 10 s, 3 per minute, "
                     "4 per 10 minutes, 5 per hour")
        ->capture_default_str()
        ->check(CLI::Range(0, 5));
    recordCommand->add_option("--period", record.period, "length of a sample period (pulses for an energy head)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    recordCommand->add_option("--unit", record.unit, "unit of the period")
        ->capture_default_str()
        ->check(CLI::IsMember({"s", "min", "h", "d", "w"}));
    recordCommand->add_option("--periods", record.periods, "stop after this many periods (default: continuous)")
        ->check(CLI::NonNegativeNumber);
    recordCommand->add_flag("--timestamps", record.timestamps, "put a time stamp before every raw reading");
    recordCommand->add_option("--seconds", record.seconds, "stop after this many seconds")->check(SecondsValidator());
    recordCommand
        ->add_option("--reconnect", record.reconnect,
                     "when the meter goes away, try this many seconds to get it back, the recording "
                     "paused (default: until Ctrl-C)")
        ->check(SecondsValidator());
    AddMqttOptions(*recordCommand, record.mqtt);
    AddWebOptions(*recordCommand, record.web);
    AddAlarmOptions(*recordCommand, record.alarms);
    // --raw and --stats may be given together; each is refused next to --both.
    raw->excludes(both);
    stats->excludes(both);

    std::string setting;
    std::string value;
    auto* set = app.add_subcommand("set", "change one setting of the meter");
    AddPort(*set, connect);
    set->add_option("SETTING", setting,
                    "wavelength, offset, multiplier, trig, analog-range, analog-delay (a number); "
                    "energy, anticipation, attenuator (on, off, or nothing to toggle); zero")
        ->required();
    // VALUE is optional: the on/off settings toggle without it, and zero takes none.
    set->add_option("VALUE", value, "the number, or on/off");

    std::string text;
    auto* send = app.add_subcommand("send", "write TEXT as typed and print what the meter answers within a second");
    AddPort(*send, connect);
    send->add_option("TEXT", text, "the command, such as *VER")->required();

    auto* serve = app.add_subcommand("serve", "hold the meter and serve its automation socket until Ctrl-C");
    AddPort(*serve, connect);
    MqttCliOptions serveMqtt;
    AddMqttOptions(*serve, serveMqtt);
    WebCliOptions serveWeb;
    AddWebOptions(*serve, serveWeb);

    // One file local serves save, apply and inspect; only the single parsed subcommand reads it.
    std::string file;
    auto* save = app.add_subcommand("save", "write the meter's current settings to a settings file");
    AddPort(*save, connect);
    save->add_option("FILE", file, "the settings file")->required();

    auto* apply = app.add_subcommand("apply", "send the meter settings held in a settings file");
    AddPort(*apply, connect);
    apply->add_option("FILE", file, "the settings file")->required();

    auto* inspect = app.add_subcommand("inspect", "print the fields of a settings file");
    inspect->add_option("FILE", file, "the settings file")->required();

    // The report subcommand is built by AddReportCommand and handed back so its parsed() can be
    // checked below.
    ReportCommandOptions reportOptions;
    auto* report = AddReportCommand(app, reportOptions);

    // On a parse error, --help or --version, this macro prints and returns from main with CLI11's
    // exit code.
    CLI11_PARSE(app, argc, argv);
    connect.settle = std::chrono::milliseconds(settleMs);
    // Installed after parsing and before any command opens a port, so a Ctrl-C during a command's
    // run is seen as a stop request.
    InstallStopSignals();

    if (ports->parsed()) return RunPorts();
    if (detect->parsed()) return RunDetect(detectPorts);
    if (status->parsed()) return RunStatus(connect, json);
    if (watch->parsed()) return RunWatch(connect, watchOptions);
    if (recordCommand->parsed()) {
        // The parser does not tie --derive to --combined, so the pairing is checked here, with
        // usage status 2.
        if (combined.file.empty() && !combined.derive.empty()) {
            std::cerr << "--derive needs --combined." << std::endl;
            return 2;
        }
        // With --combined every positional word is a port and there is no FILE.
        if (!combined.file.empty()) {
            combined.ports = recordArguments;
            return RunCombinedRecord(connect, record, combined);
        }
        // Without --combined, exactly PORT FILE is accepted: "record sim out.dat" gives port "sim"
        // and file "out.dat"; one word or three are refused.
        if (recordArguments.size() != 2) {
            std::cerr << "record takes PORT FILE, or several ports with --combined FILE.csv." << std::endl;
            return 2;
        }
        // Set here because record's PORT fills recordArguments, not connect.port through AddPort.
        connect.port = recordArguments[0];
        record.file = recordArguments[1];
        // A mode is required only for the single-file recording, and the word count is checked
        // before it.
        if (!record.raw && !record.stats && !record.both) {
            std::cerr << "record needs --raw, --stats or --both." << std::endl;
            return 2;
        }
        return RunRecord(connect, record);
    }
    if (set->parsed()) return RunSet(connect, setting, value);
    if (send->parsed()) return RunSend(connect, text);
    if (serve->parsed()) return RunServe(connect, serveMqtt, serveWeb);
    if (save->parsed()) return RunSave(connect, file);
    if (apply->parsed()) return RunApply(connect, file);
    if (inspect->parsed()) return RunInspect(file);
    if (report->parsed()) return RunReport(reportOptions);
    // Every subcommand has a branch above and exactly one is required, so this is a fallback that
    // returns usage status 2.
    return 2;
}
