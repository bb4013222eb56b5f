#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/Notifier.h"
#include "base/Result.h"
#include "base/TickSource.h"
#include "files/LayoutRecord.h"
#include "measure/AcquisitionEngine.h"
#include "protocol/DeviceState.h"
#include "protocol/MeterCommand.h"
#include "protocol/MeterCommands.h"
#include "protocol/MeterLink.h"
#include "protocol/ReadingSink.h"
#include "session/SessionObserver.h"
#include "session/TakenReading.h"

namespace corvane {

struct SessionTimings {
    MeterLinkTimings link;
    // After opening, before the identification: the meter needs a moment.
    std::chrono::milliseconds connectSettle{1000};
    // How often a front end tries the port again while it waits for a meter
    // that went away (TryReconnect).
    std::chrono::milliseconds reconnectInterval{500};
};

// Which meter a session talks to, as far as the meter tells: a meter that
// comes back on a port is taken again only when this agrees.
struct MeterIdentity {
    std::string serialNumber;
    std::string detectorName;  // the head
    bool operator==(const MeterIdentity&) const = default;
};

// What a try to get a meter back found.
enum class MeterReturn {
    Away,        // the port does not open or nothing answers yet
    Back,        // the same meter: readings are taken again
    OtherMeter,  // another meter answered: it was let go, and the session goes on waiting
};

// One connection to a meter and everything that hangs on it: the device
// state, the acquisition engine, the link with its receive pump, and the
// clock. It holds every use case more than one front end needs, so the
// desktop program, the command line, the tests and the benchmarks all build
// on it and none wires the link and the engine by hand.
//
// Threads: the receive pump runs from construction to destruction. Every
// operation belongs to one thread (the desktop program's UI thread, or the
// command line's main thread); the observer hears of the pump's events from
// the pump (see SessionObserver). Waits (the settle pauses, a reply) run the
// pause function and the wait hook, so a window can keep painting; no lock
// is held across them.
class MeterSession {
public:
    // How the session waits a fixed time: sleeping by default; the desktop
    // program keeps its window painting, the command line wakes on Ctrl-C.
    using Pause = std::function<void(std::chrono::milliseconds)>;

    explicit MeterSession(SessionObserver& observer, SessionTimings timings = {},
                          const TickSource& ticks = SystemTicks());
    ~MeterSession();
    MeterSession(const MeterSession&) = delete;
    MeterSession& operator=(const MeterSession&) = delete;

    void SetPause(Pause pause);
    // Asked while a command is written or waits for its reply, and during
    // the pauses' callers: when it says stop, the operation ends as
    // Cancelled. The command line's Ctrl-C.
    void SetStopCheck(std::function<bool()> stopRequested);
    // Asked, beside the stop check, between the bytes of what is written to
    // the meter (a command or raw text): when it says stop, that write ends
    // as Cancelled. Nothing else stops: a command written whole still waits
    // for its reply, so the state stays true to the meter. The automation
    // socket sets it while it runs a client's request, so that a client that
    // goes away stops its write; empty to clear. Set between sends, on the
    // thread that sends.
    void SetWriteStopCheck(std::function<bool()> stopRequested);
    // Run every few milliseconds while a send waits for its reply.
    void SetWaitHook(std::function<void()> hook);

    // ---- connecting ---------------------------------------------------------
    // Opens the port ("ttyUSB0" or a device path) at the meter's line setting.
    Status Open(const std::string& nameOrPath);
    // The pause the meter needs after its port was opened, before it is asked.
    void Settle();
    // The identification exchange and the reading stream; tells the observer
    // Connected, then SettingsChanged(true). A "*VER" without reply fails
    // with neither; a later command without reply closes the port and
    // fails as DeviceGone, after SettingsChanged(true) for what was learnt.
    Status Identify();
    // Open, Settle, then Identify.
    Status Connect(const std::string& nameOrPath);
    // Tells the meter "*CSU", lets it go out and closes the port; harmless
    // when not connected. It also ends the wait for a meter that went away
    // (a recording stays open: it ends, or a later connection closes the
    // gap); the observer hears Disconnected in both cases. Called while a command waits for its reply (from
    // the wait hook), it returns at once and the disconnect follows when
    // that command has ended, so "*CSU" never cuts a command short; the
    // operation that sent it then fails as Cancelled.
    void Disconnect();
    bool IsConnected() const { return link_->IsConnected(); }
    // The name or path of the last port opened.
    std::string PortName() const;
    // Success when a meter answers on the port (it is opened, asked and
    // closed again); otherwise why not.
    static Status Probe(const std::string& nameOrPath);

    // ---- the meter going away and coming back -------------------------------------
    // When an identified meter's device goes away (unplugged, a hub reset) or
    // the meter stops answering (a reply or a byte that does not go through
    // in time), the session waits for it: it takes no
    // readings, and the engine keeps a recording open across the gap (see
    // AcquisitionEngine::MeterLost). The observer hears DeviceLost with
    // AwaitingMeter() already true; a front end then calls TryReconnect about
    // every ReconnectInterval() until the meter is back or the user stops.
    bool AwaitingMeter() const { return awaiting_.load() || LossBeingTold(); }
    std::chrono::milliseconds ReconnectInterval() const { return timings_.reconnectInterval; }
    // One try, on the operations' thread. When the port (the name or path as
    // it was given: a link that follows the device follows it to its new
    // name) opens, the settle pause and the identification run with the
    // user told nothing of a try that fails. The same meter (serial number
    // and head agree) is taken again: the engine marks the gap, readings
    // flow, the observer hears Connected. Another meter is let go with "*CSU"
    // and the user is told once; that device is not tried again until it
    // goes away or the name leads to another device. Cancelled when the
    // stop check says stop; CallerMistake when the session waits for nothing.
    Result<MeterReturn> TryReconnect();
    // The meter the session waits for.
    MeterIdentity AwaitedMeter() const;

    // ---- the meter's settings -------------------------------------------------
    // Sends the commands in order, each with its own time-out, and stops at the
    // first that fails. A command the meter answers with an error ("E01")
    // does not stop the others, but the result is Refused, naming the
    // command and the answer. SettingsChanged(false) follows when any
    // completed.
    Status Send(std::span<const MeterCommand> commands);
    Status Send(const MeterCommand& command) { return Send(std::span(&command, 1)); }
    // Turns a setting to the other state. Energy mode may change the head's
    // wavelength list (SettingsChanged(true)); the attenuator changes the
    // head's calibration, so the wavelength is sent again and the head's
    // figures are read back.
    Status Toggle(MeterToggle toggle);
    // Turns a setting on or off; sends nothing when it already is.
    Status SetToggle(MeterToggle toggle, bool on);
    // "Zero Offset": in energy mode nothing is sent and a reading of 0 goes to
    // the engine as if the meter had sent it; otherwise "*SOU".
    Status ZeroOffset();
    // Sends the meter settings of a layout record with the replies' warnings
    // silenced, reads the head's figures back and tells SettingsChanged(true).
    // The number of settings the meter took.
    Result<int> ApplyLayout(const LayoutRecord& record);
    // Reads the head's figures back from the meter (the device query), for a
    // report that is to show them fresh.
    Status QueryDevice();
    // The version query's reply text ("About Device...").
    Result<std::string> AboutDevice();

    // ---- raw text -----------------------------------------------------------
    // Writes text as typed, at the meter's pace; no reply is awaited.
    Status SendRaw(const std::string& text);
    // Writes text as typed and returns every byte the meter sent within the
    // window (readings included), waiting with the pause function. A text
    // over kMaxRawTextBytes is Refused (CheckRawText) and nothing is sent.
    Result<std::string> SendRawAndCollect(const std::string& text, std::chrono::milliseconds window);

    // ---- what the front ends read ---------------------------------------------------
    DeviceState State() const { return engine_.Store().Snapshot(); }
    EngineSnapshot Snapshot() const { return engine_.Snapshot(); }
    AcquisitionEngine& Engine() { return engine_; }
    const AcquisitionEngine& Engine() const { return engine_; }
    const TickSource& Ticks() const { return ticks_; }
    // A command is waiting for its reply.
    bool SendInProgress() const { return link_->SendInProgress(); }
    // Readings received since the session began.
    long Readings() const { return readings_.load(); }
    // Lines the link dropped as garbled (neither a reading nor a reply).
    long DroppedLines() const { return link_->DroppedLines(); }

    // ---- listeners to the readings (automation, publishing) ------------------------
    // Called on the receive pump for every reading taken, after the engine
    // has it. A listener must return at once (copy the reading into a queue
    // of its own) and must not call back into the session. Any thread may
    // add or remove one; once RemoveReadingListener returns, the listener is
    // not running and will not run again.
    using ReadingListener = std::function<void(const TakenReading&)>;
    int AddReadingListener(ReadingListener listener);
    void RemoveReadingListener(int id);

    // For benchmarks and tests of the receive path: the bytes as if the pump
    // had read them.
    void TakeInput(const char* data, std::size_t n) { link_->TakeInput(data, n); }

private:
    class Relay;     // the notifier and reading sink the link and engine talk to
    class QuietTry;  // a reconnection try: its failures are not told
    // The link closed the port itself (on the pump's thread or the sender's).
    void PortLost(const std::string& reason, MeterLink::PortLoss loss);
    // The pump has closed an identified meter's port and is about to tell
    // PortLost: to another thread the meter is already awaited (a reply
    // that did not come closes the port on the operations' thread itself,
    // which therefore never sees this).
    bool LossBeingTold() const { return identified_.load() && !link_->IsConnected(); }
    // An identified meter: readings are taken, a gap closes, the observer hears.
    void Identified();
    // Lets another meter go after a reconnection try found it.
    void LetGo();
    void WaitFor(std::chrono::milliseconds time);
    Status SendInOrder(std::span<const MeterCommand> commands, bool& anyCompleted);
    // Refused when the meter answered the command just completed with an error.
    Status RefusalOf(const std::string& command) const;
    // Runs a disconnect asked for during a wait; true when it did.
    bool DisconnectIfRequested();

    SessionObserver& observer_;
    const SessionTimings timings_;
    const TickSource& ticks_;
    std::unique_ptr<Relay> relay_;
    AcquisitionEngine engine_;
    std::unique_ptr<MeterLink> link_;
    Pause pause_;
    std::function<bool()> stopRequested_;
    bool disconnectRequested_ = false;  //!< Operations' thread only.
    std::atomic<long> readings_{0};
    std::atomic<bool> identified_{false};            // a meter answered its identification and has not gone
    std::atomic<bool> awaiting_{false};              // waiting for a meter that went away
    std::atomic<bool> tryingToReturn_{false};        // a reconnection try runs: a loss in it is not news
    std::optional<std::uint64_t> otherMeterDevice_;  //!< Operations' thread only.

    mutable std::mutex awaitedMutex_;  //!< Protects awaited_.
    MeterIdentity awaited_;

    mutable std::mutex portNameMutex_;  //!< Protects portName_.
    std::string portName_;
};

}  // namespace corvane
