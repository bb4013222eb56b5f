// The command line against a virtual meter that misbehaves in every way we
// know of, one row per fault: what the program must say, how it must end,
// what the meter must have been sent and what the data file must hold.

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "automation/SocketPath.h"
#include "protocol/ReadingText.h"
#include "sim/VirtualMeter.h"
#include "tests/support/RuntimeFolder.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TemporaryRuntimeFolder.h"

namespace corvane {
namespace {

// watch and record serve an automation socket: kept out of the user's runtime folder.
[[maybe_unused]] ::testing::Environment* const kRuntimeFolder =
    ::testing::AddGlobalTestEnvironment(new test::TemporaryRuntimeFolder);

using std::chrono::milliseconds;

struct FaultCase {
    std::string name;
    std::vector<std::string> arguments;  // "PORT" and "FILE" stand for the meter's path and the data file
    sim::MeterFaults faults;             // in force from the start
    sim::HeadKind head = sim::HeadKind::Power;
    std::string trigger;                             // a command the meter must have had before `during`
    std::function<void(sim::VirtualMeter&)> during;  // what happens while the command runs
    int exitStatus = 0;
    std::string said;              // on standard error when failing, on standard output otherwise
    bool fileIsFifo = false;       // FILE is a named pipe
    bool checkFile = false;        // FILE must hold whole, finite readings only
    bool portStaysOpen = true;     // so "*CSU" is the last thing the meter gets
    bool meterUntouched = false;   // refused before the port is opened: the meter got nothing
    bool badSocketFolder = false;  // the sockets' folder is writable by others
    std::string absentFromFile;    // text the data file must not hold
    std::string headName;          // the head's name the meter tells, when not its own
    std::string notSaid;           // must not be on standard output nor standard error
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every line ends in CR LF and is a finite reading (time stamps aside).
void ExpectWholeReadings(const std::string& text) {
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r');
        line.pop_back();
        if (line.rfind("# meter lost at ", 0) == 0) continue;  // a gap, or the meter gone at the end
        EXPECT_TRUE(ParseReading(line).has_value()) << line;
    }
}

FaultCase Named(std::string name, std::vector<std::string> arguments) {
    FaultCase c;
    c.name = std::move(name);
    c.arguments = std::move(arguments);
    return c;
}

std::vector<FaultCase> Cases() {
    std::vector<FaultCase> cases;
    auto add = [&](FaultCase c) { cases.push_back(std::move(c)); };
    {
        FaultCase c = Named("readings ahead of each reply", {"status", "PORT"});
        c.faults.readingsBeforeReply = 2;
        c.said = "Detector Name";
        add(c);
    }
    {
        FaultCase c = Named("a late reply", {"status", "PORT"});
        c.faults.replyDelay["*F02"] = milliseconds(300);
        c.said = "Detector Name";
        add(c);
    }
    {
        FaultCase c = Named("no reply to the version", {"status", "PORT"});
        c.faults.noReply = {"*VER"};
        c.exitStatus = 1;
        c.said = "did not answer its identification";
        c.portStaysOpen = false;  // a time-out closes the port
        add(c);
    }
    {
        FaultCase c = Named("a setting refused", {"set", "PORT", "offset", "1"});
        c.faults.errorReply["*OFF"] = "E01";
        c.exitStatus = 1;
        c.said = "with E01.";
        add(c);
    }
    {
        FaultCase c = Named("garbage ahead of each reply", {"status", "PORT"});
        c.faults.garbageBeforeReply = true;
        c.said = "Garbled lines dropped:";
        add(c);
    }
    {
        FaultCase c = Named("NUL bytes in replies", {"status", "PORT"});
        c.faults.nulBytesInReplies = true;
        c.said = "Detector Name";
        add(c);
    }
    {
        FaultCase c = Named("a reply a reading overtakes", {"set", "PORT", "offset", "1"});
        c.faults.replyAfterReading = milliseconds(80);
        c.faults.noReply = {"*OFF"};
        c.exitStatus = 1;
        c.said = "A communication problem has occured.";
        c.portStaysOpen = false;  // a time-out closes the port
        add(c);
    }
    {
        FaultCase c = Named("streaming before the session", {"set", "PORT", "offset", "1"});
        c.faults.streaming = true;
        c.faults.noReply = {"*OFF"};
        c.exitStatus = 1;
        c.said = "A communication problem has occured.";
        c.portStaysOpen = false;  // a time-out closes the port
        add(c);
    }
    {
        FaultCase c = Named("a 64 KB burst while watching", {"watch", "PORT", "--seconds", "1.5"});
        c.trigger = "*CAU";
        c.during = [](sim::VirtualMeter& m) { m.SendBurst(5000); };
        c.said = "W";
        add(c);
    }
    {
        FaultCase c = Named("100 KB without a line end while watching", {"watch", "PORT", "--seconds", "1.5"});
        c.trigger = "*CAU";
        c.during = [](sim::VirtualMeter& m) { m.SendUnendedLine(100000); };
        c.said = "W";
        add(c);
    }
    {
        FaultCase c = Named("garbled numbers while recording", {"record", "PORT", "FILE", "--raw", "--seconds", "1.5"});
        c.trigger = "*CAU";
        c.during = [](sim::VirtualMeter& m) { m.SendRaw("nan\r\n1e999\r\n12.3.4\r\n0x10\r\n1,5\r\n"); };
        c.said = "Garbled lines dropped: 5";
        c.checkFile = true;
        add(c);
    }
    {
        FaultCase c = Named("unplugged while watching", {"watch", "PORT", "--reconnect", "0.3"});
        c.trigger = "*CAU";
        c.during = [](sim::VirtualMeter& m) {
            std::this_thread::sleep_for(milliseconds(300));
            m.GoAway();
        };
        c.exitStatus = 1;
        c.said = "lost";
        add(c);
    }
    {
        FaultCase c = Named("unplugged while recording", {"record", "PORT", "FILE", "--raw", "--reconnect", "0.3"});
        c.trigger = "*CAU";
        c.during = [](sim::VirtualMeter& m) {
            std::this_thread::sleep_for(milliseconds(500));
            m.GoAway();
        };
        c.exitStatus = 1;
        c.said = "lost";
        c.checkFile = true;
        add(c);
    }
    {
        FaultCase c = Named("unplugged while the zero offset waits", {"set", "PORT", "zero"});
        c.head = sim::HeadKind::Photodiode;
        c.faults.noReply = {"*SOU"};
        c.trigger = "*SOU";
        c.during = [](sim::VirtualMeter& m) { m.GoAway(); };
        c.exitStatus = 1;
        c.said = "lost";
        add(c);
    }
    {
        FaultCase c = Named("unplugged while connecting", {"status", "PORT"});
        c.faults.replyDelay["*VER"] = milliseconds(300);
        c.trigger = "*VER";
        c.during = [](sim::VirtualMeter& m) { m.GoAway(); };
        c.exitStatus = 1;
        c.said = "lost";
        add(c);
    }
    {
        FaultCase c = Named("a data file that is a named pipe", {"record", "PORT", "FILE", "--raw", "--seconds", "2"});
        c.fileIsFifo = true;
        c.exitStatus = 1;
        c.said = "FILE";
        add(c);
    }
    {
        FaultCase c = Named("a data file in a folder that is not there",
                            {"record", "PORT", "NOFOLDER", "--raw", "--seconds", "3"});
        c.exitStatus = 1;
        c.said = "is not there";
        c.meterUntouched = true;
        add(c);
    }
    {
        FaultCase c = Named("a socket folder others may write", {"serve", "PORT"});
        c.badSocketFolder = true;
        c.exitStatus = 1;
        c.said = "Cannot serve";
        c.meterUntouched = true;
        add(c);
    }
    {
        FaultCase c = Named("a head name with terminal controls", {"status", "PORT"});
        c.headName = "CV\x1b]0;owned\x07-30";
        c.said = "Detector Name : CV?]0;owned?-30";
        c.notSaid = "\x1b";
        add(c);
    }
    {
        FaultCase c =
            Named("a NUL inside a reading while recording", {"record", "PORT", "FILE", "--raw", "--seconds", "1.5"});
        c.trigger = "*CAU";
        c.during = [](sim::VirtualMeter& m) {
            m.SendRaw(
                std::string("0.0\0"
                            "77\r\n",
                            8));
        };
        c.said = "Garbled lines dropped: 1";
        c.checkFile = true;
        c.absentFromFile = "0.077";
        add(c);
    }
    {
        // "*VER" and then more than the meter's commands need: nothing of it is written.
        FaultCase c = Named("a text to send over 64 bytes", {"send", "PORT", "*VER" + std::string(61, '.')});
        c.exitStatus = 1;
        c.said = "A text to send is at most 64 bytes";
        add(c);
    }
    return cases;
}

TEST(FaultSuite, EveryFaultEndsAsItMust) {
    for (FaultCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        sim::MeterConfig config;
        config.head = c.head;
        config.readingPeriod = milliseconds(20);
        if (!c.headName.empty()) config.name = c.headName;
        sim::VirtualMeter meter(config);
        ASSERT_TRUE(meter.Start()) << meter.ErrorText();
        meter.SetFaults(c.faults);
        test::TempFolder folder;
        const std::string file = folder.File(c.fileIsFifo ? "pipe.dat" : "data.dat");
        if (c.fileIsFifo) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        }
        std::optional<test::RuntimeFolder> runtime;
        if (c.badSocketFolder) {
            runtime.emplace();
            ASSERT_EQ(::mkdir(runtime->Sockets().c_str(), 0700), 0);
            ASSERT_EQ(::chmod(runtime->Sockets().c_str(), 0777), 0);
        }

        std::vector<std::string> argv = {CORVANE_CLI_PATH, "--settle", "0"};
        for (const std::string& argument : c.arguments) {
            argv.push_back(argument == "PORT"       ? meter.DevicePath()
                           : argument == "FILE"     ? file
                           : argument == "NOFOLDER" ? folder.File("missing/data.dat")
                                                    : argument);
        }
        test::Subprocess cli(argv);
        if (c.during) {
            if (!c.trigger.empty()) {
                ASSERT_TRUE(meter.WaitForCommand(c.trigger, milliseconds(10000)));
            }
            c.during(meter);
        }
        EXPECT_EQ(cli.Wait(), c.exitStatus) << cli.Err();
        std::string said = c.exitStatus == 0 ? cli.Out() : cli.Err();
        const std::string expected = c.said == "FILE" ? file : c.said;
        EXPECT_NE(said.find(expected), std::string::npos) << cli.Out() << cli.Err();
        // The meter is told to stop sending whenever it is still there.
        const std::vector<std::string> commands = meter.Commands();
        if (c.meterUntouched) {
            EXPECT_TRUE(commands.empty()) << commands.front();
        } else if (c.during == nullptr && !c.fileIsFifo && c.portStaysOpen) {
            ASSERT_FALSE(commands.empty());
            EXPECT_EQ(commands.back(), "*CSU");
        }
        if (c.checkFile) ExpectWholeReadings(ReadFile(file));
        if (!c.absentFromFile.empty()) {
            EXPECT_EQ(ReadFile(file).find(c.absentFromFile), std::string::npos);
        }
        if (!c.notSaid.empty()) {
            EXPECT_EQ((cli.Out() + cli.Err()).find(c.notSaid), std::string::npos);
        }
    }
}

// A reader that goes away (`| head`) and a terminal that hangs up end what is
// printed or end the command cleanly, never the recording by a signal: the
// file keeps growing, the summary is printed, the socket is removed.
TEST(FaultSuite, APipeOrAHangUpEndsNothingButWhatIsPrinted) {
    for (const bool hangUp : {false, true}) {
        SCOPED_TRACE(hangUp ? "SIGHUP" : "a closed pipe");
        sim::MeterConfig config;
        config.readingPeriod = milliseconds(20);
        sim::VirtualMeter meter(config);
        ASSERT_TRUE(meter.Start()) << meter.ErrorText();
        test::TempFolder folder;
        const std::string file = folder.File("data.dat");
        test::Subprocess cli({CORVANE_CLI_PATH, "--settle", "0", "record", meter.DevicePath(), file, "--raw"});
        ASSERT_TRUE(cli.WaitForOutput("readings", milliseconds(10000))) << cli.Err();
        for (int i = 0; i < 500 && ReadFile(file).empty(); ++i) std::this_thread::sleep_for(milliseconds(10));
        const std::string socket = SocketPathFor(meter.DevicePath());
        EXPECT_TRUE(std::filesystem::exists(socket));
        if (hangUp) {
            cli.Signal(SIGHUP);
        } else {
            cli.CloseOutput();
            const std::size_t before = ReadFile(file).size();
            std::this_thread::sleep_for(milliseconds(2500));  // progress lines meet the closed pipe
            EXPECT_GT(ReadFile(file).size(), before);
            cli.Signal(SIGTERM);
        }
        EXPECT_EQ(cli.Wait(), 0) << cli.Err();
        if (hangUp) {
            EXPECT_NE(cli.Out().find("Average: "), std::string::npos) << cli.Out();
        }
        EXPECT_FALSE(std::filesystem::exists(socket));
        ExpectWholeReadings(ReadFile(file));
    }
}

// A reply that does not come in time (here to another client's "set",
// through the recording's socket) is a lost meter like an unplug: with
// --reconnect the recording marks the gap and goes on with the same meter;
// without, the file's last line says why it ended.
TEST(FaultSuite, AReplyTimeOutDuringARecordingIsALostMeter) {
    struct Case {
        const char* reconnect;
        int exitStatus;
        std::string inFile;
    } cases[] = {
        {"10", 0, ", back at "},
        {"0", 1, "(it stopped answering)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reconnect);
        sim::MeterConfig config;
        config.readingPeriod = milliseconds(20);
        sim::VirtualMeter meter(config);
        ASSERT_TRUE(meter.Start()) << meter.ErrorText();
        sim::MeterFaults faults;
        faults.noReply = {"*OFF"};
        meter.SetFaults(faults);
        test::TempFolder folder;
        const std::string file = folder.File("data.dat");
        test::Subprocess record({CORVANE_CLI_PATH, "--settle", "0", "record", meter.DevicePath(), file, "--raw",
                                 "--reconnect", c.reconnect, "--seconds", "6"});
        ASSERT_TRUE(meter.WaitForCommand("*CAU", milliseconds(10000)));
        std::this_thread::sleep_for(milliseconds(300));
        test::Subprocess set({CORVANE_CLI_PATH, "set", meter.DevicePath(), "offset", "1"});
        EXPECT_NE(set.Wait(), 0) << set.Err();
        EXPECT_EQ(record.Wait(), c.exitStatus) << record.Err();
        const std::string text = ReadFile(file);
        EXPECT_NE(text.find(c.inFile), std::string::npos) << text.substr(text.size() > 300 ? text.size() - 300 : 0);
        ExpectWholeReadings(text);
    }
}

}  // namespace
}  // namespace corvane
