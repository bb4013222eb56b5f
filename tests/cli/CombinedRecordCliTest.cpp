// corvane-cli record PORT PORT ... --combined FILE.csv: several meters into
// one combined file, each also into its own data file when asked.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

using std::chrono::milliseconds;
using test::ReadFile;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

sim::MeterConfig Steady(const std::string& serial, double level) {
    sim::MeterConfig config = sim::MeterConfig::Steady();
    config.imageText = serial;
    config.level = level;
    config.readingPeriod = milliseconds(20);
    return config;
}

// Two meters, their derived ratio, each meter's own raw file; Ctrl-C ends
// it all cleanly: the combined file, and each data file with its sidecar.
TEST(CombinedRecordCli, TwoMetersIntoOneFileAndTheirOwnUntilCtrlC) {
    sim::VirtualMeter a(Steady("204711", 0.01));
    sim::VirtualMeter b(Steady("204712", 0.03));
    ASSERT_TRUE(a.Start() && b.Start());
    test::TempFolder dir;
    const std::string combined = dir.File("combined.csv");
    test::Subprocess cli(Cli({"record", a.DevicePath(), b.DevicePath(), "--combined", combined, "--raw", "--derive",
                              "ratio", "--derive", "difference"}));
    for (int i = 0; i < 1000 && Lines(ReadFile(combined)).size() < 6; ++i)
        std::this_thread::sleep_for(milliseconds(10));
    cli.Signal(SIGINT);
    ASSERT_EQ(cli.Wait(), 0) << cli.Err();

    const std::vector<std::string> lines = Lines(ReadFile(combined));
    ASSERT_GE(lines.size(), 6u) << cli.Err();
    EXPECT_EQ(lines[0], "elapsed_s,local_time,204711 (W),204712 (W),204712/204711,204712-204711");
    int full = 0;
    for (std::size_t row = 1; row < lines.size(); ++row) {
        // Both steady: a row holds both (0.03 / 0.01 = 3, 0.03 - 0.01 = 0.02)
        // or lacks a meter, and then both derived readings.
        const std::string& line = lines[row];
        const std::string cells = line.substr(line.find(',', line.find(',') + 1) + 1);
        EXPECT_TRUE(cells == "0.01,0.03,3,0.02" || cells == "0.01,,," || cells == ",0.03,," || cells == ",,,") << line;
        full += cells == "0.01,0.03,3,0.02" ? 1 : 0;
    }
    EXPECT_GT(full, 0);
    for (const char* serial : {"204711", "204712"}) {
        SCOPED_TRACE(serial);
        const std::string file = dir.File(std::string(serial) + ".dat");
        EXPECT_FALSE(Lines(ReadFile(file)).empty());
        const nlohmann::json sidecar = nlohmann::json::parse(ReadFile(file + ".json"));
        ASSERT_EQ(sidecar["recordings"].size(), 1u);
        EXPECT_EQ(sidecar["recordings"][0]["meter"]["serialNumber"], serial);
        EXPECT_TRUE(sidecar["recordings"][0].contains("end"));
    }
    EXPECT_NE(cli.Out().find("204712 on " + b.DevicePath() + ": "), std::string::npos) << cli.Out();
}

// A port that does not open is named and the other meter recorded, with
// exit status 1; with no meter left the command fails as with one port.
TEST(CombinedRecordCli, APortThatDoesNotOpenIsNamedAndTheOthersRecorded) {
    sim::VirtualMeter a(Steady("204711", 0.01));
    ASSERT_TRUE(a.Start());
    test::TempFolder dir;
    const std::string combined = dir.File("combined.csv");
    test::Subprocess one(Cli({"record", "/dev/corvane-no-such-port", a.DevicePath(), "--combined", combined,
                              "--seconds", "0.6", "--derive", "ratio"}));
    EXPECT_EQ(one.Wait(), 1);
    EXPECT_NE(one.Err().find("There is no device /dev/corvane-no-such-port."), std::string::npos) << one.Err();
    EXPECT_NE(one.Err().find("Recording 1 of 2 meters."), std::string::npos) << one.Err();
    const std::vector<std::string> lines = Lines(ReadFile(combined));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "elapsed_s,local_time,204711 (W)");  // the ratio of a missing meter is left out

    const std::string none = dir.File("none.csv");
    test::Subprocess noMeter(Cli({"record", "/dev/corvane-no-such-port", "/dev/corvane-nor-this", "--combined", none}));
    EXPECT_EQ(noMeter.Wait(), 1);
    EXPECT_FALSE(std::filesystem::exists(none));
}

// Refused before any port is touched, with exit status 2.
TEST(CombinedRecordCli, UsageMistakesAreRefused) {
    const std::vector<std::string> nine = {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"};
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"a third port named among two", {"record", "p1", "p2", "--combined", "/tmp/c.csv", "--derive", "db:3/1"}},
        {"an unknown kind", {"record", "p1", "p2", "--combined", "/tmp/c.csv", "--derive", "quotient"}},
        {"--derive without --combined", {"record", "p1", "/tmp/x.dat", "--raw", "--derive", "ratio"}},
        {"MQTT for several meters", {"record", "p1", "p2", "--combined", "/tmp/c.csv", "--mqtt", "mqtt://h/p"}},
        {"two ports without --combined", {"record", "p1", "p2", "/tmp/x.dat", "--raw"}},
    };
    for (const Case& c : cases) {
        test::Subprocess cli(Cli(c.arguments));
        EXPECT_EQ(cli.Wait(), 2) << c.name << ": " << cli.Err();
    }
    std::vector<std::string> tooMany = {"record"};
    tooMany.insert(tooMany.end(), nine.begin(), nine.end());
    tooMany.insert(tooMany.end(), {"--combined", "/tmp/c.csv"});
    test::Subprocess cli(Cli(tooMany));
    EXPECT_EQ(cli.Wait(), 2) << cli.Err();
}

}  // namespace
}  // namespace corvane
