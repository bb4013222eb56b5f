// The command line's alarm options and its --on-alarm program: the limits
// the options make, the environment a run is told, the program found, and
// runs that cannot start, hang or come too many at once.

#include "apps/corvane-cli/AlarmProgram.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/corvane-cli/AlarmOptions.h"
#include "tests/support/FileText.h"
#include "tests/support/TempFolder.h"

namespace corvane::cli {
namespace {

using std::chrono::milliseconds;

// The process in a zone an hour east of UTC, without daylight saving, while
// it lives.
class ZoneOneHourEast {
public:
    ZoneOneHourEast() {
        // `saved_` stays empty when TZ was unset, so the destructor unsets TZ again instead of
        // setting it to an empty value.
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        // "CET-1" is a POSIX TZ rule one hour east with no daylight rule. tzset() must follow so
        // the C library's local-time conversions read the new value; kAt, 09:31:02 UTC, then shows
        // as 10:31:02+01:00.
        setenv("TZ", "CET-1", 1);
        tzset();
    }
    // Restores TZ exactly as it was found and calls tzset() again, so later tests see the original
    // zone.
    ~ZoneOneHourEast() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // Copying is refused because two copies would each restore TZ in their destructors.
    ZoneOneHourEast(const ZoneOneHourEast&) = delete;
    ZoneOneHourEast& operator=(const ZoneOneHourEast&) = delete;

private:
    std::optional<std::string> saved_;
};

// 2026-12-16 09:31:02 UTC: 20803 days since 1970-01-01 and 34262 s into the day.
const std::chrono::system_clock::time_point kAt{std::chrono::seconds(20803LL * 86400 + 34262)};

// Writes the script and gives it mode 0755 (owner read, write and run; everyone else read and
// run). The path returned is what AlarmProgram and FindAlarmProgram receive.
std::string Executable(const test::TempFolder& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.File(name);
    test::WriteFile(path, text);
    ::chmod(path.c_str(), 0755);
    return path;
}

// One hold and one hysteresis setting reach every limit that was given. For example, "2s" becomes
// 2.0 s and "1.5 %" becomes the fraction 0.015, in the band, RMS and drift limits alike.
TEST(AlarmOptions, OneHoldAndHysteresisDampEveryLimit) {
    AlarmCliOptions options;
    options.limit = "11mW:13mW";
    options.limitRms = "1%:30s";
    options.limitDrift = "2%/h";
    options.hold = "2s";
    options.hysteresis = "1.5 %";
    const AlarmSetup setup = CheckAlarmOptions(options);
    ASSERT_EQ(setup.exitStatus, 0);
    ASSERT_TRUE(setup.limits);
    const AlarmDamping damping{.holdSeconds = 2.0, .hysteresis = 0.015};
    // "13mW" is stored in watts, 0.013, the upper side of "11mW:13mW".
    EXPECT_DOUBLE_EQ(*setup.limits->band.high, 0.013);
    EXPECT_EQ(setup.limits->bandDamping, damping);
    ASSERT_TRUE(setup.limits->rms && setup.limits->drift);
    EXPECT_EQ(setup.limits->rms->windowSeconds, 30.0);
    EXPECT_EQ(setup.limits->rms->damping, damping);
    // "2%/h" names no window, so the drift limit takes kDefaultDriftWindowSeconds.
    EXPECT_EQ(setup.limits->drift->windowSeconds, kDefaultDriftWindowSeconds);
    EXPECT_EQ(setup.limits->drift->damping, damping);
    // No peak-to-peak option was given, so that limit stays absent.
    EXPECT_FALSE(setup.limits->peakToPeak);

    // Default options give no limits at all, so no alarm is ever raised.
    EXPECT_FALSE(CheckAlarmOptions({}).limits) << "no limit, no alarms";
}

TEST(AlarmProgram, TheEnvironmentTellsTheAlarm) {
    const ZoneOneHourEast zone;
    const AlarmMeter meter{
        "SN\xB5"
        "1",
        "/dev/ttyUSB0"};
    // Each case pairs one piece of news with the exact, ordered list of variables expected. The
    // expected lists show watt values rendered in mW with two decimals, joules in µJ with four,
    // drift in %/h, and peak-to-peak in %. A meter-away alarm expects empty side, value, limit and
    // unit.
    struct Case {
        AlarmNews news;
        std::vector<std::string> variables;
    } cases[] = {
        {{{AlarmKind::Reading, AlarmChange::Crossing, AlarmSide::Above, 0.01312f, 0.0129, 5.0}, kAt, "W"},
         {"CORVANE_ALARM_STATE=alarm", "CORVANE_ALARM_KIND=reading", "CORVANE_ALARM_SIDE=above",
          "CORVANE_ALARM_VALUE=0.01312", "CORVANE_ALARM_LIMIT=0.0129", "CORVANE_ALARM_UNIT=W",
          "CORVANE_ALARM_TIME=2026-12-16T10:31:02+01:00", "CORVANE_ALARM_TEXT=reading 13.12 mW above 12.90 mW",
          "CORVANE_METER_SERIAL=SN\xC2\xB5"
          "1",
          "CORVANE_METER_PORT=/dev/ttyUSB0"}},
        {{{AlarmKind::Reading, AlarmChange::Cleared, AlarmSide::Below, 2.6e-6f, 2.5e-6, 5.0}, kAt, "J"},
         {"CORVANE_ALARM_STATE=cleared", "CORVANE_ALARM_KIND=reading", "CORVANE_ALARM_SIDE=below",
          "CORVANE_ALARM_VALUE=2.6e-06", "CORVANE_ALARM_LIMIT=2.5e-06", "CORVANE_ALARM_UNIT=J",
          "CORVANE_ALARM_TIME=2026-12-16T10:31:02+01:00",
          "CORVANE_ALARM_TEXT=reading 2.6000 \xC2\xB5J back above 2.5000 \xC2\xB5J",
          "CORVANE_METER_SERIAL=SN\xC2\xB5"
          "1",
          "CORVANE_METER_PORT=/dev/ttyUSB0"}},
        {{{AlarmKind::Drift, AlarmChange::Crossing, AlarmSide::Below, -2.3, -2.0, 5.0}, kAt, "W"},
         {"CORVANE_ALARM_STATE=alarm", "CORVANE_ALARM_KIND=drift", "CORVANE_ALARM_SIDE=below",
          "CORVANE_ALARM_VALUE=-2.3", "CORVANE_ALARM_LIMIT=-2", "CORVANE_ALARM_UNIT=%/h",
          "CORVANE_ALARM_TIME=2026-12-16T10:31:02+01:00", "CORVANE_ALARM_TEXT=drift -2.300 %/h below -2.000 %/h",
          "CORVANE_METER_SERIAL=SN\xC2\xB5"
          "1",
          "CORVANE_METER_PORT=/dev/ttyUSB0"}},
        {{{AlarmKind::PeakToPeak, AlarmChange::Cleared, AlarmSide::Above, 4.2, 5.0, 5.0}, kAt, "W"},
         {"CORVANE_ALARM_STATE=cleared", "CORVANE_ALARM_KIND=p2p", "CORVANE_ALARM_SIDE=above",
          "CORVANE_ALARM_VALUE=4.2", "CORVANE_ALARM_LIMIT=5", "CORVANE_ALARM_UNIT=%",
          "CORVANE_ALARM_TIME=2026-12-16T10:31:02+01:00", "CORVANE_ALARM_TEXT=PTP stability 4.200 % back below 5.000 %",
          "CORVANE_METER_SERIAL=SN\xC2\xB5"
          "1",
          "CORVANE_METER_PORT=/dev/ttyUSB0"}},
        {{{AlarmKind::MeterAway, AlarmChange::Crossing, AlarmSide::Above, 0.0, 0.0, 5.0}, kAt, "W"},
         {"CORVANE_ALARM_STATE=alarm", "CORVANE_ALARM_KIND=meter", "CORVANE_ALARM_SIDE=", "CORVANE_ALARM_VALUE=",
          "CORVANE_ALARM_LIMIT=", "CORVANE_ALARM_UNIT=", "CORVANE_ALARM_TIME=2026-12-16T10:31:02+01:00",
          "CORVANE_ALARM_TEXT=meter away",
          "CORVANE_METER_SERIAL=SN\xC2\xB5"
          "1",
          "CORVANE_METER_PORT=/dev/ttyUSB0"}},
    };
    // The comparison is of whole vectors, so variable order and count matter as much as the
    // values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variables[6]);
        EXPECT_EQ(AlarmEnvironment(c.news, meter), c.variables);
    }
}

// What an alarm program run by another one inherited is not passed on
// beside the new alarm's variables.
TEST(AlarmProgram, TheInheritedAlarmIsReplaced) {
    // The inherited list ends in nullptr, as environ does.
    const char* inherited[] = {"PATH=/usr/bin",           "CORVANE_ALARM_KIND=rms",
                               "CORVANE_ALARM_OLD=1",     "CORVANE_METER_PORT=/dev/ttyUSB9",
                               "CORVANE_MQTT_PASSWORD=x", nullptr};
    // The old alarm's CORVANE_ALARM_* and CORVANE_METER_* entries are dropped, and the other
    // entries keep their order. The new variables come last.
    EXPECT_EQ(MergedEnvironment(inherited, {"CORVANE_ALARM_KIND=reading"}),
              (std::vector<std::string>{"PATH=/usr/bin", "CORVANE_MQTT_PASSWORD=x", "CORVANE_ALARM_KIND=reading"}));
}

TEST(AlarmProgram, TheProgramIsFoundAsAShellWouldFindIt) {
    test::TempFolder dir;
    const std::string runnable = Executable(dir, "notify", "#!/bin/sh\n");
    test::WriteFile(dir.File("plain"), "not to be run\n");
    std::filesystem::create_directory(dir.File("folder"));
    // The first search entry does not exist, so finding "notify" proves the search moves on to the
    // next entry.
    const std::string path = "/nonexistent:" + dir.Path();
    struct Case {
        std::string program;
        std::string searchPath;
        // Cases expect a bare name to be searched along the path, and a path to a file to be taken
        // as given. In both cases a file without run permission, or a folder, is refused.
        std::string found;  // empty: refused
    } cases[] = {
        {"notify", path, runnable}, {"notify", "/nonexistent", ""},       {"plain", path, ""},
        {"folder", path, ""},       {runnable, "/nonexistent", runnable}, {dir.File("plain"), path, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " on " + c.searchPath);
        const Result<std::string> found = FindAlarmProgram(c.program, c.searchPath);
        EXPECT_EQ(found.ok() ? found.value() : std::string(), c.found);
    }
    // An empty entry of PATH is the working directory.
    const std::filesystem::path before = std::filesystem::current_path();
    // The working directory is restored before the ASSERT, so a failure cannot leave the rest of
    // the test binary in the temporary folder.
    std::filesystem::current_path(dir.Path());
    const Result<std::string> here = FindAlarmProgram("notify", "/nonexistent:");
    std::filesystem::current_path(before);
    ASSERT_TRUE(here.ok());
    // The empty entry is expected to yield a "./" path rather than an absolute one.
    EXPECT_EQ(here.value(), "./notify");
}

// Every run is started and reaped: none is left a zombie, and a run that
// goes on past the end is left running without holding the end up.
TEST(AlarmProgram, RunsAreStartedInTurnAndReaped) {
    test::TempFolder dir;
    const std::string go = dir.File("go");
    // Each run polls every 20 ms until the file `go` exists, so all runs stay alive until the test
    // creates it.
    const std::string waits = Executable(dir, "waits", "#!/bin/sh\nwhile [ ! -e '" + go + "' ]; do sleep 0.02; done\n");
    AlarmProgram program(waits);
    // Filling every running and waiting slot is accepted silently. The refusal text below ties
    // these two limits to 4 and 32.
    for (std::size_t i = 0; i < AlarmProgram::kMostRunning + AlarmProgram::kMostWaiting; ++i) {
        EXPECT_TRUE(program.Run({"CORVANE_ALARM_STATE=alarm"}).empty());
    }
    EXPECT_EQ(program.Running(), AlarmProgram::kMostRunning);
    // One run past both limits is refused with one line naming both counts.
    const std::vector<std::string> refused = program.Run({});
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0], "Did not run " + waits + " for an alarm: 4 runs have not ended and 32 wait.");

    // A 50 ms finish gives up on the 32 waiting runs and on the 4 still running, and reports each
    // group once.
    const std::vector<std::string> left = program.Finish(milliseconds(50));
    EXPECT_EQ(left,
              (std::vector<std::string>{"Did not run " + waits + " for 32 alarms: the runs before them had not ended.",
                                        waits + " is still running (4 runs); not waiting for it."}));
    // Creating `go` lets the 4 runs end, so the long finish can reap them and say nothing.
    test::WriteFile(go, "");
    EXPECT_TRUE(program.Finish(milliseconds(10000)).empty());
    EXPECT_EQ(program.Running(), 0u);
    // errno is cleared so that the ECHILD check below can come only from this waitpid. waitpid
    // fails with ECHILD only when the process has no child left at all.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child not reaped";
    EXPECT_EQ(errno, ECHILD);
}

// A program that cannot be started or that fails is said once a run.
TEST(AlarmProgram, ARunThatFailsIsSaid) {
    test::TempFolder dir;
    // The script has no interpreter line and is not a binary, so exec fails with ENOEXEC, which is
    // worded "Exec format error".
    const std::string noFormat = Executable(dir, "garbage", "no interpreter line\n");
    const std::string fails = Executable(dir, "fails", "#!/bin/sh\nexit 4\n");
    struct Case {
        std::string path;
        std::string said;
    } cases[] = {
        {noFormat, "Cannot run " + noFormat + " for an alarm: Exec format error."},
        {fails, fails + " ended with exit status 4."},
    };
    for (const Case& c : cases) {
        AlarmProgram program(c.path);
        std::vector<std::string> said;
        // Two runs must give exactly two lines. Lines from both Run and Finish are gathered
        // because a failure may be reported by either one.
        for (int run = 0; run < 2; ++run) {
            for (std::string& line : program.Run({})) said.push_back(line);
        }
        for (std::string& line : program.Finish(milliseconds(10000))) said.push_back(line);
        EXPECT_EQ(said, (std::vector<std::string>{c.said, c.said}));
    }
}

}  // namespace
}  // namespace corvane::cli
