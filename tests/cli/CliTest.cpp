#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "files/LayoutRecord.h"
#include "files/LayoutRecordFile.h"
#include "sim/VirtualMeter.h"
#include "tests/cli/CliArguments.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

using test::Cli;
using test::WaitUntil;

using std::chrono::milliseconds;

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
    EXPECT_EQ(state.size(), 19u);
    EXPECT_EQ(state["wavelength"], 1064);
    EXPECT_EQ(state["firmwareVersion"], 1.25);
    EXPECT_EQ(state["triggerLevel"], 0.1);
    EXPECT_EQ(state["detectorName"], "CV-30");
    EXPECT_EQ(state["mode"], 0);
    EXPECT_EQ(state["droppedLines"], 0);
}

// A NUL byte inside each reply line is noise on the line: every reply still
// completes its command. A line of garbage ahead of each reply is dropped
// and counted.
TEST(Cli, StatusCopesWithLineNoiseAndCountsGarbledLines) {
    struct Case {
        bool nulBytes;
        bool garbage;
        std::string dropped;
    } cases[] = {
        {true, false, "Garbled lines dropped: 0\n"},
        {false, true, "Garbled lines dropped: 4\n"},  // "*CAU" takes its garbage line as its reply
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped);
        RunningMeter m;
        sim::MeterFaults faults;
        faults.nulBytesInReplies = c.nulBytes;
        faults.garbageBeforeReply = c.garbage;
        m.meter.SetFaults(faults);
        test::Subprocess cli(Cli({"status", m.meter.DevicePath()}));
        ASSERT_EQ(cli.Wait(), 0) << cli.Err();
        EXPECT_NE(cli.Out().find("Detector Name : CV-30\n"), std::string::npos) << cli.Out();
        EXPECT_NE(cli.Out().find(c.dropped), std::string::npos) << cli.Out();
    }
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
        {{"trig", " 7 "}, sim::HeadKind::Energy, "", 0, "*TLC00000007", "Trig level: 7"},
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

// Only a whole number is a number: "1,5" is not taken as 1, nor "0x10" as 16.
TEST(Cli, SetRefusesWhatIsNotANumberWithoutConnecting) {
    RunningMeter m;
    for (const char* typed : {"abc", "nan", "inf", "", "12abc", "0x10", "1e3x", "1,5"}) {
        SCOPED_TRACE(typed);
        test::Subprocess cli(Cli({"set", m.meter.DevicePath(), "multiplier", typed}));
        EXPECT_EQ(cli.Wait(), 2);
        EXPECT_EQ(cli.Err(), std::string(typed) == "1,5"
                                 ? "Please enter a number; the decimal sign is a point (1.5, not 1,5).\n"
                                 : "Please enter a number.\n");
    }
    EXPECT_TRUE(m.meter.Commands().empty());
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

// A FIFO as the data file would wait in its open for a reader, for good: it
// is refused, named, before the meter is asked anything, and the command ends
// at once.
TEST(Cli, RecordRefusesADataFileThatIsNotARegularFile) {
    RunningMeter m;
    test::TempFolder dir;
    const std::string fifo = dir.File("pipe.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    test::Subprocess cli(Cli({"record", m.meter.DevicePath(), fifo, "--raw", "--seconds", "2"}));
    cli.WaitForOutput("\x04", std::chrono::seconds(10));  // nothing prints it: reads until the end, or gives up
    cli.Signal(SIGKILL);                                  // a command still running by then counts as stuck
    EXPECT_EQ(cli.Wait(), 1) << cli.Err();
    EXPECT_EQ(cli.Err(), "Cannot record to " + fifo + ": it is a FIFO, not a regular file.\n");
    EXPECT_TRUE(m.meter.Commands().empty());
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

// A port that does not open is said plainly first, the system's words after.
TEST(Cli, APortThatDoesNotOpenIsSaidPlainlyFirst) {
    test::Subprocess cli(Cli({"status", "/dev/corvane-no-such-port"}));
    EXPECT_EQ(cli.Wait(), 1);
    EXPECT_EQ(cli.Err().rfind("The meter on /dev/corvane-no-such-port cannot be opened: there is no such device. Is "
                              "it plugged in?\n\nOpen(): open() failed",
                              0),
              0u)
        << cli.Err();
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
        {{"watch", "sim", "--seconds", "inf"}, 105},
        {{"watch", "sim", "--seconds", "nan"}, 105},
        {{"watch", "sim", "--seconds", "1e300"}, 105},
        {{"record", "sim", "/tmp/x.dat", "--raw", "--seconds", "-1"}, 105},
        {{"set", "sim", "colour", "red"}, 2},
        {{"status", "/dev/corvane-no-such-port"}, 1},
        {{}, 106},
    };
    for (const Case& c : cases) {
        test::Subprocess cli(Cli(c.arguments));
        EXPECT_EQ(cli.Wait(), c.exitStatus) << (c.arguments.empty() ? "" : c.arguments[0]) << cli.Err();
    }
}

// A number whose eight-character command text would not mean it, or a
// wavelength outside the custom entry's range, is refused and no setting
// reaches the meter. The 3003 head's own custom entry has no range check,
// so the command line holds every head to the custom entry's range.
TEST(Cli, SetRefusesValuesTheMeterCannotBeSent) {
    const std::string tooLarge = "Please enter a number between -1e10 and 1e10.";
    const std::string notAvailable = "This wavelength is not available!";
    struct Case {
        std::string setting;
        std::string value;
        std::string message;
    } cases[] = {
        {"multiplier", "4.93668e14", tooLarge}, {"offset", "-1e10", tooLarge},
        {"wavelength", "1e30", tooLarge},       {"wavelength", "5e9", notAvailable},
        {"wavelength", "100", notAvailable},    {"wavelength", "10601", notAvailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting + " " + c.value);
        sim::MeterConfig config;
        config.head = sim::HeadKind::Photodiode;
        config.headVersion = 3003;
        RunningMeter m(config);
        test::Subprocess cli(Cli({"set", m.meter.DevicePath(), c.setting, c.value}));
        EXPECT_NE(cli.Wait(), 0);
        EXPECT_NE(cli.Err().find(c.message), std::string::npos) << cli.Err();
        for (const std::string& name : Names(m.meter)) {
            EXPECT_TRUE(name != "*MUL" && name != "*OFF" && name != "*PWC") << name;
        }
    }
}

// 224 bytes of 0xFF: every real is "nan". Apply names the field and sends
// nothing; inspect shows the fields, then the problem.
TEST(Cli, ApplyRefusesAnImplausibleSettingsFile) {
    test::TempFolder dir;
    const std::string file = dir.File("noise.dat");
    std::ofstream(file, std::ios::binary) << std::string(224, '\xFF');
    const std::string problem = file + ": the trigger level is not a number";

    RunningMeter m;
    test::Subprocess apply(Cli({"apply", m.meter.DevicePath(), file}));
    EXPECT_NE(apply.Wait(), 0);
    EXPECT_NE(apply.Err().find(problem), std::string::npos) << apply.Err();
    EXPECT_EQ(apply.Out(), "");
    EXPECT_TRUE(m.meter.Commands().empty());

    test::Subprocess inspect(Cli({"inspect", file}));
    EXPECT_NE(inspect.Wait(), 0);
    EXPECT_NE(inspect.Out().find("Wavelength: -1 nm\nMode: -1\n"), std::string::npos) << inspect.Out();
    EXPECT_NE(inspect.Err().find(problem), std::string::npos) << inspect.Err();
}

TEST(Cli, AnEmptyPortIsRefused) {
    test::Subprocess cli(Cli({"status", ""}));
    EXPECT_NE(cli.Wait(), 0);
    EXPECT_NE(cli.Err().find("No port given"), std::string::npos) << cli.Err();
    EXPECT_EQ(cli.Err().find("Cannot open"), std::string::npos) << cli.Err();
}

// A setting the meter refuses is a failure: what it answered is said, and
// nothing claims the setting was taken. A meter that refuses to say its
// version is not taken for a meter.
TEST(Cli, ARefusalFromTheMeterFails) {
    struct Case {
        std::vector<std::string> arguments;
        std::string command;  // the four characters the fault applies to
        std::string reply;
        std::string said;
    } cases[] = {
        {{"set", "", "offset", "1"}, "*OFF", "E01", "answered \"*OFF-0000001\" with E01."},
        {{"set", "", "anticipation", "off"}, "*ANF", "E01", "answered \"*ANF\" with E01."},
        {{"set", "", "multiplier", "2"}, "*MUL", "E02", "answered \"*MUL00000002\" with E02."},
        {{"status", ""}, "*VER", "E01", "answered \"*VER\" with E01."},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.command);
        RunningMeter m;
        sim::MeterFaults faults;
        faults.errorReply[c.command] = c.reply;
        m.meter.SetFaults(faults);
        c.arguments[1] = m.meter.DevicePath();
        test::Subprocess cli(Cli(c.arguments));
        EXPECT_EQ(cli.Wait(), 1);
        EXPECT_NE(cli.Err().find(c.said), std::string::npos) << cli.Err();
        EXPECT_EQ(cli.Out(), "");
        EXPECT_EQ(m.meter.Commands().back(), "*CSU");
    }
}

// Ctrl-C or SIGTERM at any point ends the command at once with the signal's
// exit status, and the meter is still told "*CSU" when the port is open:
// during the pause after opening, and while a command waits for a reply
// that never comes (a photodiode head's zero offset waits 22 s).
TEST(Cli, ASignalEndsACommandAtAnyPoint) {
    struct Case {
        std::string settle;  // milliseconds after opening
        std::vector<std::string> arguments;
        std::string waitFor;  // the command the meter must have before the signal; "" none
        int signal;
        int exitStatus;
    } cases[] = {
        {"10000", {"status", ""}, "", SIGINT, 130},
        {"0", {"set", "", "zero"}, "*SOU", SIGTERM, 143},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.exitStatus);
        sim::MeterConfig config;
        config.head = sim::HeadKind::Photodiode;
        RunningMeter m(config);
        sim::MeterFaults faults;
        faults.noReply = {"*SOU"};
        m.meter.SetFaults(faults);
        std::vector<std::string> argv = {CORVANE_CLI_PATH, "--settle", c.settle};
        for (const std::string& argument : c.arguments)
            argv.push_back(argument.empty() ? m.meter.DevicePath() : argument);
        test::Subprocess cli(argv);
        if (c.waitFor.empty()) {
            // The port is open and the 10 s pause runs: the program has had
            // time to start and open it even on a machine loaded by a
            // sanitizer build beside it (500 ms was once too short there).
            std::this_thread::sleep_for(milliseconds(2000));
        } else {
            ASSERT_TRUE(m.meter.WaitForCommand(c.waitFor, milliseconds(10000)));
        }
        cli.Signal(c.signal);
        EXPECT_EQ(cli.Wait(), c.exitStatus) << cli.Err();
        EXPECT_EQ(cli.Out(), "");
        ASSERT_TRUE(m.meter.WaitForCommand("*CSU", milliseconds(1000)));
    }
}

// What ends without a result says so: a meter that goes away during "send",
// a watch that never saw a reading.
TEST(Cli, NothingToShowIsAFailure) {
    {
        RunningMeter m;
        test::Subprocess cli(Cli({"send", m.meter.DevicePath(), "*VER"}));
        ASSERT_TRUE(m.meter.WaitForCommand("*CAU", milliseconds(10000)));  // the identification's last
        m.meter.ClearReceived();
        ASSERT_TRUE(m.meter.WaitForCommand("*VER", milliseconds(10000)));  // the one sent as typed
        m.meter.GoAway();
        EXPECT_EQ(cli.Wait(), 1);
        EXPECT_NE(cli.Err().find("lost"), std::string::npos) << cli.Err();
    }
    {
        sim::MeterConfig config;
        config.head = sim::HeadKind::Energy;
        config.pulsePeriod = std::chrono::hours(1);
        RunningMeter m(config);
        test::Subprocess cli(Cli({"watch", m.meter.DevicePath(), "--seconds", "0.5"}));
        EXPECT_EQ(cli.Wait(), 1);
        EXPECT_NE(cli.Err().find("No reading came from the meter."), std::string::npos) << cli.Err();
    }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A meter reached through a link (as udev's by-id links reach it) goes away;
// a meter comes back on another pseudo-terminal, and the link follows it.
struct LinkedMeter {
    LinkedMeter() { Plug(); }
    void Plug(sim::MeterConfig config = {}) {
        meters.push_back(std::make_unique<sim::VirtualMeter>(config));
        EXPECT_TRUE(meters.back()->Start());
        std::filesystem::remove(link);
        std::filesystem::create_symlink(meters.back()->DevicePath(), link);
    }
    void Unplug() { meters.back()->GoAway(); }

    test::TempFolder dir;
    const std::string link = dir.File("meter");
    std::vector<std::unique_ptr<sim::VirtualMeter>> meters;
};

TEST(Cli, RecordCarriesOnWhenTheMeterComesBack) {
    LinkedMeter linked;
    const std::string file = linked.dir.File("gap.dat");
    test::Subprocess cli(Cli({"record", linked.link, file, "--raw", "--timestamps", "--seconds", "60"}));
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(file).size() > 100; })) << cli.Err();
    linked.Unplug();
    std::this_thread::sleep_for(milliseconds(300));
    linked.Plug();
    ASSERT_TRUE(WaitUntil([&] {
        const std::string text = ReadFile(file);
        const std::size_t gap = text.find("# meter lost at ");
        return gap != std::string::npos && text.size() - gap > 200;
    })) << cli.Err();
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(), 0) << cli.Err();  // the meter was there at the end
    EXPECT_NE(cli.Err().find("Meter lost at "), std::string::npos) << cli.Err();
    EXPECT_NE(cli.Err().find("Meter back at "), std::string::npos) << cli.Err();
    const std::string text = ReadFile(file);
    const std::size_t gap = text.find("# meter lost at ");
    EXPECT_EQ(text.find("# meter lost at ", gap + 1), std::string::npos) << "one gap, one line";
    EXPECT_NE(text.find(", back at ", gap), std::string::npos);
}

TEST(Cli, WatchGivesUpOnAMeterThatStaysAway) {
    LinkedMeter linked;
    test::Subprocess cli(Cli({"watch", linked.link, "--reconnect", "0.5"}));
    ASSERT_TRUE(WaitUntil([&] { return linked.meters.back()->ReadingsSent() > 3; }));
    linked.Unplug();
    EXPECT_EQ(cli.Wait(), 1);
    EXPECT_NE(cli.Err().find("Meter lost at "), std::string::npos) << cli.Err();
    EXPECT_NE(cli.Err().find("The meter did not come back; gave up waiting."), std::string::npos) << cli.Err();
}

}  // namespace
}  // namespace corvane
