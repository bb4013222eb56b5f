#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "files/LayoutRecord.h"
#include "sim/VirtualMeter.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;

std::vector<std::string> Cli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {CORVANE_CLI_PATH, "--settle", "0"});
    return arguments;
}

std::vector<std::string> Names(const sim::VirtualMeter& meter) {
    std::vector<std::string> names;
    for (const std::string& command : meter.Commands()) names.push_back(command.substr(0, 4));
    return names;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct RunningMeter {
    explicit RunningMeter(sim::MeterConfig config = {}) : meter(config) { EXPECT_TRUE(meter.Start()); }
    sim::VirtualMeter meter;
};

TEST(Cli, StatusIdentifiesTheMeterAndStopsItBeforeClosing) {
    RunningMeter m;
    test::Subprocess cli(Cli({"status", m.meter.DevicePath()}));
    ASSERT_EQ(cli.Wait(), 0) << cli.Err();
    EXPECT_NE(cli.Out().find("Detector Name : CV-30\nMode: Power\nScale: Auto\nLambda : 1064 nm\n"), std::string::npos)
        << cli.Out();
    EXPECT_EQ(Names(m.meter), (std::vector<std::string>{"*VER", "*F02", "*SNN", "*CMD", "*CAU", "*CSU"}));
}

// The port's error texts are UTF-8 (a port path, the system's wording) and
// reach the terminal as they are.
TEST(Cli, APortThatCannotBeOpenedIsNamedInUtf8) {
    test::Subprocess cli(Cli({"status", "/dev/corvane-cam\xC3\xA9ra"}));
    EXPECT_EQ(cli.Wait(), 1);
    EXPECT_NE(cli.Err().find("There is no device /dev/corvane-cam\xC3\xA9ra."), std::string::npos) << cli.Err();
}

TEST(Cli, StatusAsJsonCarriesEveryField) {
    RunningMeter m;
    test::Subprocess cli(Cli({"status", m.meter.DevicePath(), "--json"}));
    ASSERT_EQ(cli.Wait(), 0) << cli.Err();
    const nlohmann::json state = nlohmann::json::parse(cli.Out());
    EXPECT_EQ(state.size(), 18u);
    EXPECT_EQ(state["wavelength"], 1064);
    EXPECT_EQ(state["firmwareVersion"], 1.25);
    EXPECT_EQ(state["triggerLevel"], 0.1);
    EXPECT_EQ(state["detectorName"], "CV-30");
    EXPECT_EQ(state["mode"], 0);
}

TEST(Cli, SetSendsOneCommandOrSaysWhyNot) {
    struct Case {
        std::vector<std::string> arguments;
        sim::HeadKind head;
        std::string errorReply;  // the meter's answer to "*PWC", when not "ACK"
        int exitStatus;
        std::string sent;    // the setting's command, "" when none
        std::string output;  // on standard output, or on standard error when failing
    } cases[] = {
        {{"wavelength", "1064"}, sim::HeadKind::Power, "", 0, "*PWC01064", "Wavelength: 1064 nm"},
        {{"wavelength", "100"}, sim::HeadKind::Power, "", 1, "", "This wavelength is not available!"},
        {{"wavelength", "633"},
         sim::HeadKind::Power,
         "E04",
         1,
         "*PWC00633",
         "Warning: This wavelength is not available"},
        {{"offset", "0.5"}, sim::HeadKind::Power, "", 0, "*OFF-00000.5", "Offset: 0.5"},
        {{"multiplier", "1064"}, sim::HeadKind::Power, "", 0, "*MUL001.06e3", "Multiplier: 1060"},
        {{"trig", "7 volts"}, sim::HeadKind::Energy, "", 0, "*TLC00000007", "Trig level: 7"},
        {{"trig", "7"}, sim::HeadKind::Power, "", 1, "", "\"Trig Level...\" is not available for the connected head"},
        {{"attenuator", "on"}, sim::HeadKind::Power, "", 1, "", "\"Attenuator\" is not available"},
        {{"anticipation", "off"}, sim::HeadKind::Power, "", 0, "*ANF", "Anticipation: off"},
        {{"zero"}, sim::HeadKind::Power, "", 0, "*SOU", "Zero offset: done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
        sim::MeterConfig config;
        config.head = c.head;
        RunningMeter m(config);
        if (!c.errorReply.empty()) {
            sim::MeterFaults faults;
            faults.errorReply["*PWC"] = c.errorReply;
            m.meter.SetFaults(faults);
        }
        std::vector<std::string> arguments = {"set", m.meter.DevicePath()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        test::Subprocess cli(Cli(arguments));
        EXPECT_EQ(cli.Wait(), c.exitStatus) << cli.Err();
        EXPECT_NE((c.exitStatus == 0 ? cli.Out() : cli.Err()).find(c.output), std::string::npos)
            << cli.Out() << cli.Err();
        const std::vector<std::string> commands = m.meter.Commands();
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands.back(), "*CSU");
        const std::string beforeStop = commands[commands.size() - 2];
        if (c.sent.empty()) {
            EXPECT_EQ(beforeStop.substr(0, 4), c.head == sim::HeadKind::Energy ? "*CMD" : "*CAU");
        } else {
            EXPECT_EQ(beforeStop, c.sent);
        }
    }
}

TEST(Cli, SetRefusesWhatIsNotANumberWithoutConnecting) {
    for (const char* typed : {"abc", "nan", "inf", ""}) {
        RunningMeter m;
        test::Subprocess cli(Cli({"set", m.meter.DevicePath(), "offset", typed}));
        EXPECT_EQ(cli.Wait(), 2);
        EXPECT_EQ(cli.Err(), "Please enter a number.\n");
        EXPECT_TRUE(m.meter.Commands().empty());
    }
}

TEST(Cli, RecordWritesEveryPeriodAndEndsByItself) {
    sim::MeterConfig config = sim::MeterConfig::Steady();
    config.readingPeriod = milliseconds(20);
    RunningMeter m(config);
    test::TempFolder dir;
    const std::string file = dir.File("run.dat");
    std::ofstream(file, std::ios::binary) << "earlier\r\n";
    test::Subprocess cli(Cli({"record", m.meter.DevicePath(), file, "--both", "--timestamps", "--period", "1", "--unit",
                              "s", "--periods", "3"}));
    ASSERT_EQ(cli.Wait(), 0) << cli.Err();

    std::string expected = "earlier\r\n";
    for (int period = 0; period < 3; ++period) {
        for (int tenth = 1; tenth <= 10; ++tenth) {
            char line[64];
            std::snprintf(line, sizeof line, "%.3f\t0.012299999595\r\n", (period * 10 + tenth) / 10.0);
            expected += line;
        }
        expected +=
            "Maximum: 0.012299999595\r\n"
            "Minimum: 0.012299999595\r\n"
            "Average: 0.012299999595\r\n"
            "STD deviation: 0.000000000000\r\n"
            "RMS stability: 0.000000000000 %\r\n"
            "PTP stability: 0.000000000000 %\r\n";
    }
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_NE(cli.Out().find("period 3 of 3"), std::string::npos) << cli.Out();
    EXPECT_NE(cli.Out().find("Time: 1/1 sec"), std::string::npos) << cli.Out();
    EXPECT_EQ(m.meter.Commands().back(), "*CSU");
}

TEST(Cli, RecordInEnergyModeReportsThePulsesOfAPeriod) {
    sim::MeterConfig config;
    config.head = sim::HeadKind::Energy;
    config.pulsePeriod = milliseconds(20);
    RunningMeter m(config);
    test::TempFolder dir;
    test::Subprocess cli(
        Cli({"record", m.meter.DevicePath(), dir.File("pulses.dat"), "--stats", "--period", "5", "--periods", "2"}));
    ASSERT_EQ(cli.Wait(), 0) << cli.Err();
    EXPECT_NE(cli.Out().find("Pulses : 0/5"), std::string::npos) << cli.Out();
}

TEST(Cli, RecordStopsCleanlyOnSigterm) {
    sim::MeterConfig config = sim::MeterConfig::Steady();
    config.readingPeriod = milliseconds(10);
    RunningMeter m(config);
    test::TempFolder dir;
    const std::string file = dir.File("stopped.dat");
    test::Subprocess cli(Cli({"record", m.meter.DevicePath(), file, "--raw"}));
    for (int i = 0; i < 200 && ReadFile(file).size() < 200; ++i) std::this_thread::sleep_for(milliseconds(10));
    cli.Signal(SIGTERM);
    ASSERT_EQ(cli.Wait(), 0) << cli.Err();
    const std::string text = ReadFile(file);
    ASSERT_GE(text.size(), 200u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line, "0.012299999595\r");
    EXPECT_EQ(m.meter.Commands().back(), "*CSU");
}

TEST(Cli, SendPrintsWhatTheMeterAnswers) {
    RunningMeter m;
    test::Subprocess cli(Cli({"send", m.meter.DevicePath(), "*VER"}));
    ASSERT_EQ(cli.Wait(), 0) << cli.Err();
    EXPECT_NE(cli.Out().find("Version 1.25"), std::string::npos) << cli.Out();
    EXPECT_NE(m.meter.Received().find("*CAU*VER"), std::string::npos);  // typed text, nothing added
}

TEST(Cli, ApplyAndInspectASettingsFile) {
    test::TempFolder dir;
    const std::string file = dir.File("bench.dat");
    LayoutRecord record;
    record.userOffset = 0.5f;
    record.userMultiplier = 1.0f;
    record.maxAnalogOutput = 2.0f;
    record.anticipation = 0;
    record.wavelength = 532;
    record.mode = 1;
    ASSERT_TRUE(WriteLayoutRecord(file, record, WriteMode::Truncate).ok());

    test::Subprocess inspect(Cli({"inspect", file}));
    ASSERT_EQ(inspect.Wait(), 0) << inspect.Err();
    EXPECT_NE(inspect.Out().find("Wavelength: 532 nm\nMode: 1\n"), std::string::npos) << inspect.Out();
    EXPECT_NE(inspect.Out().find("Offset: 0.5\n"), std::string::npos);

    sim::MeterConfig config;
    config.head = sim::HeadKind::Energy;
    RunningMeter m(config);
    test::Subprocess apply(Cli({"apply", m.meter.DevicePath(), file}));
    ASSERT_EQ(apply.Wait(), 0) << apply.Err();
    std::vector<std::string> commands = m.meter.Commands();
    commands.erase(commands.begin(), commands.begin() + 4);  // the identification
    EXPECT_EQ(commands, (std::vector<std::string>{"*AOB00000002", "*OFF-00000.5", "*MUL00000001", "*ANF", "*PWC00532",
                                                  "*CMW", "*F02", "*SNN", "*CMD", "*CSU"}));

    test::Subprocess missing(Cli({"apply", "/dev/null", dir.File("none.dat")}));
    EXPECT_EQ(missing.Wait(), 1);
    EXPECT_NE(missing.Err().find("none.dat was not found."), std::string::npos) << missing.Err();
}

TEST(Cli, SaveWritesTheMeterSettingsThatApplySendsBack) {
    struct MeterSettings {
        int wavelength;
        int mode;  // as the head reports it: 0 power, 1 energy, 2 photodiode
        float triggerLevel;
        float maxAnalogOutput;
        float offset;  // as the user reads it; the meter holds its negation
        float multiplier;
        int anticipation;
        int attenuator;
    };
    struct Case {
        sim::HeadKind head;
        MeterSettings settings;
        std::vector<std::string> applied;  // what apply sends a fresh meter of the same head
    } cases[] = {
        {sim::HeadKind::Power,
         {532, 0, 0.1f, 2.0f, 0.25f, 2.5f, 0, 0},
         {"*AOB00000002", "*OFF-0000.25", "*MUL000002.5", "*ANF", "*PWC00532", "*CMX", "*CAU"}},
        {sim::HeadKind::Energy,
         {355, 1, 0.5f, 1.0f, -0.5f, 1.0f, 1, 0},
         {"*AOB00000001", "*OFF000000.5", "*MUL00000001", "*ANT", "*PWC00355", "*CMW"}},
        {sim::HeadKind::Photodiode,
         {905, 2, 0.1f, 1.0f, 1.5f, 0.75f, 1, 1},
         {"*AOB00000001", "*OFF-00001.5", "*MUL00000.75", "*ANT", "*ATT", "*PWC00905", "*CAU"}},
    };
    for (const Case& c : cases) {
        const MeterSettings& s = c.settings;
        SCOPED_TRACE("mode " + std::to_string(s.mode));
        sim::MeterConfig fresh;
        fresh.head = c.head;
        if (c.head == sim::HeadKind::Photodiode) fresh.headVersion = 3003;  // a photodiode head with an attenuator
        sim::MeterConfig configured = fresh;
        configured.wavelength = s.wavelength;
        configured.triggerLevel = s.triggerLevel;
        configured.maxAnalogOutput = s.maxAnalogOutput;
        configured.userOffset = -s.offset;
        configured.userMultiplier = s.multiplier;
        configured.anticipation = s.anticipation != 0;
        configured.attenuator = s.attenuator;
        RunningMeter source(configured);
        test::TempFolder dir;
        const std::string file = dir.File("captured.dat");
        test::Subprocess save(Cli({"save", source.meter.DevicePath(), file}));
        ASSERT_EQ(save.Wait(), 0) << save.Err();
        EXPECT_EQ(save.Out(), "Saved the meter's settings to " + file + ".\n");
        EXPECT_EQ(std::filesystem::file_size(file), kLayoutRecordSize);

        LayoutRecord expected;
        expected.wavelength = s.wavelength;
        expected.mode = s.mode;
        expected.triggerLevel = s.triggerLevel;
        expected.maxAnalogOutput = s.maxAnalogOutput;
        expected.userOffset = s.offset;
        expected.userMultiplier = s.multiplier;
        expected.anticipation = s.anticipation;
        expected.attenuator = s.attenuator;
        // A fresh session's sampling and main view; the windows nowhere in
        // particular, their scales automatic, the report fonts 14 high.
        expected.sampleRateValue = 10;
        expected.periodValue = 10;
        expected.totalValue = 1;
        expected.periodUnit = 1;
        expected.viewScaleIndex = expected.needleScaleIndex = expected.histogramScaleIndex = -1;
        expected.statisticsFontHeight = expected.statusFontHeight = 14;
        const Result<LayoutRecord> saved = ReadLayoutRecord(file);
        ASSERT_TRUE(saved.ok()) << saved.error().text;
        EXPECT_EQ(saved.value(), expected);

        RunningMeter target(fresh);
        test::Subprocess apply(Cli({"apply", target.meter.DevicePath(), file}));
        ASSERT_EQ(apply.Wait(), 0) << apply.Err();
        std::vector<std::string> sent = {"*VER", "*F02", "*SNN", "*CMD"};
        if (c.head != sim::HeadKind::Energy) sent.push_back("*CAU");
        sent.insert(sent.end(), c.applied.begin(), c.applied.end());
        sent.insert(sent.end(), {"*F02", "*SNN", "*CMD", "*CSU"});
        EXPECT_EQ(target.meter.Commands(), sent);
    }
}

TEST(Cli, SaveNamesTheFileItCannotWrite) {
    test::TempFolder dir;
    for (const std::string& file : {dir.File("no-such-folder/captured.dat"), dir.Path()}) {
        RunningMeter m;
        test::Subprocess save(Cli({"save", m.meter.DevicePath(), file}));
        EXPECT_EQ(save.Wait(), 1);
        EXPECT_NE(save.Err().find(file + " could not be opened for writing: "), std::string::npos) << save.Err();
        EXPECT_EQ(save.Out(), "");
    }
}

TEST(Cli, DetectProbesTheNamedPorts) {
    RunningMeter m;
    test::Subprocess found(Cli({"detect", "/dev/corvane-no-such-port", m.meter.DevicePath()}));
    EXPECT_EQ(found.Wait(), 0);
    EXPECT_EQ(found.Out(), "Device found: " + m.meter.DevicePath() + "\n");
    test::Subprocess none(Cli({"detect", "/dev/corvane-no-such-port"}));
    EXPECT_EQ(none.Wait(), 1);
    EXPECT_EQ(none.Out(), "No device found\n");
}

TEST(Cli, WatchWritesTheReadingAsTheMainViewDoes) {
    struct Case {
        std::vector<std::string> options;
        std::string shown;
    } cases[] = {
        {{}, "12.3 mW"},
        {{"--dbm"}, "10.90dBm"},
        {{"--scale", "24"}, "0.012 W"},
    };
    for (const Case& c : cases) {
        RunningMeter m(sim::MeterConfig::Steady());
        std::vector<std::string> arguments = {"watch", m.meter.DevicePath(), "--seconds", "0.7"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        test::Subprocess cli(Cli(arguments));
        ASSERT_EQ(cli.Wait(), 0) << cli.Err();
        EXPECT_NE(cli.Out().find(c.shown + "\n"), std::string::npos) << cli.Out();
    }
}

TEST(Cli, UsageMistakesAreRefused) {
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
    } cases[] = {
        {{"--help"}, 0},
        {{"record", "sim", "/tmp/x.dat"}, 2},  // neither --raw, --stats nor --both
        {{"record", "sim", "/tmp/x.dat", "--raw", "--rate", "6"}, 105},
        {{"set", "sim", "colour", "red"}, 2},
        {{"status", "/dev/corvane-no-such-port"}, 1},
        {{}, 106},
    };
    for (const Case& c : cases) {
        test::Subprocess cli(Cli(c.arguments));
        EXPECT_EQ(cli.Wait(), c.exitStatus) << (c.arguments.empty() ? "" : c.arguments[0]) << cli.Err();
    }
}

}  // namespace
}  // namespace corvane
