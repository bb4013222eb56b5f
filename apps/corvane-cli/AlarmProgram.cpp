/*
 * Finds and runs the --on-alarm program. FindAlarmProgram resolves the name once, up front.
 * AlarmEnvironment turns one alarm into NAME=value strings. AlarmProgram queues those strings,
 * starts each run with posix_spawn using the inherited environment minus any CORVANE_ALARM_ or
 * CORVANE_METER_ variables, and reaps children with waitpid without blocking. Its state is the
 * running_ pids and the waiting_ environments. Each public call reaps first and then starts as
 * many waiting runs as free slots allow. Only Finish blocks, by polling. Problems come back as
 * lines for the caller to print.
 */
#include "apps/corvane-cli/AlarmProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include "base/ClassicLocaleFormat.h"
#include "base/FloatWidening.h"
#include "base/Windows1252Text.h"
#include "files/RecordingSidecar.h"
#include "measure/AlarmText.h"

namespace corvane::cli {
namespace {

// Every refusal, whether the file is missing, is not a regular file or may not be executed,
// carries Failure::NotFound.
Error Refuse(std::string text) { return Fail(Failure::NotFound, std::move(text)); }

// Why path cannot be run, or nothing when it can.
std::optional<std::string> NotRunnable(const std::string& path) {
    // The checks run in order: the file must exist, then be a regular file, then be executable.
    // The reason named is the first that fails, such as the strerror text for a missing file. stat
    // follows symbolic links, so a link to an executable file passes.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::string(std::strerror(errno));
    if (!S_ISREG(status.st_mode)) return std::string("it is no regular file");
    if (::access(path.c_str(), X_OK) != 0) return std::string("it may not be executed");
    return std::nullopt;
}

// A reading's value as the meter wrote it (the detector has it as a float
// widened to a double), a statistic to nine digits: "0.01312", "1.4".
std::string Number(const AlarmEvent& event, double value) {
    // Only readings are narrowed back to float before widening, so their value prints as the meter
    // gave it. Statistics print as computed. "%.9g" keeps at most nine significant digits, and the
    // classic locale keeps the decimal separator a point.
    const double shown = event.kind == AlarmKind::Reading ? WidenAsWritten(static_cast<float>(value)) : value;
    std::string text;
    FormatInClassicLocale(text, "%.9g", shown);
    return text;
}

bool IsOurs(const char* variable) {
    // Both prefixes are exactly 14 characters long, so 14 compares the whole prefix and nothing
    // beyond it.
    return std::strncmp(variable, "CORVANE_ALARM_", 14) == 0 || std::strncmp(variable, "CORVANE_METER_", 14) == 0;
}

// A normal exit gives its status, such as "ended with exit status 3". A signal gives its number
// and the C library's name for it. Any other status gives plain "ended".
std::string ExitText(int status) {
    if (WIFEXITED(status)) return "ended with exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        return "was ended by signal " + std::to_string(WTERMSIG(status)) + " (" + ::strsignal(WTERMSIG(status)) + ")";
    }
    return "ended";
}

// Posix spawn's attributes and file actions, released with it.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawnattr_init(&attributes_);
        posix_spawn_file_actions_init(&actions_);
        // What the command ignores (SIGPIPE) or catches goes back to the
        // default, and nothing is blocked.
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
        // posix_spawnattr_setflags below is what makes the default and mask sets take effect.
        // Without those two flags the sets would be ignored.
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        // The terminal's input stays the user's.
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    // Releases the file actions and attributes in the reverse order of their initialisation.
    // Copying is deleted, so each pair is destroyed once.
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawnattr_t* Attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* Actions() const { return &actions_; }

private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

}  // namespace

Result<std::string> FindAlarmProgram(const std::string& program, const std::string& searchPath) {
    // A name with a slash, such as "./alarm.sh" or "/usr/local/bin/alarm", is checked as it
    // stands, relative to the working directory, and is never searched for.
    if (program.find('/') != std::string::npos) {
        if (const std::optional<std::string> why = NotRunnable(program)) {
            return Refuse("cannot run " + program + ": " + *why);
        }
        return program;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = searchPath.find(':', start);
        // The last entry has no colon after it, and substr with npos takes the rest of the string.
        // For "/usr/bin::/bin" the folders tried are "/usr/bin", "." and "/bin". A trailing colon
        // also ends on ".".
        const std::string folder = searchPath.substr(start, colon == std::string::npos ? colon : colon - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        // The first runnable candidate wins. A file that exists but cannot be run is passed over
        // silently, as a shell would pass it over.
        if (!NotRunnable(candidate)) return candidate;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return Refuse("no program " + program + " was found on PATH; name it with its folder, such as ./" + program);
}

std::vector<std::string> AlarmEnvironment(const AlarmNews& news, const AlarmMeter& meter) {
    const AlarmEvent& event = news.event;
    const bool away = event.kind == AlarmKind::MeterAway;
    // A meter going away has no side, so side stays empty. Otherwise the event's side chooses
    // "above" or "below".
    const std::string side = away ? "" : event.side == AlarmSide::Above ? "above" : "below";
    return {
        std::string("CORVANE_ALARM_STATE=") + (event.change == AlarmChange::Crossing ? "alarm" : "cleared"),
        std::string("CORVANE_ALARM_KIND=") + AlarmKindKey(event.kind),
        "CORVANE_ALARM_SIDE=" + side,
        "CORVANE_ALARM_VALUE=" + (away ? std::string() : Number(event, event.value)),
        "CORVANE_ALARM_LIMIT=" + (away ? std::string() : Number(event, event.limit)),
        "CORVANE_ALARM_UNIT=" + std::string(AlarmValueUnit(event.kind, news.unit)),
        "CORVANE_ALARM_TIME=" + LocalIsoTime(news.at),
        "CORVANE_ALARM_TEXT=" + ToUtf8FromWindows1252(AlarmWhat(event, news.unit)),
        "CORVANE_METER_SERIAL=" + ToUtf8FromWindows1252(meter.serialNumber),
        "CORVANE_METER_PORT=" + meter.port,
    };
}

std::vector<std::string> MergedEnvironment(const char* const* inherited, const std::vector<std::string>& added) {
    std::vector<std::string> merged;
    // A null inherited list is taken as empty, and the result is then only `added`. Stripping our
    // variables first means no name appears twice.
    for (const char* const* variable = inherited; variable != nullptr && *variable != nullptr; ++variable) {
        if (!IsOurs(*variable)) merged.emplace_back(*variable);
    }
    merged.insert(merged.end(), added.begin(), added.end());
    return merged;
}

AlarmProgram::AlarmProgram(std::string path) : path_(std::move(path)) {}

// Runs still going are left to end on their own: they belong to init once
// the command has ended, which reaps them.
AlarmProgram::~AlarmProgram() = default;

std::vector<std::string> AlarmProgram::Run(std::vector<std::string> variables) {
    std::vector<std::string> said;
    // Reaping first frees the slots of runs that have already ended, before the queue is judged
    // full.
    Reap(said);
    // The queue only grows while all kMostRunning slots are busy. With 4 running and 32 waiting,
    // this alarm's run is dropped and said, and nothing is queued.
    if (waiting_.size() >= kMostWaiting) {
        said.push_back("Did not run " + path_ + " for an alarm: " + std::to_string(running_.size()) +
                       " runs have not ended and " + std::to_string(waiting_.size()) + " wait.");
        return said;
    }
    waiting_.push_back(std::move(variables));
    StartWaiting(said);
    return said;
}

// Nothing here runs in the background. Waiting runs start, and ended ones are reaped, only when
// the caller calls this, Run or Finish.
std::vector<std::string> AlarmProgram::Tend() {
    std::vector<std::string> said;
    Reap(said);
    StartWaiting(said);
    return said;
}

std::vector<std::string> AlarmProgram::Finish(std::chrono::milliseconds patience) {
    // The deadline is fixed before the first Tend. With a patience of 0 ms, Finish makes one Tend
    // and then reports what is left.
    const auto end = std::chrono::steady_clock::now() + patience;
    std::vector<std::string> said = Tend();
    while ((!running_.empty() || !waiting_.empty()) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (std::string& line : Tend()) said.push_back(std::move(line));
    }
    // Runs still waiting when patience runs out are dropped, never started.
    if (!waiting_.empty()) {
        said.push_back("Did not run " + path_ + " for " + std::to_string(waiting_.size()) +
                       " alarms: the runs before them had not ended.");
        waiting_.clear();
    }
    if (!running_.empty()) {
        said.push_back(path_ + " is still running (" + std::to_string(running_.size()) +
                       (running_.size() == 1 ? " run" : " runs") + "); not waiting for it.");
    }
    return said;
}

void AlarmProgram::StartWaiting(std::vector<std::string>& said) {
    // The front entry is popped even when Start fails. A run that cannot be spawned therefore
    // takes no slot and does not hold up the ones behind it.
    while (!waiting_.empty() && running_.size() < kMostRunning) {
        Start(waiting_.front(), said);
        waiting_.pop_front();
    }
}

void AlarmProgram::Start(const std::vector<std::string>& variables, std::vector<std::string>& said) {
    // The environment is built when the run starts, from environ at that moment, not when Run
    // queued the alarm.
    const std::vector<std::string> environment = MergedEnvironment(::environ, variables);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    // posix_spawn takes char* pointers but does not change the strings. The strings live in
    // `environment`, which outlives the call.
    for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    // The program gets its path as argv[0] and no other argument. posix_spawn does no PATH search,
    // so path_ must already be FindAlarmProgram's result.
    char* argv[] = {path_.data(), nullptr};
    const SpawnSetup setup;
    pid_t child = 0;
    // The C library reports a program that cannot be executed here, as the
    // call's result.
    const int failure = ::posix_spawn(&child, path_.c_str(), setup.Actions(), setup.Attributes(), argv, envp.data());
    if (failure != 0) {
        said.push_back("Cannot run " + path_ + " for an alarm: " + std::strerror(failure) + ".");
        return;
    }
    // Only a started child takes a running slot.
    running_.push_back(child);
}

void AlarmProgram::Reap(std::vector<std::string>& said) {
    std::erase_if(running_, [&](pid_t child) {
        int status = 0;
        // WNOHANG makes this return 0 at once for a child still running, so reaping never blocks.
        // Only a failing exit status or a signal is said; a clean exit 0 stays silent.
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0) return false;
        if (ended == child && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            said.push_back(path_ + " " + ExitText(status) + ".");
        }
        return true;  // ended, or no longer ours to wait for
    });
}

}  // namespace corvane::cli
