#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "files/DataFileLineWriter.h"
#include "files/RecordingSidecar.h"
#include "tests/support/FileText.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

std::vector<std::string> Cli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), CORVANE_CLI_PATH);
    return arguments;
}

using test::ReadFile;
using test::WriteFile;

// Ten minutes of a reading a second around 12.3 mW, as the engine writes them.
std::string Recording() {
    DataFileLineWriter formatter;
    std::string text;
    for (int i = 1; i <= 600; ++i) text += formatter.StampedRawLine(i, 0.0123f + 1e-5f * static_cast<float>(i % 5));
    return text;
}

TEST(ReportCli, WritesTheReportBesideTheDataFileAndSaysWhere) {
    test::TempFolder dir;
    WriteFile(dir.File("run.dat"), Recording());
    test::Subprocess cli(Cli({"report", dir.File("run.dat")}));
    ASSERT_EQ(cli.Wait(), 0) << cli.Err();
    EXPECT_NE(cli.Out().find("Report written to " + dir.File("run.html")), std::string::npos) << cli.Out();
    EXPECT_NE(cli.Out().find("600 readings over 9.983 min"), std::string::npos) << cli.Out();
    EXPECT_NE(ReadFile(dir.File("run.html")).find("<svg"), std::string::npos);

    test::Subprocess elsewhere(Cli({"report", dir.File("run.dat"), "-o", dir.File("other.html")}));
    ASSERT_EQ(elsewhere.Wait(), 0) << elsewhere.Err();
    EXPECT_TRUE(std::filesystem::exists(dir.File("other.html")));
}

TEST(ReportCli, JsonGoesToStandardOutputAndNoFileIsWritten) {
    test::TempFolder dir;
    WriteFile(dir.File("pulses.dat"), "2.5e-6\r\n2.4e-6\r\nnonsense\r\n2.6e-6\r\n2.5e-6\r\n");
    test::Subprocess cli(Cli({"report", dir.File("pulses.dat"), "--json", "--unit", "J"}));
    ASSERT_EQ(cli.Wait(), 0) << cli.Err();
    const nlohmann::json json = nlohmann::json::parse(cli.Out());
    EXPECT_EQ(json["unit"], "J");
    EXPECT_EQ(json["overall"]["count"], 4);
    EXPECT_DOUBLE_EQ(json["overall"]["mean"].get<double>(), 2.5e-6);
    EXPECT_EQ(json["timeAxis"]["unit"], "pulse");
    EXPECT_NE(cli.Err().find("the first is line 3: \"nonsense\""), std::string::npos) << cli.Err();
    EXPECT_FALSE(std::filesystem::exists(dir.File("pulses.html")));

    test::Subprocess timed(Cli({"report", dir.File("pulses.dat"), "--json", "--interval", "0.5"}));
    ASSERT_EQ(timed.Wait(), 0) << timed.Err();
    EXPECT_EQ(nlohmann::json::parse(timed.Out())["timeAxis"]["kind"], "interval");
}

// A recording still being written ends in half a line: it is no reading.
// The file's name reaches the terminal without its control characters.
TEST(ReportCli, LeavesOutAnUnfinishedLineAndShowsNoControlCharacters) {
    test::TempFolder dir;
    const std::string data = dir.File("run\x1b]0;owned\x07.dat");
    WriteFile(data, Recording() + "601.000\t0.0");
    test::Subprocess cli(Cli({"report", data}));
    ASSERT_EQ(cli.Wait(), 0) << cli.Err();
    EXPECT_NE(cli.Out().find("600 readings"), std::string::npos) << cli.Out();
    EXPECT_NE(cli.Out().find("Report written to " + dir.File("run?]0;owned?.html")), std::string::npos) << cli.Out();
    EXPECT_EQ(cli.Out().find('\x1b'), std::string::npos);
    EXPECT_EQ(cli.Out().find('\x07'), std::string::npos);
    EXPECT_NE(cli.Err().find("ends in a line without its line end, \"601.000?0.0\""), std::string::npos) << cli.Err();
}

// In a shared folder another user may plant a link at the report's name:
// the report takes the link's place and the link's target is left alone.
TEST(ReportCli, APlantedLinkIsReplacedNotFollowed) {
    test::TempFolder dir;
    WriteFile(dir.File("run.dat"), Recording());
    WriteFile(dir.File("victim.txt"), "keep");
    std::filesystem::create_symlink(dir.File("victim.txt"), dir.File("run.html"));
    test::Subprocess cli(Cli({"report", dir.File("run.dat")}));
    ASSERT_EQ(cli.Wait(), 0) << cli.Err();
    EXPECT_EQ(ReadFile(dir.File("victim.txt")), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.File("run.html")));
    EXPECT_NE(ReadFile(dir.File("run.html")).find("<svg"), std::string::npos);
    // Nothing is left beside it but the data, the report and the victim.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);
}

TEST(ReportCli, RefusesWhatHoldsNoReadingsAndIntervalsThatAreNone) {
    test::TempFolder dir;
    WriteFile(dir.File("good.dat"), Recording());
    WriteFile(dir.File("empty.dat"), "");
    WriteFile(dir.File("junk.dat"), "Maximum: Out\r\nOut\r\n");
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string error;
    } cases[] = {
        {{"report", dir.File("none.dat")}, 1, "none.dat was not found."},
        {{"report", dir.File("empty.dat")}, 1, "empty.dat is empty."},
        {{"report", dir.File("junk.dat")}, 1, "junk.dat holds no readings"},
        {{"report", dir.Path()}, 1, "is not a regular file"},
        {{"report", dir.File("good.dat"), "-o", dir.Path() + "/no/such/folder.html"}, 1, "could not be opened"},
        {{"report", dir.File("good.dat"), "--interval", "0"}, 105, "--interval"},
        {{"report", dir.File("good.dat"), "--interval", "-1"}, 105, "--interval"},
        {{"report", dir.File("good.dat"), "--interval", "inf"}, 105, "--interval"},
        {{"report", dir.File("good.dat"), "--interval", "nan"}, 105, "--interval"},
        {{"report", dir.File("good.dat"), "--unit", "A"}, 105, "--unit"},
        {{"report", dir.File("good.dat"), "--json", "-o", "x.html"}, 108, "excludes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        test::Subprocess cli(Cli(c.arguments));
        EXPECT_EQ(cli.Wait(), c.exitStatus);
        EXPECT_NE(cli.Err().find(c.error), std::string::npos) << cli.Err();
        EXPECT_TRUE(cli.Out().empty()) << cli.Out();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("good.html")));
}

// The recording's description beside the data file gives the unit and the
// interval when it describes the readings reported and the user gave neither;
// otherwise the report is what it would be without it.
TEST(ReportCli, TakesTheUnitAndIntervalFromTheRecordingsDescription) {
    DataFileLineWriter formatter;
    std::string data;
    for (int i = 0; i < 100; ++i) data += formatter.RawLine(0.0123f + 1e-5f * static_cast<float>(i % 5));
    RecordingDescription described;
    described.start = "2026-12-16T10:31:02+01:00";
    described.unit = "W";
    described.readingInterval = 2.0;
    described.end = RecordingEnd{"2026-12-16T10:34:22+01:00", 100, 0, data.size()};
    RecordingDescription pulses = described;
    pulses.unit = "J";
    pulses.mode = "energy";
    pulses.readingInterval.reset();
    RecordingDescription later = described;
    later.dataFileStart = 17;  // begins after the first reading
    RecordingDescription stamped = described;
    stamped.timeStamps = true;

    const nlohmann::json none;  // null: nothing taken
    const nlohmann::json both = {{"unit", true}, {"interval", true}};
    const nlohmann::json unitOnly = {{"unit", true}, {"interval", false}};
    const struct {
        const char* name;
        std::string sidecar;
        std::vector<std::string> options;
        std::string unit;
        std::string axis;
        double tau0;
        nlohmann::json taken;
    } cases[] = {
        {"power", RecordingSidecarJson({{described}}), {}, "W", "interval", 2.0, both},
        {"energy", RecordingSidecarJson({{pulses}}), {}, "J", "readingNumber", 1.0, unitOnly},
        {"given", RecordingSidecarJson({{pulses}}), {"--unit", "W", "--interval", "0.5"}, "W", "interval", 0.5, none},
        {"other bytes", RecordingSidecarJson({{later}}), {}, "W", "readingNumber", 1.0, none},
        {"time stamps", RecordingSidecarJson({{stamped}}), {}, "W", "readingNumber", 1.0, none},
        {"garbage", "{\"format\": 1, ", {}, "W", "readingNumber", 1.0, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        WriteFile(dir.File("run.dat"), data);
        WriteFile(dir.File("run.dat.json"), c.sidecar);
        std::vector<std::string> arguments = {"report", dir.File("run.dat"), "--json"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        test::Subprocess cli(Cli(arguments));
        ASSERT_EQ(cli.Wait(), 0) << cli.Err();
        const nlohmann::json json = nlohmann::json::parse(cli.Out());
        EXPECT_EQ(json["unit"], c.unit);
        EXPECT_EQ(json["timeAxis"]["kind"], c.axis);
        EXPECT_EQ(json["timeAxis"]["tau0"], c.tau0);
        if (c.taken.is_null()) {
            EXPECT_TRUE(json["sidecar"].is_null()) << json["sidecar"];
            EXPECT_EQ(cli.Err().find("description"), std::string::npos) << cli.Err();
        } else {
            EXPECT_EQ(json["sidecar"]["file"], dir.File("run.dat.json"));
            EXPECT_EQ(json["sidecar"]["unit"], c.taken["unit"]);
            EXPECT_EQ(json["sidecar"]["interval"], c.taken["interval"]);
            EXPECT_NE(cli.Err().find("from the recording's description in " + dir.File("run.dat.json")),
                      std::string::npos)
                << cli.Err();
        }
    }
}

}  // namespace
}  // namespace corvane
