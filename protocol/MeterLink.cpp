#include "protocol/MeterLink.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "base/ClassicLocale.h"
#include "protocol/ReplyHandlers.h"

namespace corvane {
namespace {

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

int MeterLink::OpenPort(const std::string& nameOrPath) {
    return port_.Open(SerialPort::PortPath(nameOrPath), kMeterBaudRate, kNoParity, kOneStopBit, 8);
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
    const int n = port_.ReadAvailable(buffer, static_cast<int>(sizeof buffer) - 1);
    if (n > 0) {
        TakeInput(buffer, static_cast<std::size_t>(n));
    } else if (port_.LastReadResult() == PortResult::DeviceGone) {
        HandleDeviceGone();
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
        notifier_.ShowMessage(pending.text + " : command not found");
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
        for (const std::string& warning : warnings) notifier_.ShowWarning(warning);
    }
    if (!replyNotFinished_) pending_.Complete(pending.sequence);
}

void MeterLink::HandleDeviceGone() {
    const std::string reason = port_.ErrorText();
    if (!port_.Close()) return;  // somebody closed it already
    notifier_.ShowMessage("The connection to the meter was lost.\r\n" + reason);
    pending_.Abort();
}

int MeterLink::SendCommand(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string command = FormatText(format, arguments);
    va_end(arguments);
    return Send(command, timings_.replyTimeout);
}

int MeterLink::SendCommandWithTimeout(int timeoutMs, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string command = FormatText(format, arguments);
    va_end(arguments);
    return Send(command, std::chrono::milliseconds(timeoutMs));
}

int MeterLink::Send(const std::string& command, std::chrono::milliseconds timeout) {
    if (!port_.IsOpen()) {
        lastSend_ = SendResult::NotConnected;
        return 0;
    }
    if (sendInProgress_.exchange(true)) {
        lastSend_ = SendResult::Busy;
        return 0;
    }
    SendGuard guard(sendInProgress_);
    // Recorded before the first byte goes out, so no reply can come first.
    const std::uint64_t sequence = pending_.Begin(command);
    port_.WriteString(command);
    if (port_.LastWriteResult() == PortResult::DeviceGone) HandleDeviceGone();
    if (!port_.IsOpen()) {
        lastSend_ = SendResult::DeviceGone;
        return 0;
    }
    lastSend_ = WaitForCompletion(sequence, timeout);
    return lastSend_ == SendResult::Completed ? 1 : 0;
}

int MeterLink::WaitForReply(int timeoutMs) {
    const std::uint64_t sequence = pending_.Snapshot().sequence;
    return WaitForCompletion(sequence, std::chrono::milliseconds(timeoutMs)) == SendResult::Completed ? 1 : 0;
}

SendResult MeterLink::WaitForCompletion(std::uint64_t sequence, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto sliceEnd = waitHook_ ? std::min(deadline, Clock::now() + timings_.waitHookInterval) : deadline;
        const PendingCommand::Outcome outcome = pending_.WaitUntil(sequence, sliceEnd);
        if (outcome == PendingCommand::Outcome::Completed) return SendResult::Completed;
        if (outcome == PendingCommand::Outcome::Aborted) return SendResult::DeviceGone;
        if (Clock::now() >= deadline) break;
        waitHook_();
    }
    notifier_.ShowMessage(kCommunicationProblem);
    port_.Close();
    return SendResult::TimedOut;
}

void MeterLink::QueryDeviceInfo() {
    const float firmware = store_.Read([](const DeviceState& s) { return s.firmwareVersion; });
    int result = firmware < 1.04f ? SendCommand("*F01") : SendCommand("*F02");
    if (firmware > 1.12f) result = SendCommand("*SNN");
    if (result == 1) SendCommand("*CMD");
}

void MeterLink::Disconnect() {
    if (port_.IsOpen()) {
        port_.WriteText("*CSU");
        std::this_thread::sleep_for(timings_.disconnectSettle);
    }
    port_.Close();
}

}  // namespace corvane
