#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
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
#include "session/AlarmNews.h"
#include "session/AlarmWatch.h"
#include "session/CommandWorker.h"
#include "session/MeterExchanges.h"
#include "session/SessionObserver.h"
#include "session/SessionOutput.h"
#include "session/TakenReading.h"

namespace corvane {

struct SessionTimings {
    MeterLinkTimings link;
    // After opening, before the identification: the meter needs a moment.
    std::chrono::milliseconds connectSettle{1000};
    // How often the session tries the port again while it waits for a meter
    // that went away.
    std::chrono::milliseconds reconnectInterval{500};
};

// Which meter a session talks to, as far as the meter tells: a meter that
// comes back on a port is taken again only when this agrees.
struct MeterIdentity {
    std::string serialNumber;
    std::string detectorName;  // the head
    bool operator==(const MeterIdentity&) const = default;
};

// The outcome of an operation that talks to the meter: handed to the
// completion the caller gave, on the session's worker thread (it must
// return at once: a window posts it to its own thread), and kept in the
// future the operation returns, which a command line may wait on.
template <typename T>
using Completion = std::function<void(const Result<T>&)>;
template <typename T>
using Outcome = std::future<Result<T>>;

// One connection to a meter and everything that hangs on it: the device
// state, the acquisition engine, the link with its receive pump, the clock,
// and the worker that talks to the meter. It holds every use case more than
// one front end needs, so the desktop program, the command line, the tests
// and the benchmarks all build on it and none wires the link and the engine
// by hand.
//
// Threads (docs/ARCHITECTURE.md, "Threads and locks"): every operation that
// talks to the meter is queued to the session's worker and returns at once;
// the worker runs them one after another, each to its reply or its
// time-out, so "*CSU" never cuts a command short and nobody ever waits for
// the meter unless it chooses to wait on the returned future. The other
// operations (recording, statistics, sampling, view choices, the reads) may
// be called from any one front-end thread; they never wait for the meter.
// The observer hears Connected, Disconnected and SettingsChanged from the
// worker, DeviceLost, Message and Warning from the worker or the pump.
class MeterSession {
public:
    explicit MeterSession(SessionObserver& observer, SessionTimings timings = {},
                          const TickSource& ticks = SystemTicks());
    // Shutdown(), then waits for the worker to end and stops the pump.
    ~MeterSession();
    MeterSession(const MeterSession&) = delete;
    MeterSession& operator=(const MeterSession&) = delete;

    // Asked while a command is written or waits for its reply and during
    // the session's pauses: when it says stop, the operation ends as
    // Cancelled and the port stays open for "*CSU". The command line's
    // Ctrl-C. Set before the first operation.
    void SetStopCheck(std::function<bool()> stopRequested);

    // ---- connecting (queued to the worker) -----------------------------------------
    // Opens the port ("ttyUSB0" or a device path) at the meter's line setting.
    Outcome<void> Open(const std::string& nameOrPath, Completion<void> done = {});
    // The pause the meter needs after its port was opened, then the
    // identification exchange and the reading stream; tells the observer
    // Connected, then SettingsChanged(true). A "*VER" without reply fails
    // with neither; a later command without reply closes the port and
    // fails as DeviceGone, after SettingsChanged(true) for what was learnt.
    Outcome<void> Identify(Completion<void> done = {});
    // Open, then Identify.
    Outcome<void> Connect(const std::string& nameOrPath, Completion<void> done = {});
    // Tells the meter "*CSU", lets it go out and closes the port, after the
    // command in flight has ended; harmless when not connected. It also
    // ends the wait for a meter that went away (a recording stays open: it
    // ends, or a later connection closes the gap); the observer hears
    // Disconnected in both cases.
    Outcome<void> Disconnect(Completion<void> done = {});
    // The end of the session's use: what waits is cancelled, the command in
    // flight ends (its reply or its time-out), "*CSU" goes out, the port
    // closes and the worker ends; `done` then runs on the worker. Returns at
    // once; later operations are cancelled, and later calls do nothing.
    void Shutdown(std::function<void()> done = {});

    bool IsConnected() const { return link_->IsConnected(); }
    // A command of this session is on its way to the meter or waits to go:
    // a front end disables its commands that would talk to the meter.
    // Counted until just before its completion runs, so that a front end
    // that hears a command ended finds the session free.
    bool CommandInFlight() const { return commandsQueued_.load() > 0; }
    // The name or path of the last port opened.
    std::string PortName() const;
    // Success when a meter answers on the port (it is opened, asked and
    // closed again); otherwise why not. Waits; for the port search's threads.
    static Status Probe(const std::string& nameOrPath);

    // ---- the meter going away and coming back -------------------------------------
    // When an identified meter's device goes away (unplugged, a hub reset) or
    // the meter stops answering (a reply or a byte that does not go through
    // in time), the session waits for it: it takes no readings, and the
    // engine keeps a recording open across the gap (see
    // AcquisitionEngine::MeterLost). The observer hears DeviceLost with
    // AwaitingMeter() already true, and the worker tries the port (the name
    // or path as given: a link that follows the device follows it to its
    // new name) every ReconnectInterval(), with the user told nothing of a
    // try that fails. The same meter (serial number and head agree) is taken
    // again: the engine marks the gap, readings flow, the observer hears
    // Connected. Another meter is let go with "*CSU" and the user is told
    // once; that device is not tried again until it goes away or the name
    // leads to another device. Disconnect ends the wait.
    bool AwaitingMeter() const { return awaiting_.load() || LossBeingTold(); }
    // Waits for a meter that is not connected yet as for one that went away:
    // the port (a name or path; a /dev/serial/by-id/ link follows its device)
    // is tried at once and then every ReconnectInterval(), and the meter that
    // answers there is taken when its serial number is serialNumber (any
    // meter when empty); another is let go and the user told once. Until the
    // meter answers, the observer hears DeviceLost, with AwaitingMeter()
    // true. What a set-up of several meters does for a meter that is not
    // there. Refused while a meter is connected or awaited.
    Outcome<void> AwaitMeter(const std::string& nameOrPath, const std::string& serialNumber,
                             Completion<void> done = {});
    std::chrono::milliseconds ReconnectInterval() const { return timings_.reconnectInterval; }
    // The meter the session waits for.
    MeterIdentity AwaitedMeter() const;

    // ---- the meter's settings (queued to the worker) -------------------------------
    // Runs a job of exchanges with the meter after what waits; its result
    // goes to done and to the future. Cancelled when the session shuts down
    // first.
    template <typename T>
    Outcome<T> Run(std::function<Result<T>(MeterExchanges&)> job, Completion<T> done = {});
    // Sends the commands in order, each with its own time-out, and stops at
    // the first that fails. A command the meter answers with an error
    // ("E01") does not stop the others, but the result is Refused, naming
    // the command and the answer. SettingsChanged(false) follows when any
    // completed.
    Outcome<void> Send(std::vector<MeterCommand> commands, Completion<void> done = {});
    Outcome<void> Send(const MeterCommand& command, Completion<void> done = {}) {
        return Send(std::vector{command}, std::move(done));
    }
    // Turns a setting to the other state. Energy mode may change the head's
    // wavelength list (SettingsChanged(true)); the attenuator changes the
    // head's calibration, so the wavelength is sent again and the head's
    // figures are read back.
    Outcome<void> Toggle(MeterToggle toggle, Completion<void> done = {});
    // Turns a setting on or off; sends nothing when it already is.
    Outcome<void> SetToggle(MeterToggle toggle, bool on, Completion<void> done = {});
    // "Zero Offset": in energy mode nothing is sent and a reading of 0 goes
    // to the engine as if the meter had sent it; otherwise "*SOU".
    Outcome<void> ZeroOffset(Completion<void> done = {});
    // Sends the meter settings of a layout record with the replies'
    // warnings silenced, reads the head's figures back and tells
    // SettingsChanged(true). The number of settings the meter took.
    Outcome<int> ApplyLayout(const LayoutRecord& record, Completion<int> done = {});
    // Reads the head's figures back from the meter (the device query), for
    // a report that is to show them fresh.
    Outcome<void> QueryDevice(Completion<void> done = {});
    // The version query's reply text ("About Device...").
    Outcome<std::string> AboutDevice(Completion<std::string> done = {});

    // ---- raw text (queued to the worker) --------------------------------------------
    // Writes text as typed, at the meter's pace; no reply is awaited.
    // Refused beyond kMaxRawTextBytes.
    Outcome<void> SendRaw(const std::string& text, Completion<void> done = {});
    // Writes text as typed and returns every byte the meter sent within the
    // window (readings included).
    Outcome<std::string> SendRawAndCollect(const std::string& text, std::chrono::milliseconds window,
                                           Completion<std::string> done = {});

    // ---- outputs (the automation socket, MQTT, ...) -------------------------------------
    // Replaces the outputs, in the worker's turn: the old ones stop, and the
    // new ones start at once when a meter is connected, else at the next
    // identification. Their news and failures go to the observer's
    // OutputNews.
    Outcome<void> SetOutputs(std::vector<std::unique_ptr<SessionOutput>> outputs);

    // ---- recording, statistics and what the windows show ------------------------------
    // The program that records, named in the sidecar of every data file
    // ("corvane-cli", "0.1.0"). The front end's to say, once, before the
    // first recording: the core is not given the version.
    void SetProgram(std::string name, std::string version) { engine_.SetProgram(std::move(name), std::move(version)); }
    // These never talk to the meter and return at once (StopRecording waits
    // for the data file a while at most; see AcquisitionEngine). A recording
    // is described in the sidecar beside its data file (AcquisitionEngine::
    // StartSaving); one carried across a reconnection stays one recording.
    [[nodiscard]] Status StartRecording(const std::string& path, RecordingKind kind);
    void StopRecording();
    void StartStatistics();
    void StopStatistics();
    void ApplySampling(const SamplingSettings& settings);
    // The engine's block of a layout record (see LoadEngineBlock): the
    // meter's fields as last known, the sampling (a recording ends) and the
    // view's scale. Nothing is sent: ApplyLayout does that.
    void LoadEngineLayout(const LayoutRecord& record);
    void SetView(const ViewChoices& view);
    // Brings the statistics' progress up to date and returns the snapshot.
    EngineSnapshot RefreshStatisticsProgress();

    // ---- what the front ends read ---------------------------------------------------
    DeviceState State() const { return engine_.Store().Snapshot(); }
    EngineSnapshot Snapshot() const { return engine_.Snapshot(); }
    const AcquisitionEngine& Engine() const { return engine_; }
    const TickSource& Ticks() const { return ticks_; }
    // Readings received since the session began.
    long Readings() const { return readings_.load(); }
    // What the views show is live: the port is open, no lost meter is
    // awaited, and the engine took a reading since the port was opened or
    // the meter identified.
    bool HasLiveReading() const;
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

    // ---- alarms ---------------------------------------------------------------
    // The meter's limits (measure/AlarmLimits.h), judged from the next reading
    // on; none: no alarms, not even a meter away. Refused, and nothing
    // changed, as CheckAlarmLimits refuses. Each alarm and its end is told
    // once, as AlarmNews: a note in the recording in progress ("# alarm:
    // ..."), then to the alarm listeners, then to the observer (Alarm). A
    // reading's alarms are told on the receive pump, a meter away where its
    // loss is seen, a meter back on the worker. A Disconnect ends the alarms
    // in force untold; the limits stay.
    [[nodiscard]] Status SetAlarmLimits(const std::optional<AlarmLimits>& limits);
    std::optional<AlarmLimits> AlarmLimitsSet() const { return alarms_.Limits(); }
    // The alarms in force, each as its crossing was told.
    std::vector<AlarmNews> ActiveAlarms() const { return alarms_.Active(); }
    // A listener hears every AlarmNews on the thread that tells it, under the
    // alarm listeners' lock (a leaf but for what the listener takes), so it
    // must return at once and must not call back into the session; once
    // RemoveAlarmListener returns, it is not running and will not run again.
    using AlarmListener = std::function<void(const AlarmNews&)>;
    int AddAlarmListener(AlarmListener listener);
    void RemoveAlarmListener(int id);

    // For benchmarks and tests of the receive path: the bytes as if the pump
    // had read them.
    void TakeInput(const char* data, std::size_t n) { link_->TakeInput(data, n); }
    // For tests and benchmarks only (scripts/check-layers.sh keeps it out of
    // the programs): the engine itself, to feed it readings and set the
    // meter's state without a meter.
    AcquisitionEngine& EngineForTests() { return engine_; }

private:
    class Relay;      // the notifier and reading sink the link and engine talk to
    class QuietTry;   // a reconnection try: its failures are not told
    class Exchanges;  // MeterExchanges on this session, for the jobs

    // What a try to get a meter back found.
    enum class MeterReturn {
        Away,        // the port does not open or nothing answers yet
        Back,        // the same meter: readings are taken again
        OtherMeter,  // another meter answered: it was let go, and the session goes on waiting
    };

    // Queues job to the worker; its result (or Cancelled) goes to done and
    // the future. A job that does not talk to the meter is not counted in
    // CommandInFlight.
    enum class Counted { Yes, No };
    template <typename T>
    Outcome<T> Queue(std::function<Result<T>()> job, Completion<T> done, Counted counted = Counted::Yes);

    // The operations themselves, on the worker.
    Status OpenNow(const std::string& nameOrPath);
    Status IdentifyNow();
    void DisconnectNow();
    Status SendNow(std::span<const MeterCommand> commands);
    Status SendInOrder(std::span<const MeterCommand> commands, bool& anyCompleted);
    Status ToggleNow(MeterToggle toggle);
    Status SetToggleNow(MeterToggle toggle, bool on);
    Status ZeroOffsetNow();
    Result<int> ApplyLayoutNow(const LayoutRecord& record);
    Status QueryDeviceNow();
    Result<std::string> AboutDeviceNow();
    Status SendRawNow(const std::string& text);
    Result<std::string> SendRawAndCollectNow(const std::string& text, std::chrono::milliseconds window);
    MeterReturn TryReconnectNow();
    // Refused when the meter answered the command just completed with an error.
    Status RefusalOf(const std::string& command) const;

    // The link closed the port itself (on the pump's thread or the worker's).
    void PortLost(const std::string& reason, MeterLink::PortLoss loss);
    // The pump has closed an identified meter's port and is about to tell
    // PortLost: to another thread the meter is already awaited.
    bool LossBeingTold() const { return identified_.load() && !link_->IsConnected(); }
    // The next reconnection try, after the interval.
    void ScheduleReconnectTry();
    // An identified meter: readings are taken, a gap closes, the observer hears.
    void Identified();
    // The outputs start (once per connection) and stop; on the worker.
    void StartOutputs();
    void StopOutputs();
    // Lets another meter go after a reconnection try found it.
    void LetGo();
    // Sleeps, in slices that heed the stop check and the shutdown.
    void WaitFor(std::chrono::milliseconds time);
    bool StopRequested() const;

    // A reading on the pump, judged by the alarm limits; the news told.
    void JudgeReading(float value);
    void TellAlarm(const AlarmNews& news);

    SessionObserver& observer_;
    const SessionTimings timings_;
    const TickSource& ticks_;
    std::unique_ptr<Relay> relay_;
    AcquisitionEngine engine_;
    std::unique_ptr<MeterLink> link_;
    std::unique_ptr<MeterExchanges> exchanges_;  // an Exchanges
    std::function<bool()> stopRequested_;
    std::atomic<bool> shuttingDown_{false};
    std::atomic<int> commandsQueued_{0};  // asked for and not yet ended (reconnection tries aside)
    std::atomic<long> readings_{0};
    // The engine's next reading sequence when the port opened or the meter
    // was identified: a reading numbered from here on is live.
    std::atomic<std::uint64_t> firstLiveSequence_{0};
    std::atomic<bool> identified_{false};            // a meter answered its identification and has not gone
    std::atomic<bool> awaiting_{false};              // waiting for a meter that went away
    std::atomic<bool> tryingToReturn_{false};        // a reconnection try runs: a loss in it is not news
    std::optional<std::uint64_t> otherMeterDevice_;  //!< Worker only.

    mutable std::mutex awaitedMutex_;  //!< Protects awaited_.
    MeterIdentity awaited_;

    mutable std::mutex portNameMutex_;  //!< Protects portName_.
    std::string portName_;

    AlarmWatch alarms_;               // has its own lock, a leaf
    std::mutex alarmListenersMutex_;  //!< Protects alarmListeners_ and lastAlarmListenerId_; held while they run.
    std::vector<std::pair<int, AlarmListener>> alarmListeners_;
    int lastAlarmListenerId_ = 0;

    std::vector<std::unique_ptr<SessionOutput>> outputs_;  //!< Worker only.
    bool outputsStarted_ = false;                          //!< Worker only.

    // Last, so that it is made after and ended before what its jobs use.
    std::unique_ptr<CommandWorker> worker_;
};

template <typename T>
Outcome<T> MeterSession::Queue(std::function<Result<T>()> job, Completion<T> done, Counted counted) {
    auto promise = std::make_shared<std::promise<Result<T>>>();
    Outcome<T> outcome = promise->get_future();
    const int count = counted == Counted::Yes ? 1 : 0;
    commandsQueued_ += count;
    worker_->Post([this, count, job = std::move(job), done = std::move(done), promise](bool cancelled) {
        Result<T> result = cancelled ? Result<T>(Fail(Failure::Cancelled, "The session has ended.")) : job();
        commandsQueued_ -= count;
        if (done) done(result);
        promise->set_value(std::move(result));
    });
    return outcome;
}

template <typename T>
Outcome<T> MeterSession::Run(std::function<Result<T>(MeterExchanges&)> job, Completion<T> done) {
    return Queue<T>([this, job = std::move(job)] { return job(*exchanges_); }, std::move(done));
}

}  // namespace corvane
