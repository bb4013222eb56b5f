#include "protocol/MeterLink.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "base/ClassicLocale.h"
#include "base/Windows1252Text.h"
#include "protocol/ReplyHandlers.h"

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

// Clears the send-in-progress flag on every way out of a send.
class SendGuard {
public:
    explicit SendGuard(std::atomic<bool>& flag) : flag_(flag) {}
    ~SendGuard() { flag_ = false; }
    SendGuard(const SendGuard&) = delete;
    SendGuard& operator=(const SendGuard&) = delete;

private:
    std::atomic<bool>& flag_;
};

}  // namespace

MeterLink::MeterLink(DeviceStateStore& store, ReadingSink& sink, Notifier& notifier, MeterLinkTimings timings)
    : store_(store), sink_(sink), notifier_(notifier), timings_(timings) {}

MeterLink::~MeterLink() {
    StopPump();
    port_.Close();
}

Status MeterLink::OpenPort(const std::string& nameOrPath) { return port_.Open(SerialPort::PortPath(nameOrPath)); }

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
    if (pump_.joinable()) pump_.join();
}

void MeterLink::PumpLoop() {
    ScopedClassicLocale cLocale;  // the handlers read the meter's numbers with "."
    std::unique_lock lock(pumpMutex_);
    while (!stopPump_) {
        lock.unlock();
        PumpOnce();
        lock.lock();
        pumpWake_.wait_for(lock, timings_.pumpPeriod, [this] { return stopPump_; });
    }
}

void MeterLink::PumpOnce() {
    if (!port_.IsOpen()) return;
    char buffer[1000] = {};
    const Result<std::size_t> read = port_.ReadAvailable(buffer, sizeof buffer - 1);
    if (read.ok()) {
        if (read.value() == 0) return;
        {
            std::lock_guard lock(tapMutex_);
            if (rawTap_) rawTap_(std::string_view(buffer, read.value()));
        }
        TakeInput(buffer, read.value());
    } else if (read.error().kind == Failure::DeviceGone) {
        HandleDeviceGone(read.error().text);
    }
}

void MeterLink::TakeInput(const char* data, std::size_t n) {
    receiveBuffer_.AppendRead(data, n);
    while (receiveBuffer_.Lines().HasToken()) DispatchLine();
    receiveBuffer_.EnforceLimit();
}

void MeterLink::DispatchLine() {
    LineSplitter& lines = receiveBuffer_.Lines();
    const bool isReading = lines.StartsWithNumber();
    replyNotFinished_ = false;
    std::string line;
    lines.TakeToken(line, true);
    if (isReading) sink_.NewValue(static_cast<float>(CAtof(line)));
    const PendingCommand::Entry pending = pending_.Snapshot();
    if (!pending.text.empty()) HandleReply(pending, line);
}

void MeterLink::HandleReply(const PendingCommand::Entry& pending, const std::string& line) {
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
    if (!replyNotFinished_) pending_.Complete(pending.sequence);
}

void MeterLink::HandleDeviceGone(const std::string& reason) {
    if (!port_.Close()) return;  // somebody closed it already
    const std::string message = std::string(kConnectionLost) + "\r\n" + reason;
    notifier_.ShowMessage(message);
    pending_.Abort();
    if (portLost_) portLost_(message);
}

void MeterLink::SetRawTap(std::function<void(std::string_view)> tap) {
    std::lock_guard lock(tapMutex_);
    rawTap_ = std::move(tap);
}

Status MeterLink::WriteRaw(std::string_view text, Pacing pacing) {
    if (!port_.IsOpen()) return Fail(Failure::NotConnected, "The meter is not connected.");
    Status written = Success();
    if (pacing == Pacing::ByteByByte) {
        written = port_.WriteString(text);
    } else {
        const Result<std::size_t> whole = port_.WriteText(text);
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
    if (sendInProgress_.exchange(true)) return Fail(Failure::Busy, "Another command is still waiting for its reply.");
    SendGuard guard(sendInProgress_);
    // Recorded before the first byte goes out, so no reply can come first.
    const std::uint64_t sequence = pending_.Begin(command);
    // A write that only timed out or was refused still lets the reply come:
    // the wait decides. A device that went away ends the send here.
    const Status written = port_.WriteString(command);
    const bool gone = !written.ok() && written.error().kind == Failure::DeviceGone;
    if (gone) HandleDeviceGone(written.error().text);
    if (!port_.IsOpen()) {
        return Fail(Failure::DeviceGone,
                    gone ? std::string(kConnectionLost) + "\r\n" + written.error().text : std::string(kConnectionLost));
    }
    return WaitForCompletion(sequence, timeout);
}

Status MeterLink::WaitForReply(int timeoutMs) {
    const std::uint64_t sequence = pending_.Snapshot().sequence;
    return WaitForCompletion(sequence, std::chrono::milliseconds(timeoutMs));
}

Status MeterLink::WaitForCompletion(std::uint64_t sequence, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto sliceEnd = waitHook_ ? std::min(deadline, Clock::now() + timings_.waitHookInterval) : deadline;
        const PendingCommand::Outcome outcome = pending_.WaitUntil(sequence, sliceEnd);
        if (outcome == PendingCommand::Outcome::Completed) return Success();
        if (outcome == PendingCommand::Outcome::Aborted) return Fail(Failure::DeviceGone, kConnectionLost);
        if (Clock::now() >= deadline) break;
        waitHook_();
    }
    notifier_.ShowMessage(kCommunicationProblem);
    port_.Close();
    if (portLost_) portLost_(kCommunicationProblem);
    return Fail(Failure::TimedOut, kCommunicationProblem);
}

void MeterLink::QueryDeviceInfo() {
    const float firmware = store_.Read([](const DeviceState& s) { return s.firmwareVersion; });
    Status result = firmware < 1.04f ? SendCommand("*F01") : SendCommand("*F02");
    if (firmware > 1.12f) result = SendCommand("*SNN");
    // A send that failed has told the user itself (a time-out, a lost device).
    if (result.ok()) (void)SendCommand("*CMD");
}

}  // namespace corvane
