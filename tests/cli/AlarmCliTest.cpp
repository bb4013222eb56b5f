// The alarms of `watch` and `record`: the real program against a virtual
// meter whose level the test moves across the limits.

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sim/VirtualMeter.h"
#include "tests/cli/CliArguments.h"
#include "tests/support/FileText.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

using test::Cli;
using test::WaitUntil;

using std::chrono::milliseconds;
using test::ReadFile;

sim::MeterConfig Steady(const std::string& serial = "204711") {
    sim::MeterConfig config = sim::MeterConfig::Steady();  // 12.3 mW
    config.imageText = serial;
    config.readingPeriod = milliseconds(20);
    return config;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The data file's readings of this level (written as floats:
// "0.012299999595" for 0.0123).
std::size_t Readings(const std::string& text, double level) {
    std::size_t count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#' && std::abs(std::atof(line.c_str()) - level) < 1e-9) ++count;
    }
    return count;
}

// The lines of text that start with prefix.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(prefix)) lines.push_back(line);
    }
    return lines;
}

// A program for --on-alarm that writes its arguments' count and its
// environment into a file of its own in `folder`, one a run.
std::string EnvironmentRecorder(const test::TempFolder& dir, const std::string& folder) {
    std::filesystem::create_directory(folder);
    const std::string script = dir.File("on-alarm.sh");
    test::WriteFile(script, "#!/bin/sh\n{ echo \"ARGUMENTS=$#\"; env; } > \"" + folder + "/run.$$\"\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

// Each run's environment, its variables by name.
std::vector<std::map<std::string, std::string>> Runs(const std::string& folder) {
    std::vector<std::map<std::string, std::string>> runs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::map<std::string, std::string> run;
        std::istringstream in(ReadFile(entry.path().string()));
        for (std::string line; std::getline(in, line);) {
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos) run[line.substr(0, equals)] = line.substr(equals + 1);
        }
        runs.push_back(run);
    }
    return runs;
}

const std::string kClock = "\\d\\d:\\d\\d:\\d\\d";
const std::string kDate = "\\d{4}-\\d\\d-\\d\\d";

// Two excursions of the reading, above the band and below it, each told
// once when it begins and once when it ends: on standard error, as notes in
// the data file and by a run of the --on-alarm program. Back inside the band
// but not by the hysteresis (2 % of 13 mW: 12.74 mW), the first is not over.
TEST(AlarmCli, RecordTellsEachExcursionOnceWhereverItGoes) {
    sim::VirtualMeter meter(Steady());
    ASSERT_TRUE(meter.Start());
    test::TempFolder dir;
    const std::string file = dir.File("run.dat");
    const std::string runs = dir.File("runs");
    test::Subprocess cli(Cli({"record", meter.DevicePath(), file, "--raw", "--limit", "11mW:13mW", "--hysteresis", "2%",
                              "--on-alarm", EnvironmentRecorder(dir, runs)}));
    const auto fileHas = [&](const std::string& part, std::size_t times) {
        return WaitUntil([&] { return Count(ReadFile(file), part) >= times; });
    };
    ASSERT_TRUE(WaitUntil([&] { return Readings(ReadFile(file), 0.0123) >= 5; })) << cli.Err();
    meter.SetLevel(0.0135);
    ASSERT_TRUE(fileHas("# alarm: ", 1)) << cli.Err();
    meter.SetLevel(0.0129);
    ASSERT_TRUE(WaitUntil([&] { return Readings(ReadFile(file), 0.0129) >= 10; })) << cli.Err();
    EXPECT_EQ(Count(ReadFile(file), "# alarm cleared: "), 0u) << "inside, but not by the hysteresis";
    meter.SetLevel(0.0123);
    ASSERT_TRUE(fileHas("# alarm cleared: ", 1)) << cli.Err();
    meter.SetLevel(0.0105);
    ASSERT_TRUE(fileHas("# alarm: ", 2)) << cli.Err();
    meter.SetLevel(0.0123);
    ASSERT_TRUE(fileHas("# alarm cleared: ", 2)) << cli.Err();
    ASSERT_TRUE(WaitUntil([&] { return Runs(runs).size() >= 4; })) << cli.Err();
    cli.Signal(SIGINT);
    ASSERT_EQ(cli.Wait(), 0) << cli.Err();

    // What began and ended, in order: the same words in the file's notes, on
    // standard error and in the program's environment.
    const struct {
        bool cleared;
        const char* what;
        const char* side;
        const char* value;
        const char* limit;
    } told[] = {
        {false, "reading 13.50 mW above 13.00 mW", "above", "0.0135", "0.013"},
        {true, "reading 12.30 mW back below 13.00 mW", "above", "0.0123", "0.013"},
        {false, "reading 10.50 mW below 11.00 mW", "below", "0.0105", "0.011"},
        {true, "reading 12.30 mW back above 11.00 mW", "below", "0.0123", "0.011"},
    };
    const std::vector<std::string> notes = LinesStartingWith(ReadFile(file), "# alarm");
    const std::vector<std::string> printed = LinesStartingWith(cli.Err(), "Alarm");
    ASSERT_EQ(notes.size(), std::size(told)) << ReadFile(file);
    ASSERT_EQ(printed.size(), std::size(told)) << cli.Err();
    std::set<std::vector<std::string>> expectedRuns;
    for (std::size_t i = 0; i < std::size(told); ++i) {
        const std::string what = told[i].what;
        const std::string note = told[i].cleared ? "# alarm cleared: " : "# alarm: ";
        EXPECT_TRUE(std::regex_match(notes[i], std::regex(note + what + " at " + kDate + " " + kClock + "\r")))
            << notes[i];
        const std::string said = told[i].cleared ? "Alarm cleared at " : "Alarm at ";
        EXPECT_TRUE(std::regex_match(printed[i], std::regex(said + kClock + ": " + what + "\\."))) << printed[i];
        expectedRuns.insert({told[i].cleared ? "cleared" : "alarm", "reading", told[i].side, told[i].value,
                             told[i].limit, "W", what, "204711", meter.DevicePath(), "0"});
    }

    // Each run's facts; the runs may have ended in any order.
    std::set<std::vector<std::string>> runsMade;
    for (std::map<std::string, std::string>& run : Runs(runs)) {
        runsMade.insert({run["CORVANE_ALARM_STATE"], run["CORVANE_ALARM_KIND"], run["CORVANE_ALARM_SIDE"],
                         run["CORVANE_ALARM_VALUE"], run["CORVANE_ALARM_LIMIT"], run["CORVANE_ALARM_UNIT"],
                         run["CORVANE_ALARM_TEXT"], run["CORVANE_METER_SERIAL"], run["CORVANE_METER_PORT"],
                         run["ARGUMENTS"]});
        EXPECT_TRUE(std::regex_match(run["CORVANE_ALARM_TIME"], std::regex(kDate + "T" + kClock + "[+-]\\d\\d:\\d\\d")))
            << run["CORVANE_ALARM_TIME"];
        EXPECT_FALSE(run["PATH"].empty()) << "the inherited environment";
    }
    EXPECT_EQ(runsMade, expectedRuns);
}

// --exit-on-alarm ends the command at the first alarm with exit status 3,
// after a clean end: the recording closed (its sidecar has its end), the
// meter told "*CSU". With several meters the line names the meter.
TEST(AlarmCli, ExitOnAlarmEndsTheCommandCleanly) {
    sim::VirtualMeter a(Steady("204711"));
    sim::VirtualMeter b(Steady("204712"));
    ASSERT_TRUE(a.Start() && b.Start());
    test::TempFolder dir;
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string said;
        std::string dataFile;  // where b's note goes
    } cases[] = {
        {"one meter",
         {"record", b.DevicePath(), dir.File("one.dat"), "--raw"},
         "Alarm at " + kClock + ": reading 13.50 mW above 13.00 mW\\.",
         dir.File("one.dat")},
        {"several meters",
         {"record", a.DevicePath(), b.DevicePath(), "--combined", dir.File("both.csv"), "--raw"},
         "Alarm of meter 204712 at " + kClock + ": reading 13.50 mW above 13.00 mW\\.",
         dir.File("204712.dat")},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.SetLevel(0.0123);
        c.arguments.insert(c.arguments.end(), {"--limit", ":13mW", "--exit-on-alarm"});
        test::Subprocess cli(Cli(c.arguments));
        ASSERT_TRUE(WaitUntil([&] { return Readings(ReadFile(c.dataFile), 0.0123) >= 5; })) << cli.Err();
        b.ClearReceived();
        b.SetLevel(0.0135);
        EXPECT_EQ(cli.Wait(), 3) << cli.Err();
        const std::vector<std::string> printed = LinesStartingWith(cli.Err(), "Alarm");
        ASSERT_EQ(printed.size(), 1u) << cli.Err();
        EXPECT_TRUE(std::regex_match(printed[0], std::regex(c.said))) << printed[0];
        EXPECT_EQ(LinesStartingWith(ReadFile(c.dataFile), "# alarm: reading 13.50 mW above 13.00 mW at ").size(), 1u);
        const nlohmann::json sidecar = nlohmann::json::parse(ReadFile(c.dataFile + ".json"));
        EXPECT_TRUE(sidecar["recordings"].back().contains("end"));
        ASSERT_FALSE(b.Commands().empty());
        EXPECT_EQ(b.Commands().back(), "*CSU");
    }
    EXPECT_TRUE(LinesStartingWith(ReadFile(dir.File("204711.dat")), "# alarm").empty());
}

// A meter that goes away is an alarm at once: it ends a watch that waits
// for the meter to come back.
TEST(AlarmCli, AMeterGoingAwayIsAnAlarm) {
    sim::VirtualMeter meter(Steady());
    ASSERT_TRUE(meter.Start());
    test::Subprocess cli(
        Cli({"watch", meter.DevicePath(), "--limit", ":13mW", "--exit-on-alarm", "--reconnect", "20"}));
    ASSERT_TRUE(WaitUntil([&] { return meter.ReadingsSent() > 3; }));
    meter.GoAway();
    EXPECT_EQ(cli.Wait(), 3) << cli.Err();
    const std::vector<std::string> printed = LinesStartingWith(cli.Err(), "Alarm");
    ASSERT_EQ(printed.size(), 1u) << cli.Err();
    EXPECT_TRUE(std::regex_match(printed[0], std::regex("Alarm at " + kClock + ": meter away\\."))) << printed[0];
}

// Refused before the meter is asked anything, the option named.
TEST(AlarmCli, BadLimitsAreRefusedBeforeConnecting) {
    sim::VirtualMeter meter(Steady());
    ASSERT_TRUE(meter.Start());
    test::TempFolder dir;
    struct Case {
        std::vector<std::string> options;
        int exitStatus;
        std::string message;
    } cases[] = {
        {{"--limit", "13mW:11mW"}, 2, "--limit: the low bound 0.013 W lies above the high bound 0.011 W.\n"},
        {{"--limit", "nan:1"}, 2, "--limit: \"nan\" is not a finite number.\n"},
        {{"--limit", "12mW+-0%"}, 2, "--limit: the tolerance around the target must be above 0 %, not 0 %.\n"},
        {{"--limit-rms=-1%"}, 2, "--limit-rms: the RMS stability limit must be above 0 %, not -1 %.\n"},
        {{"--limit-p2p", "5%:2h"}, 2, "--limit-p2p: the PTP stability window may be 60 min at most, not 120 min.\n"},
        {{"--limit-drift", "0%/h"}, 2, "--limit-drift: the drift limit must be above 0 %/h, not 0 %/h.\n"},
        {{"--limit", ":13mW", "--hold=-2s"}, 2, "--hold: the duration \"-2s\" is negative.\n"},
        {{"--limit", ":13mW", "--hysteresis", "100%"},
         2,
         "--hysteresis: the hysteresis \"100%\" is no percent from 0% to below 100%, such as 1%.\n"},
        {{"--limit", "12mW+-1%", "--hysteresis", "5%"},
         2,
         "--hysteresis: the hysteresis of the reading limit, 0.05, reaches past the other bound of 0.01188 W "
         "to 0.01212 W: an alarm on one side could only clear beyond the other.\n"},
        {{"--exit-on-alarm"},
         2,
         "--hold, --hysteresis, --exit-on-alarm and --on-alarm need a limit: --limit, --limit-rms, --limit-p2p or "
         "--limit-drift.\n"},
        {{"--limit", ":13mW", "--on-alarm", "/nonexistent/notify"},
         1,
         "--on-alarm: cannot run /nonexistent/notify: No such file or directory.\n"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"watch", "record"}) {
            SCOPED_TRACE(std::string(command) + " " + c.options[0] + " " + c.options.back());
            std::vector<std::string> arguments = {command, meter.DevicePath()};
            if (std::string(command) == "record") arguments.insert(arguments.end(), {dir.File("run.dat"), "--raw"});
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            test::Subprocess cli(Cli(arguments));
            EXPECT_EQ(cli.Wait(), c.exitStatus);
            EXPECT_EQ(cli.Err(), c.message);
        }
    }
    EXPECT_TRUE(meter.Commands().empty());
}

}  // namespace
}  // namespace corvane
