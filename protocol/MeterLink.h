#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/Notifier.h"
#include "base/Result.h"
#include "protocol/DeviceStateStore.h"
#include "protocol/PendingCommand.h"
#include "protocol/ReadingSink.h"
#include "protocol/ReceiveBuffer.h"
#include "serial/SerialPort.h"

namespace corvane {

// The text shown when a command's reply does not come in time.
inline constexpr const char* kCommunicationProblem =
    "A communication problem has occured.\r\nPlease check your settings and try again.";

struct MeterLinkTimings {
    std::chrono::milliseconds pumpPeriod{50};         // the pump's pause after a read of fast input
    std::chrono::milliseconds replyTimeout{3000};     // SendCommand's time-out
    std::chrono::milliseconds disconnectSettle{500};  // after "*CSU", before closing
    std::chrono::milliseconds stopCheckInterval{15};  // how often a waiting send looks at the stop check
    // After a reading completed a command (one that accepts any line), how
    // long the next command waits for that command's own reply to arrive.
    std::chrono::milliseconds lateReplyGuard{500};
    // How long a command's byte may wait for the port to take it.
    std::chrono::milliseconds writeTimeout{2000};
    // How long "*CSU" and other text written in one go may wait for the port.
    std::chrono::milliseconds rawWriteTimeout{2000};
    // Tests: the longest any command waits for its reply, in place of its
    // own time-out when that is longer (22 s for a photodiode's zero); 0:
    // every command waits its own time.
    std::chrono::milliseconds replyTimeoutCap{0};
};

// The link to the meter: the port (DeviceLink), the receive pump that reads
// it, frames lines and dispatches them, and the sends that write a command
// and wait for its reply.
//
// Threads (docs/ARCHITECTURE.md, "Threads and locks"): the pump runs on its
// own std::thread, started by StartPump and stopped and joined by StopPump
// or the destructor. It sleeps until the port is open, then in poll() until
// bytes come (SerialPort::WaitForInput); Close and StopPump wake it at once.
// Sends, raw writes, Close and QueryDeviceInfo belong to one thread (the
// session's worker), so one command is in flight at a time. DeviceState
// lives in the store and is read through consistent copies.
//
// Texts for the user go to the Notifier as UTF-8: the meter's own 8-bit
// texts (Windows-1252) are converted where they enter a message.
//
// A send's Status: success when the reply completed in time; otherwise
// NotConnected (the port was closed: nothing was written), TimedOut (the
// command did not go out, or no complete reply came, in time: the user was
// told, and the port closed), DeviceGone (the device went away while the command was written or
// waited: the user was told) or Cancelled (the stop check asked to stop).
//
// Late replies: a command whose handler takes any line may be completed by a
// reading while its own reply is still on the way. The next send waits until
// that reply has come, at most lateReplyGuard, so a reply is never credited
// to a command it cannot belong to; lines that come while no command is
// pending go to no handler.
class MeterLink {
public:
    MeterLink(DeviceStateStore& store, ReadingSink& sink, Notifier& notifier, MeterLinkTimings timings = {});
    ~MeterLink();
    MeterLink(const MeterLink&) = delete;
    MeterLink& operator=(const MeterLink&) = delete;

    bool IsConnected() const { return port_.IsOpen(); }
    // Opens the port by name or path at the meter's line setting; the
    // port's own failure otherwise.
    [[nodiscard]] Status OpenPort(const std::string& nameOrPath);

    void StartPump();
    void StopPump();

    // Sends a command and waits for its reply (see the class note).
    [[nodiscard]] Status SendCommand(const char* format, ...) __attribute__((format(printf, 2, 3)));
    [[nodiscard]] Status SendCommandWithTimeout(int timeoutMs, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    [[nodiscard]] Status Send(const std::string& command, std::chrono::milliseconds timeout);
    // Waits for the pending command's reply: success on completion, else
    // TimedOut or DeviceGone as for a send.
    [[nodiscard]] Status WaitForReply(int timeoutMs);
    // Lines dropped since the link was made because they were neither a
    // reading nor a reply (garbled on the way). Read by any thread.
    long DroppedLines() const { return droppedLines_.load(); }

    // Head information, serial number and memory image, as the firmware allows.
    void QueryDeviceInfo();
    // How raw text goes out: one byte at a time with a 1 ms pause after each
    // (the meter's pace for anything it must parse), or in one write.
    enum class Pacing { ByteByByte, OneWrite };
    // Writes text as it stands, with no pending command and no wait for a
    // reply. A device that went away is handled as the pump handles it.
    [[nodiscard]] Status WriteRaw(std::string_view text, Pacing pacing);
    // Closes the port; harmless when it is closed.
    void Close();
    // Why the link closed the port itself.
    enum class PortLoss {
        DeviceGone,  // the device hung up or vanished (unplugged, a hub reset)
        NoReply,     // a reply or a byte did not go through in time
    };
    // Told, on the pump's thread or the sender's, when the link closes the
    // port itself. The reason is the text for the user: a plain sentence
    // (PortTroubleSentence), a blank line, and the system's detail. While a
    // handler is set, telling the user is the handler's: the notifier does
    // not hear of the loss. Set before StartPump.
    using PortLostHandler = std::function<void(const std::string& reason, PortLoss loss)>;
    void SetPortLostHandler(PortLostHandler handler) { portLost_ = std::move(handler); }
    // Given every chunk the pump reads, before it is framed; empty to stop.
    // Once it returns, the previous tap is no longer running.
    void SetRawTap(std::function<void(std::string_view)> tap);
    // Empties the pending command (a new connection starts clean).
    void ClearPendingCommand() { pending_.Clear(); }
    std::string PendingCommandText() const { return pending_.Snapshot().text; }
    // Makes a command pending without writing it, so that input given to
    // TakeInput reaches its reply handler with no port (fuzzing and tests).
    void BeginPendingForTest(std::string command) { pending_.Begin(std::move(command)); }

    // Checked while a command is written and while a send waits: when it
    // says stop, the send ends at once as Cancelled (the port stays open).
    // Set before the first send.
    void SetStopCheck(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }
    // Checked, beside the stop check, between the bytes of a write only: a
    // command written whole still waits for its reply. Set between sends.
    void SetWriteStopCheck(std::function<bool()> stopRequested) { writeStopRequested_ = std::move(stopRequested); }
    // The line that completed the last command (such as "ACK" or "E01").
    std::string LastReply() const;
    // While set, warnings from the meter's replies are not shown.
    void SetSuppressWarnings(bool suppress) { suppressWarnings_ = suppress; }

    DeviceState State() const { return store_.Snapshot(); }
    DeviceStateStore& Store() { return store_; }

    // Takes one read of the port as the pump does (exposed for benchmarks):
    // frames it and dispatches every complete line.
    void TakeInput(const char* data, std::size_t n);

private:
    void PumpLoop();
    void PumpOnce();
    // Waits until the port is open; false when the pump is to stop.
    bool WaitForOpenPort();
    // Waits for the pause to pass, or less when the pump is to stop.
    void PauseUnlessStopped(std::chrono::milliseconds pause);
    void DispatchLine();
    void HandleReply(const PendingCommand::Entry& pending, const std::string& line, bool isReading);
    void HandleDeviceGone(const std::string& reason);
    std::string PortPath() const;
    Status WaitForCompletion(std::uint64_t sequence, std::chrono::milliseconds timeout);
    // Waits in slices until done() or the deadline; false when the stop
    // check asked to stop first.
    bool WaitInSlices(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done);
    bool StopRequested() const { return stopRequested_ && stopRequested_(); }
    // Between the bytes of a command: true when the stop check or the
    // write's stop check says stop.
    bool WhileWriting();
    // A command that could not go out or got no reply in time: the user is
    // told once and the port closed.
    Status TimeOut();
    // Called by the pump for every line: a reading that completed a command
    // leaves its reply owed; any other line pays it.
    void NoteLateReply(bool isReading, bool completedCommand);

    DeviceStateStore& store_;
    ReadingSink& sink_;
    Notifier& notifier_;
    const MeterLinkTimings timings_;

    SerialPort port_;
    PendingCommand pending_;
    ReceiveBuffer receiveBuffer_;    //!< Used by the pump alone.
    bool replyNotFinished_ = false;  //!< Used by the pump alone.

    std::function<bool()> stopRequested_;
    std::function<bool()> writeStopRequested_;
    // Until when (steady clock, in its ticks) the reply of a command that a
    // reading completed may still come; 0 when none is owed.
    std::atomic<std::int64_t> lateReplyOwedUntil_{0};
    mutable std::mutex lastReplyMutex_;  //!< Protects lastReply_ (written by the pump).
    std::string lastReply_;
    mutable std::mutex portPathMutex_;  //!< Protects portPath_ (read by the pump for its messages).
    std::string portPath_;              //!< The path of the port last opened, for the user's messages.
    PortLostHandler portLost_;
    std::mutex tapMutex_;  //!< Protects rawTap_; held while the tap runs.
    std::function<void(std::string_view)> rawTap_;
    std::atomic<bool> suppressWarnings_{false};
    std::atomic<long> droppedLines_{0};  //!< Counted by the pump.

    std::thread pump_;
    std::mutex pumpMutex_;  //!< Protects stopPump_ for the pump's waits; taken to tell it of an opened port.
    std::condition_variable pumpWake_;
    bool stopPump_ = false;
};

}  // namespace corvane
