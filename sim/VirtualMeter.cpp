/*
 * Runs the virtual meter on a thread that serves one pseudo-terminal. The thread polls the master
 * and an eventfd; received bytes are framed by CommandParser, queued with a due time, and answered
 * by ExecuteLocked as the current faults allow, while LaserSignal readings are added at the
 * reading period. Everything bound for the client collects in one outbox that is written without
 * blocking. Public methods share that state under `mutex` and call Wake so the poll looks again,
 * and Start and the stopping paths take `lifecycle` so the thread is started and joined one at a
 * time.
 */
#include "sim/VirtualMeter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "sim/CommandParser.h"
#include "sim/LaserSignal.h"
#include "sim/MeterReplies.h"
#include "sim/PseudoTerminal.h"

namespace corvane::sim {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Output the client has not read yet is held up to this size; readings that
// would go beyond it are lost, as on a line nobody listens to.
constexpr std::size_t kOutboxLimit = 64 * 1024;
// The serving loop looks around at least this often.
constexpr milliseconds kLongestWait{100};

// The settings commands acknowledge with ACK; a refusal answers with one of these codes alone.
const std::string kAck = "ACK";
const std::string kUnknownCommand = "E01";
const std::string kModeUnavailable = "E03";
const std::string kWavelengthUnavailable = "E04";
const std::string kAttenuatorUnavailable = "E06";

}  // namespace

struct VirtualMeter::Impl {
    // An energy head starts in energy mode. eventfd may fail and leave wakeFd negative, which
    // Start then reports instead of serving.
    explicit Impl(MeterConfig initial)
        : config(std::move(initial)),
          energyMode(config.head == HeadKind::Energy),
          signal(config),
          parser(config.commandTimeout),
          wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    ~Impl() {
        if (wakeFd >= 0) ::close(wakeFd);
    }

    // A command waiting for its turn to be carried out and answered.
    struct QueuedCommand {
        // Arrival time plus DelayLocked. Answers run in queue order, so a later command with a
        // shorter delay still waits behind an earlier one.
        Clock::time_point due;
        std::string text;
    };

    // ---- guarded by `mutex` ------------------------------------------------
    mutable std::mutex mutex;
    // Notified by ReceiveLocked when at least one command was framed; WaitForCommand waits on it.
    mutable std::condition_variable commandArrived;
    MeterConfig config;
    MeterFaults faults;
    bool energyMode;
    bool streaming = false;
    Clock::time_point nextReading{};
    // Counts only the readings the streaming schedule put into the outbox; bursts and fault
    // readings are not counted.
    long readingsSent = 0;
    LaserSignal signal;
    CommandParser parser;
    // Holds every byte received, including those no command took, until ClearReceived; `commands`
    // holds each framed command in arrival order.
    std::string received;
    std::vector<std::string> commands;
    std::deque<QueuedCommand> queue;
    std::deque<QueuedCommand> lateReplies;  // reply text due later (the reply-after-reading fault)
    // Text bound for the client that the master has not yet accepted; FlushLocked takes from its
    // front.
    std::string outbox;
    std::string devicePath;
    std::string errorText;

    // ---- lifecycle: guarded by `lifecycle`; the serving thread alone uses
    // the terminal while it runs ---------------------------------------------
    std::mutex lifecycle;
    PseudoTerminal terminal;
    std::thread server;
    std::atomic<bool> stopRequested{false};
    const int wakeFd;

    // Adding 1 to the eventfd counter makes it readable, which ends the serving thread's poll
    // early.
    void Wake() const {
        const std::uint64_t one = 1;
        ssize_t written;
        do {
            written = ::write(wakeFd, &one, sizeof one);
        } while (written < 0 && errno == EINTR);
    }

    // Reading an eventfd returns its counter and sets it to zero, so the next poll blocks again;
    // the count itself is not needed.
    void DrainWake() const {
        std::uint64_t count = 0;
        ssize_t got;
        do {
            got = ::read(wakeFd, &count, sizeof count);
        } while (got < 0 && errno == EINTR);
    }

    // A photodiode head reports 2 whatever energyMode says. energyMode only changes on an energy
    // head, so 1 means energy and 0 means power.
    int ModeLocked() const {
        if (config.head == HeadKind::Photodiode) return 2;
        return energyMode ? 1 : 0;
    }

    std::chrono::microseconds PeriodLocked() const {
        const std::chrono::microseconds period =
            energyMode ? std::chrono::microseconds(config.pulsePeriod) : config.readingPeriod;
        // The floor keeps a zero or tiny period from scheduling readings back to back without end:
        // a readingPeriod of 0 gives one reading every 100 microseconds.
        return std::max(period, std::chrono::microseconds{100});
    }

    void StartStreamingLocked(Clock::time_point now) {
        // Only a meter not yet streaming gets a fresh first reading one period away; a repeated
        // "*CAU" keeps the cadence it has.
        if (!streaming) nextReading = now + PeriodLocked();
        streaming = true;
    }

    // Each reading advances the signal by one period; in energy mode it is a pulse and so also
    // carries the pulse scatter.
    std::string ReadingLineLocked() { return FormatNumber(signal.Next(PeriodLocked(), energyMode)) + "\r\n"; }

    // ---- the meter's answers -------------------------------------------------

    // Carries out one command and gives the lines of its reply (none for
    // "*CSU").
    std::vector<std::string> ExecuteLocked(const std::string& command, Clock::time_point now) {
        const std::string name = command.substr(0, kCommandNameLength);
        // Everything after the name is the argument, and std::min keeps the position valid for a
        // text shorter than a name. atof reads a leading number and gives 0 when there is none, so
        // "*OFF-00000.5" yields -0.5.
        const std::string argument = command.substr(std::min(command.size(), kCommandNameLength));
        const double value = std::atof(argument.c_str());

        if (name == "*VER") return {VersionLine(config.firmwareVersion)};
        if (name == "*F01" || name == "*F02") {
            // Energy heads are never sent "*CAU": they stream once identified.
            if (energyMode) StartStreamingLocked(now);
            return {HeadInformationLine(config, ModeLocked(), name == "*F02")};
        }
        if (name == "*SNN") return {config.serialNumber};
        if (name == "*NAM") return {config.name};
        if (name == "*CMD") {
            std::vector<std::string> lines = MemoryDumpLines(config.imageTypeCode, config.imageText);
            lines.push_back(kAck);
            return lines;
        }
        if (name == "*CAU") {
            StartStreamingLocked(now);
            return {kAck};
        }
        if (name == "*CSU") {
            streaming = false;
            return {};
        }
        if (name == "*PWC") {
            // The argument "01064" gives 1064. With the default bounds of 190 and 11000, a request
            // for 12000 is refused and the wavelength stays as it was.
            const int wavelength = std::atoi(argument.c_str());
            if (wavelength < config.minWavelength || wavelength > config.maxWavelength) {
                return {kWavelengthUnavailable};
            }
            config.wavelength = wavelength;
            return {kAck};
        }
        if (name == "*TLC") {
            config.triggerLevel = static_cast<float>(value);
            return {kAck};
        }
        if (name == "*AOB") {
            config.maxAnalogOutput = static_cast<float>(value);
            return {kAck};
        }
        if (name == "*AOD") {
            // The cast drops the fraction, so 2.9 gives 2 seconds.
            config.analogOutDelay = static_cast<int>(value);
            return {kAck};
        }
        if (name == "*OFF") {
            config.userOffset = static_cast<float>(value);
            return {kAck};
        }
        if (name == "*MUL") {
            config.userMultiplier = static_cast<float>(value);
            return {kAck};
        }
        // The wait of "*SOU" is applied in DelayLocked, not here; both commands simply
        // acknowledge.
        if (name == "*SOU" || name == "*KPA") return {kAck};
        if (name == "*CMW" || name == "*CMX") {
            // Only an energy head measures energy; every head measures power
            // (a photodiode head stays in its own mode 2).
            const bool toEnergy = name == "*CMW";
            if (toEnergy && config.head != HeadKind::Energy) return {kModeUnavailable};
            // "*CMX" on a power or photodiode head is acknowledged and changes nothing. While
            // streaming, a change of mode moves the next reading a full new period away, since the
            // period differs between modes.
            if (config.head == HeadKind::Energy && energyMode != toEnergy) {
                energyMode = toEnergy;
                if (streaming) nextReading = now + PeriodLocked();
            }
            return {kAck};
        }
        if (name == "*ANT" || name == "*ANF") {
            config.anticipation = name == "*ANT";
            return {kAck};
        }
        if (name == "*ATT" || name == "*ATF") {
            // Acknowledged only for a photodiode head whose headVersion is 3003; the default head,
            // 3001, is refused with E06.
            if (config.head != HeadKind::Photodiode || config.headVersion != 3003) return {kAttenuatorUnavailable};
            config.attenuator = name == "*ATT" ? 1 : 0;
            return {kAck};
        }
        // Names the parser completed at four characters because it does not know them end up here.
        return {kUnknownCommand};
    }

    // Answers one command as the current faults have it.
    void AnswerLocked(const std::string& command, Clock::time_point now) {
        const std::string name = command.substr(0, kCommandNameLength);
        // A command left unanswered or refused is not carried out either.
        if (std::find(faults.noReply.begin(), faults.noReply.end(), name) != faults.noReply.end()) return;
        std::vector<std::string> lines;
        // An error reply from the faults replaces the answer and skips the command; otherwise the
        // command runs.
        if (const auto error = faults.errorReply.find(name); error != faults.errorReply.end()) {
            lines.push_back(error->second);
        } else {
            lines = ExecuteLocked(command, now);
        }
        // "*CSU" returns here, so no fault readings or garbage go out for it.
        if (lines.empty()) return;

        // These extra readings ignore kOutboxLimit and are not counted in readingsSent.
        for (int i = 0; i < faults.readingsBeforeReply; ++i) outbox += ReadingLineLocked();
        if (faults.garbageBeforeReply) outbox += "#?garbage\r\n";
        std::string reply;
        for (std::string& line : lines) {
            // The NUL goes in front of every line of the reply, so a "*CMD" dump gets one per
            // record.
            if (faults.nulBytesInReplies) line.insert(0, 1, '\0');
            reply += line;
            reply += "\r\n";
        }
        // One reading goes out at once, and the reply follows from RunDueLocked when its time
        // comes.
        if (faults.replyAfterReading.count() > 0) {
            outbox += ReadingLineLocked();
            lateReplies.push_back({now + faults.replyAfterReading, std::move(reply)});
        } else {
            outbox += reply;
        }
    }

    milliseconds DelayLocked(const std::string& command) const {
        const std::string name = command.substr(0, kCommandNameLength);
        milliseconds delay{0};
        // Both waits add up: a zeroDuration of 2000 ms plus a replyDelay of 500 ms for "*SOU"
        // holds its answer 2500 ms.
        if (name == "*SOU") delay += config.zeroDuration;
        if (const auto late = faults.replyDelay.find(name); late != faults.replyDelay.end()) delay += late->second;
        return delay;
    }

    // Answers the commands whose time has come, in the order they came, and
    // sends the reading that is due.
    void RunDueLocked(Clock::time_point now) {
        // Late replies that fell due go out ahead of the answers handled in this same pass.
        while (!lateReplies.empty() && lateReplies.front().due <= now) {
            outbox += lateReplies.front().text;
            lateReplies.pop_front();
        }
        while (!queue.empty() && queue.front().due <= now) {
            const std::string command = std::move(queue.front().text);
            queue.pop_front();
            AnswerLocked(command, now);
        }
        if (streaming && now >= nextReading) {
            // A full outbox drops the reading without counting it, but the schedule still moves
            // on.
            if (outbox.size() < kOutboxLimit) {
                outbox += ReadingLineLocked();
                ++readingsSent;
            }
            nextReading += PeriodLocked();
            // Adding the period keeps a steady cadence, but after a stall it restarts from now
            // instead of catching up. With a period of 100 ms, next reading at 1000 ms and now at
            // 1350 ms, adding gives 1100, which is still past, so the next reading moves to 1450.
            if (nextReading <= now) nextReading = now + PeriodLocked();
        }
    }

    void ReceiveLocked(const char* bytes, std::size_t count, Clock::time_point now) {
        received.append(bytes, count);
        bool any = false;
        for (std::size_t i = 0; i < count; ++i) {
            if (std::optional<std::string> command = parser.Feed(bytes[i], now)) {
                // The due time uses the arrival time of the whole read, so all commands from one
                // read share it.
                queue.push_back({now + DelayLocked(*command), *command});
                commands.push_back(std::move(*command));
                any = true;
            }
        }
        // Carry out what is due at once, so a command is in effect by the
        // time WaitForCommand sees it (unless its answer is late).
        RunDueLocked(now);
        if (any) commandArrived.notify_all();
    }

    // The poll wait in whole milliseconds: the earliest of 100 ms, the next queued answer, the
    // next late reply and, while streaming, the next reading.
    int WaitMillisecondsLocked(Clock::time_point now) const {
        Clock::time_point until = now + kLongestWait;
        if (!queue.empty()) until = std::min(until, queue.front().due);
        if (!lateReplies.empty()) until = std::min(until, lateReplies.front().due);
        if (streaming) until = std::min(until, nextReading);
        if (until <= now) return 0;
        // Rounding up keeps poll from waking just before the due time and spinning, so 2.3 ms
        // waits 3 ms.
        return static_cast<int>(std::chrono::ceil<milliseconds>(until - now).count());
    }

    // Writes what the master takes without blocking; the rest waits.
    void FlushLocked(int master) {
        while (!outbox.empty()) {
            // A short write erases only what went out. EAGAIN or any other failure keeps the rest
            // for a later pass, on which poll watches for the master becoming writable.
            const ssize_t written = ::write(master, outbox.data(), outbox.size());
            if (written > 0) {
                outbox.erase(0, static_cast<std::size_t>(written));
            } else if (written < 0 && errno == EINTR) {
                continue;
            } else {
                return;  // full (EAGAIN) or gone: try again later
            }
        }
    }

    void Serve() {
        const int master = terminal.Master();
        bool masterUsable = true;
        std::array<char, 4096> buffer{};
        while (!stopRequested.load()) {
            int waitMs;
            bool haveOutput;
            bool reading;
            {
                // The lock is held only for this bookkeeping and released before poll, so public
                // calls never wait on the poll.
                std::lock_guard lock(mutex);
                const Clock::time_point now = Clock::now();
                RunDueLocked(now);
                FlushLocked(master);
                haveOutput = !outbox.empty();
                waitMs = WaitMillisecondsLocked(now);
                // With the stop-reading fault POLLIN is not asked for, so the client's bytes stay
                // in the terminal unread.
                reading = !faults.stopReading;
            }

            std::array<pollfd, 2> fds{};
            // A negative descriptor makes poll skip the entry, so an unusable master is no longer
            // watched while the eventfd still is.
            fds[0].fd = masterUsable ? master : -1;
            fds[0].events = static_cast<short>((reading ? POLLIN : 0) | (haveOutput ? POLLOUT : 0));
            fds[1].fd = wakeFd;
            fds[1].events = POLLIN;
            const int ready = ::poll(fds.data(), fds.size(), waitMs);
            if (ready < 0) {
                // An interrupted poll simply runs the pass again; any other failure ends the
                // serving thread.
                if (errno == EINTR) continue;
                break;
            }
            if (fds[1].revents & POLLIN) DrainWake();
            if (fds[0].revents & POLLIN) {
                // A read of 0 bytes, EINTR or EAGAIN leaves the master in use; only another error
                // stops watching it.
                const ssize_t got = ::read(master, buffer.data(), buffer.size());
                if (got > 0) {
                    std::lock_guard lock(mutex);
                    ReceiveLocked(buffer.data(), static_cast<std::size_t>(got), Clock::now());
                } else if (got < 0 && errno != EINTR && errno != EAGAIN) {
                    masterUsable = false;
                }
            } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                // Cannot happen while the slave is held open; never spin on it.
                masterUsable = false;
            }
        }
        // What was sent just before the end still goes out, if it fits.
        std::lock_guard lock(mutex);
        FlushLocked(master);
    }

    // A hang-up keeps the terminal's number until the meter is destroyed or
    // started again (see PseudoTerminal).
    void StopServing(bool hangUpOnly) {
        // The lifecycle lock keeps Start from running alongside. The flag and the wake end the
        // loop at its next pass, and join waits for that before the terminal is touched.
        std::lock_guard life(lifecycle);
        if (server.joinable()) {
            stopRequested.store(true);
            Wake();
            server.join();
        }
        if (hangUpOnly) {
            terminal.HangUp();
        } else {
            terminal.Close();
        }
        // Streaming stops, and pending commands, unsent output and any half-framed command are
        // dropped, so a later Start does not answer them.
        std::lock_guard lock(mutex);
        streaming = false;
        queue.clear();
        outbox.clear();
        parser.Reset();
    }
};

VirtualMeter::VirtualMeter(MeterConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

// The destructor closes both sides, unlike Stop and GoAway, which only hang up.
VirtualMeter::~VirtualMeter() { impl_->StopServing(false); }

bool VirtualMeter::Start() {
    std::lock_guard life(impl_->lifecycle);
    // Start on a running meter does nothing and reports success.
    if (impl_->server.joinable()) return true;

    std::string error;
    if (impl_->wakeFd < 0) {
        error = std::string("cannot create an event descriptor: ") + std::strerror(errno);
    } else if (impl_->terminal.Open(error)) {
        {
            // Open has just closed any earlier terminal, so after a hang-up a new device path is
            // recorded here.
            std::lock_guard lock(impl_->mutex);
            impl_->devicePath = impl_->terminal.SlavePath();
            impl_->errorText.clear();
        }
        // The flag must be cleared before the thread starts, or a previous stop would end its loop
        // at once.
        impl_->stopRequested.store(false);
        // The raw Impl pointer stays valid for the thread's life, because every stop path joins
        // the thread and the destructor stops it before impl_ is freed.
        impl_->server = std::thread([impl = impl_.get()] { impl->Serve(); });
        return true;
    }
    std::lock_guard lock(impl_->mutex);
    impl_->errorText = error;
    return false;
}

void VirtualMeter::Stop() { impl_->StopServing(true); }

void VirtualMeter::GoAway() { impl_->StopServing(true); }

std::string VirtualMeter::DevicePath() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->devicePath;
}

std::string VirtualMeter::ErrorText() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->errorText;
}

void VirtualMeter::SetFaults(MeterFaults faults) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults = std::move(faults);
    // Every fault is replaced at once. The streaming fault starts readings without any "*CAU" and
    // keeps the cadence when the meter is already streaming.
    if (impl_->faults.streaming) impl_->StartStreamingLocked(Clock::now());
    impl_->Wake();  // a changed wait (stop reading, stream) takes effect at once
}

void VirtualMeter::SetLevel(double level) {
    std::lock_guard lock(impl_->mutex);
    // Both copies change, so Settings reports the new level and the next reading uses it.
    impl_->config.level = level;
    impl_->signal.SetLevel(level);
}

void VirtualMeter::SendRaw(const std::string& bytes) {
    {
        std::lock_guard lock(impl_->mutex);
        // Raw bytes go out exactly as given, after whatever already waits, and are not held to
        // kOutboxLimit.
        impl_->outbox += bytes;
    }
    impl_->Wake();
}

void VirtualMeter::SendBurst(int readings) {
    {
        std::lock_guard lock(impl_->mutex);
        // Each reading of the burst advances the signal by one period, and none is counted in
        // readingsSent.
        std::string burst;
        for (int i = 0; i < readings; ++i) burst += impl_->ReadingLineLocked();
        impl_->outbox += burst;
    }
    impl_->Wake();
}

void VirtualMeter::SendUnendedLine(std::size_t length) {
    static constexpr std::string_view kPattern = "unended line ";
    std::string text;
    text.reserve(length);
    while (text.size() < length) text += kPattern.substr(0, length - text.size());
    SendRaw(text);
}

std::string VirtualMeter::Received() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

std::vector<std::string> VirtualMeter::Commands() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->commands;
}

void VirtualMeter::ClearReceived() {
    std::lock_guard lock(impl_->mutex);
    impl_->received.clear();
    impl_->commands.clear();
}

bool VirtualMeter::WaitForCommand(const std::string& command, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    // The predicate checks the commands seen so far, so one that came before the call counts until
    // ClearReceived; false means the time-out passed without it.
    return impl_->commandArrived.wait_for(lock, timeout, [&] {
        return std::any_of(impl_->commands.begin(), impl_->commands.end(), [&](const std::string& seen) {
            // A full command matches exactly, and a name alone such as "*PWC" also matches
            // "*PWC01064" by its first four characters.
            return seen == command || seen.compare(0, kCommandNameLength, command) == 0;
        });
    });
}

long VirtualMeter::ReadingsSent() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->readingsSent;
}

bool VirtualMeter::Streaming() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->streaming;
}

int VirtualMeter::Wavelength() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->config.wavelength;
}

int VirtualMeter::Mode() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->ModeLocked();
}

// Returns a copy that includes what commands changed, such as the wavelength or the offset.
MeterConfig VirtualMeter::Settings() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->config;
}

}  // namespace corvane::sim
