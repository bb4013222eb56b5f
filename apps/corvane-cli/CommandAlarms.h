#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/corvane-cli/AlarmOptions.h"
#include "apps/corvane-cli/AlarmProgram.h"
#include "base/Result.h"
#include "session/AlarmNews.h"
#include "session/MeterSession.h"

namespace corvane::cli {

class ProgressLine;

// The alarms of a command that keeps meters connected (watch, record, record
// --combined). Each meter's session is given the limits and heard through an
// alarm listener, which only pushes the news into a bounded inbox (a leaf
// lock, taken under the session's alarm listeners' lock) and returns; the
// command's main thread takes them (Tend): prints each on standard error,
// starts the --on-alarm program (AlarmProgram) and notes the first alarm for
// --exit-on-alarm. So neither printing nor a program that hangs ever holds up
// the receive pump or the recording. Without limits it does nothing.
class CommandAlarms {
public:
    // News that waits for the main thread; beyond it, news is dropped and said.
    static constexpr std::size_t kInboxCapacity = 256;

    explicit CommandAlarms(const AlarmSetup& setup);
    ~CommandAlarms();
    CommandAlarms(const CommandAlarms&) = delete;
    CommandAlarms& operator=(const CommandAlarms&) = delete;

    bool Armed() const { return limits_.has_value(); }
    // Gives a connected meter's session the limits and listens to its alarms.
    // name: how the printed lines call the meter when the command records
    // several ("204711"), else empty; port: as the user named it. Warns on
    // standard error when the band is in the other unit than the meter reads.
    [[nodiscard]] Status Arm(MeterSession& session, const std::string& name, const std::string& port);
    // On the main thread: prints the news told since, runs the program for
    // each, reaps its runs.
    void Tend(ProgressLine& line);
    // --exit-on-alarm was given and an alarm began.
    bool EndNow() const { return endNow_; }
    // The end of the command, its meters still connected: the last news
    // taken, the listeners removed, the program's runs given
    // kAlarmProgramPatience at most.
    void Finish(ProgressLine& line);

    struct Inbox;

private:
    struct Meter {
        std::string name;
        AlarmMeter facts;
        MeterSession* session;
        int listener;
    };

    std::vector<std::string> Told(std::size_t meter, const AlarmNews& news);

    std::optional<AlarmLimits> limits_;
    bool exitOnAlarm_ = false;
    std::unique_ptr<AlarmProgram> program_;
    std::shared_ptr<Inbox> inbox_;  // shared with the listeners, which may outlive this
    std::vector<Meter> meters_;
    bool endNow_ = false;
};

}  // namespace corvane::cli
