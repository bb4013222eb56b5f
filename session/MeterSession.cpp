/*
 * Runs one meter connection. The public operations queue jobs to the CommandWorker, and the jobs'
 * ...Now methods talk to the meter through the MeterLink. The link's receive pump hands readings
 * and messages to the Relay, which feeds readings to the AcquisitionEngine, counts them, has them
 * judged against the alarm limits and passes them to reading listeners. When the link loses an
 * identified meter's port, PortLost marks the meter awaited and schedules delayed reconnection
 * tries on the worker, each run under a QuietTry. Identified closes the gap, starts the outputs
 * and tells the observer; DisconnectNow cancels the tries, sends the stop-streaming command and
 * closes the port.
 */
#include "session/MeterSession.h"

#include <thread>

#include "measure/AlarmText.h"
#include "measure/EngineLayout.h"
#include "protocol/PortProbe.h"
#include "protocol/PostConnect.h"
#include "protocol/ReplyHandlers.h"
#include "serial/SerialPort.h"

namespace corvane {

// The link and the engine tell the user things through a Notifier and hand
// readings to a ReadingSink; the session passes both on: messages to its
// observer, readings to the engine, counted.
class MeterSession::Relay : public Notifier, public ReadingSink {
public:
    // The engine and the session are handed in later through SetEngine and SetSession, because the
    // engine is built with this relay as its notifier and sink, so the relay must exist first.
    Relay(SessionObserver& observer, std::atomic<long>& readings, const TickSource& ticks)
        : observer_(observer), readings_(readings), ticks_(ticks) {}

    // Both must be set before the first reading reaches NewValue, which dereferences them without
    // a check; the session's constructor sets them before the link and its pump exist.
    void SetEngine(AcquisitionEngine* engine) { engine_ = engine; }
    void SetSession(MeterSession* session) { session_ = session; }
    // Readings are dropped while the session waits for a meter to come back.
    void SetTaking(bool taking) { taking_ = taking; }
    // Messages and warnings are dropped during a reconnection try.
    void SetQuiet(bool quiet) { quiet_ = quiet; }

    // quiet_ is atomic because this runs on the pump or the worker while a reconnection try on the
    // worker flips it.
    void ShowMessage(const std::string& text) override {
        if (!quiet_) observer_.Message(text);
    }
    void ShowWarning(const std::string& text) override {
        if (!quiet_) observer_.Warning(text);
    }

    // The engine gets the reading first, then the counter and the alarm check, then the listeners,
    // so a listener always sees a reading the engine already holds. ZeroOffsetNow also calls this,
    // on the worker, so a fed zero goes the same way as a real reading.
    void NewValue(float value) override {
        if (!taking_) return;
        engine_->NewValue(value);
        ++readings_;
        session_->JudgeReading(value);
        std::lock_guard lock(listenersMutex_);
        if (listeners_.empty()) return;
        // The subtraction is modulo 2^32, so a wrap between connect and now still gives the
        // elapsed ticks: connect at 0xFFFFFF00 and now at 0x100 give 0x200, 512 ticks, which the
        // next line turns into 0.512.
        const std::uint32_t sinceConnect = ticks_.Now() - connectTick_.load();  // unsigned: the tick wraps
        // The energy flag is read from the device store for each reading, so a reading taken just
        // after a mode change carries the new mode.
        const TakenReading reading{value, sinceConnect / 1000.0,
                                   engine_->Store().Read([](const DeviceState& s) { return s.energyMode != 0; })};
        // The listeners run with listenersMutex_ held, so RemoveListener blocks until a call in
        // progress ends; that is how a removed listener is known not to run again.
        for (const auto& [id, listener] : listeners_) listener(reading);
    }

    // Called when the port opens, in OpenNow and in each reconnection try; it sets the zero of the
    // time-since-connect that readings carry.
    void MarkConnected() { connectTick_ = ticks_.Now(); }

    // Ids are pre-incremented from 0, so the first listener gets 1.
    int AddListener(ReadingListener listener) {
        std::lock_guard lock(listenersMutex_);
        listeners_.emplace_back(++lastListenerId_, std::move(listener));
        return lastListenerId_;
    }
    void RemoveListener(int id) {
        std::lock_guard lock(listenersMutex_);
        // An unknown or already removed id removes nothing.
        std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
    }

private:
    SessionObserver& observer_;
    std::atomic<long>& readings_;
    AcquisitionEngine* engine_ = nullptr;
    MeterSession* session_ = nullptr;
    // True from the start, so a first connection takes readings at once; only PortLost turns it
    // off until Identified.
    std::atomic<bool> taking_{true};
    std::atomic<bool> quiet_{false};
    const TickSource& ticks_;
    // Stays 0 until the first MarkConnected, so readings before any opening are timed from tick 0.
    std::atomic<std::uint32_t> connectTick_{0};
    std::mutex listenersMutex_;  //!< Protects listeners_ and lastListenerId_; held while they run.
    std::vector<std::pair<int, ReadingListener>> listeners_;
    int lastListenerId_ = 0;
};

// A reconnection try: what fails in it is not told, and a port it loses is
// not a new loss.
class MeterSession::QuietTry {
public:
    // tryingToReturn_ is set before anything is opened, so a loss the try itself causes reaches
    // PortLost as no news.
    explicit QuietTry(MeterSession& session) : session_(session) {
        session_.tryingToReturn_ = true;
        session_.relay_->SetQuiet(true);
    }
    // End may run twice, explicitly and then here; it only sets two flags, so the second run
    // changes nothing.
    ~QuietTry() { End(); }
    void End() {
        session_.relay_->SetQuiet(false);
        session_.tryingToReturn_ = false;
    }
    QuietTry(const QuietTry&) = delete;
    QuietTry& operator=(const QuietTry&) = delete;

private:
    MeterSession& session_;
};

// The exchanges a job runs, on the worker.
class MeterSession::Exchanges : public MeterExchanges {
public:
    // Each method runs the worker-side Now method directly, inside the job's own turn, instead of
    // queuing a new job behind the one running.
    explicit Exchanges(MeterSession& session) : session_(session) {}

    Status Send(std::span<const MeterCommand> commands) override { return session_.SendNow(commands); }
    Status Toggle(MeterToggle toggle) override { return session_.ToggleNow(toggle); }
    Status SetToggle(MeterToggle toggle, bool on) override { return session_.SetToggleNow(toggle, on); }
    Status ZeroOffset() override { return session_.ZeroOffsetNow(); }
    Result<std::string> SendRawAndCollect(const std::string& text, std::chrono::milliseconds window) override {
        return session_.SendRawAndCollectNow(text, window);
    }
    DeviceState State() const override { return session_.State(); }
    // Goes straight to the link, beside the session's own stop check.
    void SetWriteStopCheck(std::function<bool()> stopRequested) override {
        session_.link_->SetWriteStopCheck(std::move(stopRequested));
    }

private:
    MeterSession& session_;
};

namespace {

// Sets SuppressWarnings for a scope.
class SilencedWarnings {
public:
    // The destructor sets the flag back to false rather than to what it was, so these scopes are
    // not meant to nest.
    explicit SilencedWarnings(MeterLink& link) : link_(link) { link_.SetSuppressWarnings(true); }
    ~SilencedWarnings() { link_.SetSuppressWarnings(false); }
    SilencedWarnings(const SilencedWarnings&) = delete;
    SilencedWarnings& operator=(const SilencedWarnings&) = delete;

private:
    MeterLink& link_;
};

// How long a pause sleeps before it looks at the stop check again.
constexpr std::chrono::milliseconds kPauseSlice{20};
// "*CSU" is given this long at most when a stop was asked for: time enough
// for it to go out, not enough to keep the user waiting.
constexpr std::chrono::milliseconds kStoppingSettle{50};

// The identity as the device store holds it now, so after a loss it still names the last
// identified meter.
MeterIdentity IdentityOf(const DeviceState& state) { return {state.serialNumber, state.detectorName}; }

// An awaited part that is empty (a meter a set-up names by its serial
// number alone) takes any.
bool IsAwaitedMeter(const MeterIdentity& found, const MeterIdentity& awaited) {
    // Example: awaited serial "A1" with no head agrees with a found "A1" with head "H2"; a found
    // "B7" does not agree.
    const auto agrees = [](const std::string& part, const std::string& wanted) {
        return wanted.empty() || part == wanted;
    };
    return agrees(found.serialNumber, awaited.serialNumber) && agrees(found.detectorName, awaited.detectorName);
}

// Example: serial "A1" with no head reads "serial number A1, no head name".
std::string Describe(const MeterIdentity& meter) {
    const std::string serial = meter.serialNumber.empty() ? "no serial number" : "serial number " + meter.serialNumber;
    const std::string head = meter.detectorName.empty() ? "no head name" : "head " + meter.detectorName;
    return serial + ", " + head;
}

}  // namespace

// Members are built in declaration order: relay_, then engine_ which takes the relay, and the link
// below with the engine's store. The pump starts last, after the loss handler and stop check are
// set, so the first bytes or loss find them in place.
MeterSession::MeterSession(SessionObserver& observer, SessionTimings timings, const TickSource& ticks)
    : observer_(observer),
      timings_(timings),
      ticks_(ticks),
      relay_(std::make_unique<Relay>(observer, readings_, ticks)),
      engine_(*relay_, ticks),
      alarms_(ticks) {
    relay_->SetEngine(&engine_);
    relay_->SetSession(this);
    link_ = std::make_unique<MeterLink>(engine_.Store(), *relay_, *relay_, timings_.link);
    // May run on the pump's thread or the worker's, whichever saw the loss.
    link_->SetPortLostHandler([this](const std::string& reason, MeterLink::PortLoss loss) { PortLost(reason, loss); });
    link_->SetStopCheck([this] { return StopRequested(); });
    exchanges_ = std::make_unique<Exchanges>(*this);
    worker_ = std::make_unique<CommandWorker>();
    link_->StartPump();
}

// Shutdown queues the final disconnect; Join waits for it, and only then does the pump stop, since
// that last job still uses the link.
MeterSession::~MeterSession() {
    Shutdown();
    worker_->Join();  // its last job has run: "*CSU", the port closed
    worker_.reset();
    link_->StopPump();
}

void MeterSession::SetStopCheck(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }

// With no stop check set, a stop is never requested.
bool MeterSession::StopRequested() const { return stopRequested_ && stopRequested_(); }

// The stop check is asked before every slice: a 50 ms wait sleeps 20, 20 and 10 ms, and a stop
// ends it within one slice.
void MeterSession::WaitFor(std::chrono::milliseconds time) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + time;
    while (!StopRequested() && Clock::now() < end) {
        std::this_thread::sleep_for(std::min<Clock::duration>(kPauseSlice, end - Clock::now()));
    }
}

// ---- connecting ---------------------------------------------------------------

Outcome<void> MeterSession::Open(const std::string& nameOrPath, Completion<void> done) {
    // The name is captured by value because the job runs later, on the worker.
    return Queue<void>([this, nameOrPath] { return OpenNow(nameOrPath); }, std::move(done));
}

Outcome<void> MeterSession::Identify(Completion<void> done) {
    return Queue<void>([this] { return IdentifyNow(); }, std::move(done));
}

// One job, so no other queued operation can run between the opening and the identification.
Outcome<void> MeterSession::Connect(const std::string& nameOrPath, Completion<void> done) {
    return Queue<void>(
        [this, nameOrPath]() -> Status {
            if (Status opened = OpenNow(nameOrPath); !opened.ok()) return opened;
            return IdentifyNow();
        },
        std::move(done));
}

// Always succeeds: DisconnectNow is harmless with no meter.
Outcome<void> MeterSession::Disconnect(Completion<void> done) {
    return Queue<void>(
        [this]() -> Status {
            DisconnectNow();
            return Success();
        },
        std::move(done));
}

// exchange returns the old value, so only the first call queues the final job; a later caller's
// done never runs. The final job disconnects only when the worker runs it rather than cancelling
// it, but done runs in both cases.
void MeterSession::Shutdown(std::function<void()> done) {
    if (shuttingDown_.exchange(true)) return;  // once: the first caller's done runs
    worker_->Stop([this, done = std::move(done)](bool cancelled) {
        if (!cancelled) DisconnectNow();
        if (done) done();
    });
}

// A pending command from an earlier connection is cleared before anything else, even when the call
// is refused.
Status MeterSession::OpenNow(const std::string& nameOrPath) {
    link_->ClearPendingCommand();
    if (link_->IsConnected()) return Fail(Failure::CallerMistake, "A meter is connected already.");
    Status opened = link_->OpenPort(nameOrPath);
    if (opened.ok()) {
        // Readings numbered before this opening are not counted as live by HasLiveReading.
        firstLiveSequence_ = engine_.Readings().NextSequence();
        relay_->MarkConnected();
        std::lock_guard lock(portNameMutex_);
        portName_ = nameOrPath;
    }
    return opened;
}

// The settle wait heeds the stop check, so a stop during it ends as Cancelled before the meter is
// asked.
Status MeterSession::IdentifyNow() {
    if (!link_->IsConnected()) return Fail(Failure::NotConnected, "The port was closed before the meter was asked.");
    WaitFor(timings_.connectSettle);
    if (StopRequested()) return Fail(Failure::Cancelled, "Stopped before the meter was asked.");
    Status exchange = RunPostConnectExchange(*link_);
    if (!exchange.ok()) return exchange;
    // The exchange can succeed while the link closed the port on a later command without reply;
    // what was learnt is still shown before DeviceGone.
    if (!link_->IsConnected()) {
        // What the meter told before it stopped answering is kept and shown.
        observer_.SettingsChanged(true);
        return Fail(Failure::DeviceGone, "The meter stopped answering its identification.");
    }
    Identified();
    return Success();
}

// awaiting_ is cleared and the live sequence reset before readings are taken again. After a loss
// taking_ stays false until the engine's MeterBack below, so the gap is marked before any new
// reading reaches it.
void MeterSession::Identified() {
    awaiting_ = false;
    firstLiveSequence_ = engine_.Readings().NextSequence();
    identified_ = true;
    engine_.MeterBack(std::chrono::system_clock::now());
    if (const std::optional<AlarmNews> back = alarms_.MeterBack(engine_.UnitText())) TellAlarm(*back);
    relay_->SetTaking(true);
    observer_.Connected(PortName());
    observer_.SettingsChanged(true);
    StartOutputs();  // a meter that came back finds them running
}

// outputsStarted_ is set before the starts and stays set when one fails: a failure is told to the
// observer and the other outputs still start.
void MeterSession::StartOutputs() {
    if (outputsStarted_) return;
    outputsStarted_ = true;
    for (const std::unique_ptr<SessionOutput>& output : outputs_) {
        const Status started = output->Start(*this, [this](const std::string& text) { observer_.OutputNews(text); });
        if (!started.ok()) observer_.OutputNews(started.error().text);
    }
}

void MeterSession::StopOutputs() {
    if (!outputsStarted_) return;
    outputsStarted_ = false;
    for (const std::unique_ptr<SessionOutput>& output : outputs_) output->Stop();
}

// Not counted, so a change of outputs leaves CommandInFlight as it was; no completion is given.
Outcome<void> MeterSession::SetOutputs(std::vector<std::unique_ptr<SessionOutput>> outputs) {
    // Kept shared: a job must be copyable, and these are not.
    auto handed = std::make_shared<std::vector<std::unique_ptr<SessionOutput>>>(std::move(outputs));
    return Queue<void>(
        [this, handed]() -> Status {
            const bool running = outputsStarted_;
            StopOutputs();
            outputs_ = std::move(*handed);
            // Outputs that were running restart, which covers a meter that is awaited after a
            // loss, since PortLost does not stop them; otherwise they start only for an
            // identified, connected meter.
            if (running || (identified_ && link_->IsConnected())) StartOutputs();
            return Success();
        },
        {}, Counted::No);
}

// Delayed tries are cancelled first, so none can reopen the port while it is being closed.
void MeterSession::DisconnectNow() {
    worker_->CancelDelayed();  // no more reconnection tries
    StopOutputs();
    alarms_.Forget();
    // The exchange both ends the wait and tells whether there was one, for the Disconnected below.
    const bool wasAwaiting = awaiting_.exchange(false);
    identified_ = false;
    const bool wasConnected = link_->IsConnected();
    if (wasConnected) {
        // Nothing to do when this fails: the port closes all the same.
        (void)link_->WriteRaw(StopStreamingCommand(), MeterLink::Pacing::OneWrite);
        const std::chrono::milliseconds settle = timings_.link.disconnectSettle;
        // With a stop asked for, WaitFor would return at once, so a fixed short sleep gives "*CSU"
        // its time: a 200 ms settle becomes 50 ms.
        if (StopRequested()) {
            std::this_thread::sleep_for(std::min(settle, kStoppingSettle));
        } else {
            WaitFor(settle);
        }
    }
    link_->Close();
    // A second Disconnect finds neither a port nor a wait and tells nothing.
    if (wasConnected || wasAwaiting) observer_.Disconnected();
}

// Example: firstLiveSequence_ 40 and next sequence 40 means no reading since the opening; one
// reading makes it 41 and the view live.
bool MeterSession::HasLiveReading() const {
    return link_->IsConnected() && !awaiting_.load() && engine_.Readings().NextSequence() > firstLiveSequence_.load();
}

std::string MeterSession::PortName() const {
    std::lock_guard lock(portNameMutex_);
    return portName_;
}

// Static: it uses no state of any session.
Status MeterSession::Probe(const std::string& nameOrPath) { return ProbePort(nameOrPath); }

// ---- the meter going away and coming back -------------------------------------------

void MeterSession::PortLost(const std::string& reason, MeterLink::PortLoss loss) {
    // identified_ is exchanged, so only the first loss of an identified meter starts a wait; a
    // port lost before identification is still told as DeviceLost but not awaited.
    if (tryingToReturn_) return;  // a try that failed: the next one follows
    // A meter that stops answering is lost as one that is unplugged: a
    // recording waits for it across the gap instead of just stopping.
    const bool wasIdentified = identified_.exchange(false);
    if (wasIdentified) {
        // Readings stop before the wait is published, so none reaches the engine between the loss
        // and MeterLost.
        relay_->SetTaking(false);
        {
            std::lock_guard lock(awaitedMutex_);
            awaited_ = IdentityOf(State());
        }
        engine_.MeterLost(std::chrono::system_clock::now(),
                          loss == MeterLink::PortLoss::DeviceGone ? "its port went away" : "it stopped answering");
        awaiting_ = true;
        if (const std::optional<AlarmNews> away = alarms_.MeterAway(engine_.UnitText())) TellAlarm(*away);
        // During shutdown no try is scheduled, so the final job is not followed by a reopening.
        if (!shuttingDown_) ScheduleReconnectTry();
    }
    observer_.DeviceLost(reason);
}

// Each try reschedules itself unless the meter is back, the wait has ended or the session is
// shutting down; an OtherMeter result keeps the tries going. DisconnectNow's CancelDelayed ends
// the chain.
void MeterSession::ScheduleReconnectTry() {
    worker_->PostAfter(timings_.reconnectInterval, [this](bool cancelled) {
        if (cancelled || !awaiting_) return;
        if (TryReconnectNow() != MeterReturn::Back && awaiting_ && !shuttingDown_) ScheduleReconnectTry();
    });
}

// The head is left empty, so a meter with the given serial number is taken with any head. The
// first try runs at once in this job; the result is Success whether the meter answered or is now
// awaited.
Outcome<void> MeterSession::AwaitMeter(const std::string& nameOrPath, const std::string& serialNumber,
                                       Completion<void> done) {
    return Queue<void>(
        [this, nameOrPath, serialNumber]() -> Status {
            if (link_->IsConnected() || awaiting_) {
                return Fail(Failure::CallerMistake, "A meter is connected or awaited already.");
            }
            {
                std::lock_guard lock(portNameMutex_);
                portName_ = nameOrPath;
            }
            {
                std::lock_guard lock(awaitedMutex_);
                awaited_ = {serialNumber, std::string()};
            }
            awaiting_ = true;
            if (TryReconnectNow() == MeterReturn::Back) return Success();
            const std::string meter = serialNumber.empty() ? "The meter" : "The meter " + serialNumber;
            observer_.DeviceLost(meter + " is not on " + nameOrPath + ". It is taken as soon as it answers there.");
            if (!shuttingDown_) ScheduleReconnectTry();
            return Success();
        },
        std::move(done));
}

MeterIdentity MeterSession::AwaitedMeter() const {
    std::lock_guard lock(awaitedMutex_);
    return awaited_;
}

// otherMeterDevice_ remembers the device on which another meter answered. Example: another meter
// found on device 7; the next try sees device 7 and returns Away without opening; once the path
// leads to no device or to device 9, the memory is cleared and the port is tried again.
MeterSession::MeterReturn MeterSession::TryReconnectNow() {
    if (link_->IsConnected()) return MeterReturn::Back;
    const std::string port = PortName();
    const std::optional<std::uint64_t> device = SerialPort::DeviceNumber(SerialPort::PortPath(port));
    if (!device || device != otherMeterDevice_) otherMeterDevice_.reset();
    if (!device || otherMeterDevice_) return MeterReturn::Away;

    // Everything from here on, including a port the link closes itself, is neither told to the
    // user nor taken as a new loss.
    QuietTry quiet(*this);
    link_->ClearPendingCommand();
    if (!link_->OpenPort(port).ok()) return MeterReturn::Away;
    relay_->MarkConnected();
    WaitFor(timings_.connectSettle);
    const Status exchange = StopRequested() ? Status(Fail(Failure::Cancelled, "Stopped while waiting for the meter."))
                                            : RunPostConnectExchange(*link_);
    // Closed inside the quiet scope, so a loss this close reports finds tryingToReturn_ still set.
    if (!exchange.ok() || !link_->IsConnected()) {
        link_->Close();
        return MeterReturn::Away;
    }
    const MeterIdentity found = IdentityOf(State());
    const MeterIdentity awaited = AwaitedMeter();
    // The other meter is let go while still quiet, so its closing is not a new loss; the quiet
    // ends only after the device is remembered.
    if (!IsAwaitedMeter(found, awaited)) {
        LetGo();
        otherMeterDevice_ = device;
        quiet.End();
        observer_.Message("Another meter answered on " + port + " (" + Describe(found) +
                          "), not the one awaited there (" + Describe(awaited) +
                          "). Its readings are not taken; the recording stays paused until that meter is back.");
        return MeterReturn::OtherMeter;
    }
    // The quiet ends before Identified, so from here a loss of this port is a new loss that
    // PortLost acts on.
    quiet.End();
    Identified();
    return MeterReturn::Back;
}

// The settle wait heeds the stop check, so a stop can cut it short before the port closes.
void MeterSession::LetGo() {
    (void)link_->WriteRaw(StopStreamingCommand(), MeterLink::Pacing::OneWrite);  // the port closes all the same
    WaitFor(timings_.link.disconnectSettle);
    link_->Close();
}

// ---- the meter's settings ---------------------------------------------------------

Outcome<void> MeterSession::Send(std::vector<MeterCommand> commands, Completion<void> done) {
    // The commands are moved into the job, which runs later on the worker.
    return Queue<void>([this, commands = std::move(commands)] { return SendNow(commands); }, std::move(done));
}

Outcome<void> MeterSession::Toggle(MeterToggle toggle, Completion<void> done) {
    return Queue<void>([this, toggle] { return ToggleNow(toggle); }, std::move(done));
}

Outcome<void> MeterSession::SetToggle(MeterToggle toggle, bool on, Completion<void> done) {
    return Queue<void>([this, toggle, on] { return SetToggleNow(toggle, on); }, std::move(done));
}

Outcome<void> MeterSession::ZeroOffset(Completion<void> done) {
    return Queue<void>([this] { return ZeroOffsetNow(); }, std::move(done));
}

Outcome<int> MeterSession::ApplyLayout(const LayoutRecord& record, Completion<int> done) {
    return Queue<int>([this, record] { return ApplyLayoutNow(record); }, std::move(done));
}

Outcome<void> MeterSession::QueryDevice(Completion<void> done) {
    return Queue<void>([this] { return QueryDeviceNow(); }, std::move(done));
}

Outcome<std::string> MeterSession::AboutDevice(Completion<std::string> done) {
    return Queue<std::string>([this] { return AboutDeviceNow(); }, std::move(done));
}

// A failed send, such as a time-out, stops the loop and is returned; a refusal does not stop it,
// and only the first refusal is kept. Example: three commands, the second answered "E01", the
// third taken: Refused naming the second. Had the third timed out, its failure would be returned
// instead.
Status MeterSession::SendInOrder(std::span<const MeterCommand> commands, bool& anyCompleted) {
    Status refused = Success();
    for (const MeterCommand& command : commands) {
        Status sent = link_->Send(command.text, std::chrono::milliseconds(command.timeoutMs));
        if (sent.ok()) anyCompleted = true;
        if (!sent.ok()) return sent;
        if (refused.ok()) refused = RefusalOf(command.text);
    }
    return refused;
}

// Reads the link's last reply, so it must be called right after the send it judges.
Status MeterSession::RefusalOf(const std::string& command) const {
    const std::string reply = link_->LastReply();
    if (!IsErrorReply(reply)) return Success();
    return Fail(Failure::Refused, "The meter answered \"" + command + "\" with " + reply + ".");
}

// A Refused result still tells SettingsChanged when any command completed.
Status MeterSession::SendNow(std::span<const MeterCommand> commands) {
    bool anyCompleted = false;
    Status sent = SendInOrder(commands, anyCompleted);
    if (anyCompleted) observer_.SettingsChanged(false);
    return sent;
}

// The commands depend on the current state, which is read once, before sending.
Status MeterSession::ToggleNow(MeterToggle toggle) {
    const std::vector<MeterCommand> commands = ToggleCommands(toggle, State());
    bool anyCompleted = false;
    Status sent = SendInOrder(commands, anyCompleted);
    const bool answered = sent.ok() || sent.error().kind == Failure::Refused;
    // The head's figures are read back when the meter answered, even with an error, but not after
    // a time-out.
    if (answered && toggle == MeterToggle::Attenuator) link_->QueryDeviceInfo();
    if (anyCompleted) observer_.SettingsChanged(toggle == MeterToggle::EnergyMode);
    return sent;
}

// Nothing is sent and nothing is told when the setting is already as asked.
Status MeterSession::SetToggleNow(MeterToggle toggle, bool on) {
    if (IsOn(toggle, State()) == on) return Success();
    return ToggleNow(toggle);
}

// In energy mode the zero goes through the relay, so it is dropped while a lost meter is awaited
// and otherwise counted, judged and heard as a reading.
Status MeterSession::ZeroOffsetNow() {
    const ZeroOffsetPlan plan = ZeroOffsetAction(State());
    if (plan.feedZeroReading) relay_->NewValue(0.0f);
    if (!plan.command) return Success();
    return SendNow(std::span(&*plan.command, 1));
}

// Commands that fail or are refused are skipped and the next is sent; only a lost port or a stop
// ends the loop. A stop still returns the count so far, not Cancelled.
Result<int> MeterSession::ApplyLayoutNow(const LayoutRecord& record) {
    if (!link_->IsConnected()) return Fail(Failure::NotConnected, "No meter is connected.");
    int taken = 0;
    {
        SilencedWarnings silenced(*link_);
        for (const MeterCommand& command : ReloadCommands(record)) {
            if (!link_->IsConnected() || StopRequested()) break;
            const Status sent = link_->Send(command.text, std::chrono::milliseconds(command.timeoutMs));
            if (sent.ok() && RefusalOf(command.text).ok()) ++taken;
        }
        // The warnings stay silenced for the read-back as well; the silence ends before the
        // lost-port check below.
        if (link_->IsConnected() && !StopRequested()) link_->QueryDeviceInfo();
    }
    if (!link_->IsConnected()) {
        return Fail(Failure::DeviceGone, "The meter stopped answering while its settings were sent.");
    }
    observer_.SettingsChanged(true);
    return taken;
}

// The query can lose the port, so the connection is checked again after it.
Status MeterSession::QueryDeviceNow() {
    if (!link_->IsConnected()) return Fail(Failure::NotConnected, "No meter is connected.");
    link_->QueryDeviceInfo();
    if (!link_->IsConnected()) return Fail(Failure::DeviceGone, "The meter stopped answering the device query.");
    observer_.SettingsChanged(false);
    return Success();
}

// The version text is read from the device state once the reply has come; a refusal or failure
// returns its error instead.
Result<std::string> MeterSession::AboutDeviceNow() {
    const MeterCommand command = AboutDeviceCommand();
    Status sent = SendNow(std::span(&command, 1));
    if (!sent.ok()) return sent.error();
    return State().versionText;
}

// ---- raw text ----------------------------------------------------------------------

Outcome<void> MeterSession::SendRaw(const std::string& text, Completion<void> done) {
    return Queue<void>([this, text] { return SendRawNow(text); }, std::move(done));
}

Outcome<std::string> MeterSession::SendRawAndCollect(const std::string& text, std::chrono::milliseconds window,
                                                     Completion<std::string> done) {
    return Queue<std::string>([this, text, window] { return SendRawAndCollectNow(text, window); }, std::move(done));
}

// Text over the limit is refused before anything is written.
Status MeterSession::SendRawNow(const std::string& text) {
    if (Status fits = CheckRawText(text); !fits.ok()) return fits;
    return link_->WriteRaw(text, MeterLink::Pacing::ByteByByte);
}

Result<std::string> MeterSession::SendRawAndCollectNow(const std::string& text, std::chrono::milliseconds window) {
    if (Status fits = CheckRawText(text); !fits.ok()) return fits.error();
    // The tap runs on the pump; the text it gathers is read here once the
    // tap is removed, which waits for a call in progress.
    std::string collected;
    link_->SetRawTap([&collected](std::string_view bytes) { collected.append(bytes); });
    Status written = link_->WriteRaw(text, MeterLink::Pacing::ByteByByte);
    // The window is waited only after a good write; a stop ends it early with what arrived so far.
    if (written.ok()) WaitFor(window);
    // The tap appends to a local string, so it is removed before this method returns on any path.
    link_->SetRawTap({});
    if (!written.ok()) return written.error();
    return collected;
}

// ---- recording, statistics and what the windows show ----------------------------------

Status MeterSession::StartRecording(const std::string& path, RecordingKind kind) {
    return engine_.StartSaving(path, kind);
}

void MeterSession::StopRecording() { engine_.StopSaving(); }

void MeterSession::StartStatistics() { engine_.StartStatistics(); }

void MeterSession::StopStatistics() { engine_.StopStatistics(); }

void MeterSession::ApplySampling(const SamplingSettings& settings) { engine_.ApplySampling(settings); }

// Fills the engine from the record; nothing is sent to the meter.
void MeterSession::LoadEngineLayout(const LayoutRecord& record) { LoadEngineBlock(record, engine_); }

void MeterSession::SetView(const ViewChoices& view) { engine_.SetView(view); }

EngineSnapshot MeterSession::RefreshStatisticsProgress() { return engine_.RefreshStatisticsProgress(); }

// ---- listeners to the readings -----------------------------------------------------

int MeterSession::AddReadingListener(ReadingListener listener) { return relay_->AddListener(std::move(listener)); }

void MeterSession::RemoveReadingListener(int id) { relay_->RemoveListener(id); }

// ---- alarms -------------------------------------------------------------------------

Status MeterSession::SetAlarmLimits(const std::optional<AlarmLimits>& limits) { return alarms_.SetLimits(limits); }

// Ids are pre-incremented from 0, so the first alarm listener gets 1.
int MeterSession::AddAlarmListener(AlarmListener listener) {
    std::lock_guard lock(alarmListenersMutex_);
    alarmListeners_.emplace_back(++lastAlarmListenerId_, std::move(listener));
    return lastAlarmListenerId_;
}

void MeterSession::RemoveAlarmListener(int id) {
    std::lock_guard lock(alarmListenersMutex_);
    // An unknown id removes nothing.
    std::erase_if(alarmListeners_, [id](const auto& entry) { return entry.first == id; });
}

// Runs on the thread that fed the reading: the pump, or the worker for a fed zero. When no limits
// are set, the store is not read at all.
void MeterSession::JudgeReading(float value) {
    if (!alarms_.Armed()) return;
    const bool energy = engine_.Store().Read([](const DeviceState& s) { return s.energyMode != 0; });
    for (const AlarmNews& news : alarms_.NewReading(value, energy)) TellAlarm(news);
}

// The note goes into the recording first, then the listeners run under their lock, then the
// observer hears outside it.
void MeterSession::TellAlarm(const AlarmNews& news) {
    engine_.NoteInRecording(AlarmNoteLine(news.event, news.unit, std::chrono::system_clock::to_time_t(news.at)));
    {
        std::lock_guard lock(alarmListenersMutex_);
        for (const auto& [id, listener] : alarmListeners_) listener(news);
    }
    observer_.Alarm(news);
}

}  // namespace corvane
