#include "protocol/MeterLink.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/ClassicLocale.h"
#include "base/Windows1252Text.h"
#include "protocol/MeterCommands.h"
#include "protocol/ReadingText.h"
#include "protocol/ReplyHandlers.h"
#include "serial/PortTrouble.h"

namespace corvane {
namespace {

constexpr const char* kConnectionLost = "The connection to the meter was lost.";

std::string FormatText(const char* format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

}  // namespace

MeterLink::MeterLink(DeviceStateStore& store, ReadingSink& sink, Notifier& notifier, MeterLinkTimings timings)
    : store_(store), sink_(sink), notifier_(notifier), timings_(timings) {}

MeterLink::~MeterLink() {
    StopPump();
    port_.Close();
}

Status MeterLink::OpenPort(const std::string& nameOrPath) {
    const std::string path = SerialPort::PortPath(nameOrPath);
    {
        std::lock_guard lock(portPathMutex_);
        portPath_ = path;
    }
    Status opened = port_.Open(path);
    {
        // Taken so that the pump, checking for an open port under it, cannot miss the news.
        std::lock_guard lock(pumpMutex_);
    }
    pumpWake_.notify_all();
    return opened;
}

void MeterLink::StartPump() {
    if (pump_.joinable()) return;
    {
        std::lock_guard lock(pumpMutex_);
        stopPump_ = false;
    }
    pump_ = std::thread([this] { PumpLoop(); });
}

void MeterLink::StopPump() {
    {
        std::lock_guard lock(pumpMutex_);
        stopPump_ = true;
    }
    pumpWake_.notify_all();
    port_.InterruptInputWait();
    if (pump_.joinable()) pump_.join();
}

void MeterLink::PumpLoop() {
    ScopedClassicLocale cLocale;  // the handlers read the meter's numbers with "."
    using Clock = std::chrono::steady_clock;
    while (WaitForOpenPort()) {
        const Clock::time_point waitStart = Clock::now();
        const Result<SerialPort::InputWait> input = port_.WaitForInput();
        if (!input.ok()) {
            // Closed while waiting: the next turn waits for an open port. A
            // poll() that fails is tried again a pump period later.
            if (input.error().kind != Failure::NotConnected) PauseUnlessStopped(timings_.pumpPeriod);
            continue;
        }
        if (input.value() == SerialPort::InputWait::Interrupted) continue;
        // Bytes that came within a pump period of the wait's start come fast:
        // after reading them the pump pauses a period, so that a fast meter's
        // readings are read in batches; a slow meter's are read as they come.
        const bool fast = Clock::now() - waitStart < timings_.pumpPeriod;
        PumpOnce();
        if (fast) PauseUnlessStopped(timings_.pumpPeriod);
    }
}

bool MeterLink::WaitForOpenPort() {
    std::unique_lock lock(pumpMutex_);
    pumpWake_.wait(lock, [this] { return stopPump_ || port_.IsOpen(); });
    return !stopPump_;
}

void MeterLink::PauseUnlessStopped(std::chrono::milliseconds pause) {
    std::unique_lock lock(pumpMutex_);
    pumpWake_.wait_for(lock, pause, [this] { return stopPump_; });
}

void MeterLink::PumpOnce() {
    // Everything that waits, up to 64 reads a wake: a burst is taken at once
    // rather than a thousand bytes every pump period.
    for (int reads = 0; reads < 64 && port_.IsOpen(); ++reads) {
        char buffer[1000] = {};
        const Result<std::size_t> read = port_.ReadAvailable(buffer, sizeof buffer - 1);
        if (!read.ok()) {
            if (read.error().kind == Failure::DeviceGone) HandleDeviceGone(read.error().text);
            return;
        }
        if (read.value() == 0) return;
        {
            std::lock_guard lock(tapMutex_);
            if (rawTap_) rawTap_(std::string_view(buffer, read.value()));
        }
        TakeInput(buffer, read.value());
        // Less than the buffer holds: that was all that waited. Bytes that
        // came since end the pump's next wait at once.
        if (read.value() < sizeof buffer - 1) return;
    }
}

void MeterLink::TakeInput(const char* data, std::size_t n) {
    receiveBuffer_.AppendRead(data, n);
    while (receiveBuffer_.Lines().HasToken()) DispatchLine();
    receiveBuffer_.EnforceLimit();
}

void MeterLink::DispatchLine() {
    LineSplitter& lines = receiveBuffer_.Lines();
    replyNotFinished_ = false;
    std::string line;
    lines.TakeToken(line, true);
    if (line.find('\0') != std::string::npos) {
        // A NUL inside a line (ReceiveBuffer keeps those): its characters
        // cannot be trusted to belong together, for a reading or a reply.
        ++droppedLines_;
        NoteLateReply(false, false);
        return;
    }
    const std::optional<float> reading = ParseReading(line);
    const bool isReading = reading.has_value();
    if (isReading) sink_.NewValue(*reading);
    const PendingCommand::Entry pending = pending_.Snapshot();
    if (!pending.text.empty()) HandleReply(pending, line, isReading);
    // Neither a reading nor a reply, nor taken by the pending command: garbled.
    const bool completedCommand = !pending.text.empty() && !replyNotFinished_;
    if (!isReading && !completedCommand && !IsReplyLine(line)) ++droppedLines_;
    NoteLateReply(isReading, completedCommand);
}

void MeterLink::HandleReply(const PendingCommand::Entry& pending, const std::string& line, bool isReading) {
    const ResponseRow* row = FindResponseRow(pending.text);
    std::vector<std::string> warnings;
    if (row == nullptr) {
        notifier_.ShowMessage(ToUtf8FromWindows1252(pending.text) + " : command not found");
    } else {
        store_.Update([&](DeviceState& state, DeviceMemoryImage& memory) {
            ReplyContext context{pending.text, state, memory, false, {}};
            row->handler(context, line);
            replyNotFinished_ = context.replyNotFinished;
            warnings = std::move(context.warnings);
        });
    }
    // Warnings go out before the sender wakes, as the reply's own effects do.
    if (!suppressWarnings_) {
        for (const std::string& warning : warnings) notifier_.ShowWarning(ToUtf8FromWindows1252(warning));
    }
    if (!replyNotFinished_) {
        {
            std::lock_guard lock(lastReplyMutex_);
            lastReply_ = line;
        }
        // Owed before the sender wakes: its next command must find the
        // guard set, or the late reply could be taken for that command's.
        if (isReading) NoteLateReply(true, true);
        pending_.Complete(pending.sequence);
    }
}

void MeterLink::NoteLateReply(bool isReading, bool completedCommand) {
    if (isReading && completedCommand) {
        const auto until = std::chrono::steady_clock::now() + timings_.lateReplyGuard;
        lateReplyOwedUntil_ = until.time_since_epoch().count();
    } else if (!isReading) {
        lateReplyOwedUntil_ = 0;
    }
}

std::string MeterLink::LastReply() const {
    std::lock_guard lock(lastReplyMutex_);
    return lastReply_;
}

void MeterLink::HandleDeviceGone(const std::string& reason) {
    if (!port_.Close()) return;  // somebody closed it already
    const std::string message = PortTroubleMessage(PortTask::Exchange, PortPath(), Fail(Failure::DeviceGone, reason));
    if (!portLost_) notifier_.ShowMessage(message);
    pending_.Abort();
    if (portLost_) portLost_(message, PortLoss::DeviceGone);
}

std::string MeterLink::PortPath() const {
    std::lock_guard lock(portPathMutex_);
    return portPath_;
}

void MeterLink::SetRawTap(std::function<void(std::string_view)> tap) {
    std::lock_guard lock(tapMutex_);
    rawTap_ = std::move(tap);
}

Status MeterLink::WriteRaw(std::string_view text, Pacing pacing) {
    if (!port_.IsOpen()) return Fail(Failure::NotConnected, "The meter is not connected.");
    Status written = Success();
    if (pacing == Pacing::ByteByByte) {
        written = port_.WriteString(
            text, [this] { return WhileWriting(); }, timings_.writeTimeout);
    } else {
        const Result<std::size_t> whole = port_.WriteText(text, timings_.rawWriteTimeout);
        if (!whole.ok()) written = whole.error();
    }
    if (!written.ok() && written.error().kind == Failure::DeviceGone) HandleDeviceGone(written.error().text);
    return written;
}

void MeterLink::Close() { port_.Close(); }

Status MeterLink::SendCommand(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string command = FormatText(format, arguments);
    va_end(arguments);
    return Send(command, timings_.replyTimeout);
}

Status MeterLink::SendCommandWithTimeout(int timeoutMs, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string command = FormatText(format, arguments);
    va_end(arguments);
    return Send(command, std::chrono::milliseconds(timeoutMs));
}

Status MeterLink::Send(const std::string& command, std::chrono::milliseconds timeout) {
    if (!port_.IsOpen()) return Fail(Failure::NotConnected, "The meter is not connected.");
    if (timings_.replyTimeoutCap.count() > 0) timeout = std::min(timeout, timings_.replyTimeoutCap);
    // The reply still owed to the previous command must not be taken for
    // this one's: it has until the guard's end to come.
    using Clock = std::chrono::steady_clock;
    const std::int64_t owedUntil = lateReplyOwedUntil_.load();
    if (owedUntil != 0) {
        const Clock::time_point deadline{Clock::duration(owedUntil)};
        if (!WaitInSlices(deadline, [this] { return lateReplyOwedUntil_.load() == 0; })) {
            return Fail(Failure::Cancelled, "Stopped before the command was sent.");
        }
        std::int64_t expected = owedUntil;
        lateReplyOwedUntil_.compare_exchange_strong(expected, 0);
    }
    // Recorded before the first byte goes out, so no reply can come first.
    const std::uint64_t sequence = pending_.Begin(command);
    const Status written = port_.WriteString(
        command, [this] { return WhileWriting(); }, timings_.writeTimeout);
    if (!written.ok()) {
        switch (written.error().kind) {
            case Failure::DeviceGone: HandleDeviceGone(written.error().text); break;
            case Failure::Cancelled: pending_.Clear(); return written;
            // The meter takes no more bytes: waiting for a reply is pointless.
            case Failure::TimedOut: pending_.Clear(); return TimeOut();
            default: break;  // refused by the system: the wait decides
        }
    }
    if (!port_.IsOpen()) {
        const bool gone = !written.ok() && written.error().kind == Failure::DeviceGone;
        return Fail(Failure::DeviceGone,
                    gone ? std::string(kConnectionLost) + "\r\n" + written.error().text : std::string(kConnectionLost));
    }
    return WaitForCompletion(sequence, timeout);
}

Status MeterLink::WaitForReply(int timeoutMs) {
    const std::uint64_t sequence = pending_.Snapshot().sequence;
    return WaitForCompletion(sequence, std::chrono::milliseconds(timeoutMs));
}

bool MeterLink::WaitInSlices(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done) {
    using Clock = std::chrono::steady_clock;
    while (!done() && Clock::now() < deadline) {
        if (StopRequested()) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(timings_.stopCheckInterval, deadline - Clock::now()));
    }
    return true;
}

Status MeterLink::WaitForCompletion(std::uint64_t sequence, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto sliceEnd = std::min(deadline, Clock::now() + timings_.stopCheckInterval);
        const PendingCommand::Outcome outcome = pending_.WaitUntil(sequence, sliceEnd);
        if (outcome == PendingCommand::Outcome::Completed) return Success();
        if (outcome == PendingCommand::Outcome::Aborted) return Fail(Failure::DeviceGone, kConnectionLost);
        if (Clock::now() >= deadline) break;
        if (StopRequested()) {
            pending_.Clear();  // a reply that comes now belongs to nobody
            return Fail(Failure::Cancelled, "Stopped while waiting for the meter's reply.");
        }
    }
    return TimeOut();
}

bool MeterLink::WhileWriting() { return StopRequested() || (writeStopRequested_ && writeStopRequested_()); }

Status MeterLink::TimeOut() {
    const Error noReply = Fail(Failure::TimedOut, kCommunicationProblem);
    const std::string message = PortTroubleMessage(PortTask::Exchange, PortPath(), noReply);
    if (!portLost_) notifier_.ShowMessage(message);
    port_.Close();
    if (portLost_) portLost_(message, PortLoss::NoReply);
    return noReply;
}

void MeterLink::QueryDeviceInfo() {
    const float firmware = store_.Read([](const DeviceState& s) { return s.firmwareVersion; });
    // Each with the link's own reply time-out, as the identification's commands.
    Status result = Send(HeadInformationCommand(firmware).text, timings_.replyTimeout);
    if (HasSerialNumberCommand(firmware)) result = Send(SerialNumberCommand().text, timings_.replyTimeout);
    // A send that failed has told the user itself (a time-out, a lost device).
    if (result.ok()) (void)Send(MemoryImageCommand().text, timings_.replyTimeout);
}

}  // namespace corvane
