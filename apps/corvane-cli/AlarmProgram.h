#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "base/Result.h"
#include "session/AlarmNews.h"

namespace corvane::cli {

// The --on-alarm program: found once, then run once for each alarm and once
// for its end, with no shell and no arguments (argv is the program alone), the
// alarm told in environment variables added to the inherited environment.

// The search path when PATH is not set, as the C library's exec functions take it.
inline constexpr const char* kDefaultSearchPath = "/bin:/usr/bin";

// The program to run for PROGRAM: PROGRAM itself when it holds a slash
// (relative to the working directory), else the first executable file of
// that name in searchPath's folders (PATH; an empty entry is the working
// directory), as a shell would find it. Refused when there is none, or the
// file is no regular file or may not be executed.
[[nodiscard]] Result<std::string> FindAlarmProgram(const std::string& program, const std::string& searchPath);

// The meter an alarm is of, as the program is told: its serial number as the
// meter says it (8-bit text) and its port as the user named it.
struct AlarmMeter {
    std::string serialNumber;
    std::string port;
};

// The variables that tell the program of one alarm, "NAME=value" in UTF-8:
// CORVANE_ALARM_STATE (alarm, cleared), CORVANE_ALARM_KIND (reading, rms,
// p2p, drift, meter), CORVANE_ALARM_SIDE (above, below), CORVANE_ALARM_VALUE
// and CORVANE_ALARM_LIMIT (numbers in the C locale, such as 0.01312 or
// 1.5e-05), CORVANE_ALARM_UNIT (W or J for a reading, % for a stability, %/h
// for a drift), CORVANE_ALARM_TIME (when it began, ISO 8601 in local time with
// the offset: 2026-12-16T10:31:02+01:00), CORVANE_ALARM_TEXT (what the data
// file's note says: "reading 13.12 mW above 12.90 mW"), CORVANE_METER_SERIAL
// and CORVANE_METER_PORT. A meter away has no side, value, limit or unit:
// those are empty.
std::vector<std::string> AlarmEnvironment(const AlarmNews& news, const AlarmMeter& meter);

// The inherited environment (a null-ended list, such as environ) without any
// CORVANE_ALARM_ or CORVANE_METER_ variable, which an alarm program run by
// another one would have, followed by `added`.
std::vector<std::string> MergedEnvironment(const char* const* inherited, const std::vector<std::string>& added);

// How long the end of a command gives the program's runs to end.
inline constexpr std::chrono::milliseconds kAlarmProgramPatience{1000};

// Starts the program's runs and reaps them, all on the thread that calls it
// (the command's main thread), never on the receive pump. At most
// kMostRunning runs go at once and kMostWaiting wait for their turn, in
// order; a run beyond them is not made, and said. What happened comes back as
// lines for standard error: a run that could not be started, one that failed.
class AlarmProgram {
public:
    static constexpr std::size_t kMostRunning = 4;
    static constexpr std::size_t kMostWaiting = 32;

    explicit AlarmProgram(std::string path);
    ~AlarmProgram();
    AlarmProgram(const AlarmProgram&) = delete;
    AlarmProgram& operator=(const AlarmProgram&) = delete;

    const std::string& Path() const { return path_; }
    // One run, with these variables added to the environment (AlarmEnvironment).
    std::vector<std::string> Run(std::vector<std::string> variables);
    // Reaps the runs that ended and starts those waiting.
    std::vector<std::string> Tend();
    // The end of the command: gives the runs that go or wait `patience` at
    // most to end, then leaves those still running to end on their own.
    std::vector<std::string> Finish(std::chrono::milliseconds patience);
    std::size_t Running() const { return running_.size(); }

private:
    void StartWaiting(std::vector<std::string>& said);
    void Start(const std::vector<std::string>& variables, std::vector<std::string>& said);
    void Reap(std::vector<std::string>& said);

    std::string path_;
    std::vector<pid_t> running_;
    std::deque<std::vector<std::string>> waiting_;
};

}  // namespace corvane::cli
