// corvane-cli record describes each recording in FILE.json beside its data
// file, however the recording ends.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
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

TEST(RecordingSidecarCli, RecordDescribesTheRecordingHoweverItEnds) {
    test::Subprocess version({CORVANE_CLI_PATH, "--version"});
    ASSERT_EQ(version.Wait(), 0);
    const std::string program = version.Out().substr(0, version.Out().find('\n'));  // "corvane-cli 0.1.0"
    enum class Stop { CtrlC, Seconds, LastPeriod };
    const struct {
        const char* name;
        Stop stop;
        std::vector<std::string> options;
    } cases[] = {
        {"Ctrl-C", Stop::CtrlC, {"--raw"}},
        {"--seconds", Stop::Seconds, {"--raw", "--timestamps", "--seconds", "0.5"}},
        {"its last period", Stop::LastPeriod, {"--both", "--period", "1", "--unit", "s", "--periods", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::MeterConfig config = sim::MeterConfig::Steady();
        config.readingPeriod = milliseconds(20);
        sim::VirtualMeter meter(config);
        ASSERT_TRUE(meter.Start()) << meter.ErrorText();
        test::Subprocess status(Cli({"status", meter.DevicePath(), "--json"}));
        ASSERT_EQ(status.Wait(), 0) << status.Err();
        const nlohmann::json reported = nlohmann::json::parse(status.Out());

        test::TempFolder dir;
        const std::string file = dir.File("run.dat");
        std::ofstream(file, std::ios::binary) << "earlier\r\n";
        std::vector<std::string> arguments = {"record", meter.DevicePath(), file};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        test::Subprocess cli(Cli(arguments));
        if (c.stop == Stop::CtrlC) {
            for (int i = 0; i < 500 && ReadFile(file).size() < 200; ++i) std::this_thread::sleep_for(milliseconds(10));
            cli.Signal(SIGINT);
        }
        EXPECT_EQ(cli.Wait(), 0) << cli.Err();
        const std::string data = ReadFile(file);
        ASSERT_GT(data.size(), 9u);

        const nlohmann::json sidecar = nlohmann::json::parse(ReadFile(file + ".json"));
        EXPECT_EQ(sidecar["format"], 1);
        ASSERT_EQ(sidecar["recordings"].size(), 1u);
        const nlohmann::json& r = sidecar["recordings"][0];
        EXPECT_EQ(r["meter"]["serialNumber"], reported["serialNumber"]);
        EXPECT_EQ(r["meter"]["head"], reported["detectorName"]);
        EXPECT_EQ(r["meter"]["firmware"], reported["firmwareVersion"]);
        EXPECT_EQ(r["wavelength"], reported["wavelength"]);
        EXPECT_EQ(r["unit"], "W");
        EXPECT_EQ(r["mode"], "power");
        EXPECT_EQ(r["program"]["name"].get<std::string>() + " " + r["program"]["version"].get<std::string>(), program);
        EXPECT_EQ(r["sampling"]["readingInterval"], 0.1);
        EXPECT_EQ(r["timeStamps"], c.stop == Stop::Seconds);
        const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
        EXPECT_TRUE(std::regex_match(r["start"].get<std::string>(), iso)) << r["start"];
        ASSERT_TRUE(r.contains("end")) << r.dump();
        EXPECT_TRUE(std::regex_match(r["end"].get<std::string>(), iso)) << r["end"];
        EXPECT_LE(r["start"].get<std::string>(), r["end"].get<std::string>());
        // The lines after the earlier one are the recording's, and all there are.
        EXPECT_EQ(r["dataFileStart"], 9);
        EXPECT_EQ(r["dataFileEnd"], data.size());
        EXPECT_EQ(r["linesWritten"], std::count(data.begin(), data.end(), '\n') - 1);
        EXPECT_EQ(r["linesDropped"], 0);
    }
}

}  // namespace
}  // namespace corvane
