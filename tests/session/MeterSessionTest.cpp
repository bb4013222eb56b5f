/*
 * Checks MeterSession against virtual meters: connecting and disconnecting, commands queued behind
 * one in flight, settings and toggles, the attenuator, zeroing, layouts, raw text, device loss,
 * link faults and reading listeners. Each operation returns a future-like value, and the tests
 * wait on it with get(). The fixture connects with fast timings, then clears the meter's received
 * commands and the observer's events, so a test sees only its own traffic. FaultyMeterRig sets
 * faults on the meter before the session connects, so the handshake already meets them.
 */
#include "session/MeterSession.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim/VirtualMeter.h"
#include "tests/support/FastSessionTimings.h"
#include "tests/support/RecordingObserver.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;

// Also the default for FaultyMeterRig; the stop test copies it and lengthens one timeout.
SessionTimings FastTimings() { return test::FastSessionTimings(); }

class MeterSessionTest : public ::testing::Test {
protected:
    // Each call replaces meter_ with a freshly started meter.
    void StartMeter(sim::MeterConfig config = {}) {
        meter_ = std::make_unique<sim::VirtualMeter>(config);
        ASSERT_TRUE(meter_->Start()) << meter_->ErrorText();
    }
    // Clearing after Connect hides the handshake's commands and its "connected" and
    // "settings+menus" events from the later checks.
    void Connect(sim::MeterConfig config = {}) {
        StartMeter(config);
        const Status connected = session_.Connect(meter_->DevicePath()).get();
        ASSERT_TRUE(connected.ok()) << connected.error().text;
        meter_->ClearReceived();
        observer_.Clear();
    }

    test::RecordingObserver observer_;
    // Declared after observer_, so the session is destroyed before the observer it reports to.
    MeterSession session_{observer_, FastTimings()};
    std::unique_ptr<sim::VirtualMeter> meter_;
};

TEST_F(MeterSessionTest, ConnectIdentifiesTheMeterAndTellsTheFrontEnd) {
    StartMeter();
    ASSERT_TRUE(session_.Connect(meter_->DevicePath()).get().ok());
    EXPECT_TRUE(session_.IsConnected());
    EXPECT_EQ(session_.State().firmwareVersion, 1.25f);
    EXPECT_EQ(session_.PortName(), meter_->DevicePath());
    const std::vector<std::string> events = observer_.Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "connected " + meter_->DevicePath());
    EXPECT_EQ(events[1], "settings+menus");
    // Connecting also sends "*CAU" to the meter.
    EXPECT_TRUE(meter_->WaitForCommand("*CAU", milliseconds(1000)));
}

TEST_F(MeterSessionTest, OpeningAMissingPortSaysWhyAndStaysDisconnected) {
    // Open alone, with no meter behind the path: the error names the port and no event reaches the
    // front end.
    const Status opened = session_.Open("/dev/corvane-no-such-port").get();
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().text.find("/dev/corvane-no-such-port"), std::string::npos);
    EXPECT_FALSE(session_.IsConnected());
    EXPECT_TRUE(observer_.Events().empty());
}

TEST_F(MeterSessionTest, DisconnectSaysStopOnceAndClosesThePort) {
    Connect();
    ASSERT_TRUE(session_.Disconnect().get().ok());
    EXPECT_FALSE(session_.IsConnected());
    // Received joins commands with no separator, so "*CSU" here means exactly one stop was sent.
    EXPECT_EQ(meter_->Received(), "*CSU");
    EXPECT_EQ(observer_.Events(), std::vector<std::string>{"disconnected"});
    // A second Disconnect on a closed session succeeds and sends nothing more.
    ASSERT_TRUE(session_.Disconnect().get().ok());  // harmless when closed
    EXPECT_EQ(meter_->Received(), "*CSU");
}

// Operations return at once and run one after another on the worker: a
// Disconnect asked for while a command waits for its reply follows it, so
// "*CSU" never cuts a command short.
TEST_F(MeterSessionTest, DisconnectFollowsTheCommandInFlight) {
    Connect();
    sim::MeterFaults faults;
    // The 150 ms reply delay keeps "*PWC" waiting while Disconnect is asked for.
    faults.replyDelay["*PWC"] = milliseconds(150);
    meter_->SetFaults(faults);
    Outcome<void> send = session_.Send(MeterCommand{"*PWC00532", 6000});
    ASSERT_TRUE(meter_->WaitForCommand("*PWC", milliseconds(2000)));
    EXPECT_TRUE(session_.CommandInFlight());
    Outcome<void> disconnect = session_.Disconnect();
    // Still connected because the Disconnect waits its turn behind the send.
    EXPECT_TRUE(session_.IsConnected());  // the reply is still on its way
    const Status sent = send.get();
    ASSERT_TRUE(disconnect.get().ok());
    ASSERT_TRUE(sent.ok()) << sent.error().text;
    EXPECT_EQ(session_.State().wavelength, 532);  // the reply was taken before "*CSU"
    EXPECT_FALSE(session_.IsConnected());
    EXPECT_EQ(meter_->Received(), "*PWC00532*CSU");
    // No "message" event, so the command was not cut short by the disconnect.
    for (const std::string& event : observer_.Events())
        EXPECT_EQ(event.rfind("message", 0), std::string::npos) << event;
}

TEST_F(MeterSessionTest, SettingsSendInOrderAndTellTheFrontEnd) {
    Connect();
    const std::vector<MeterCommand> commands = NoneCommands();
    ASSERT_TRUE(session_.Send(commands).get().ok());
    // NoneCommands go out in order: the offset first, then the multiplier.
    EXPECT_EQ(meter_->Received(), "*OFF00000000*MUL00000001");
    EXPECT_EQ(observer_.Events(), std::vector<std::string>{"settings"});
}

TEST_F(MeterSessionTest, TogglesSendOnlyWhatChangesTheState) {
    Connect();
    // Anticipation is on after connecting, so asking for true changes nothing and sends nothing.
    ASSERT_TRUE(session_.State().anticipation != 0);
    ASSERT_TRUE(session_.SetToggle(MeterToggle::Anticipation, true).get().ok());
    EXPECT_EQ(meter_->Received(), "");
    ASSERT_TRUE(session_.SetToggle(MeterToggle::Anticipation, false).get().ok());
    EXPECT_EQ(meter_->Received(), "*ANF");
    EXPECT_EQ(session_.State().anticipation, 0);
}

TEST_F(MeterSessionTest, TheAttenuatorSendsTheWavelengthAgainAndReadsTheHeadBack) {
    sim::MeterConfig config;
    config.head = sim::HeadKind::Photodiode;
    config.headVersion = 3003;
    Connect(config);
    // The meter receives "*ATT", then the wavelength again as "*PWC01064", then a command starting
    // "*F02".
    ASSERT_TRUE(session_.Toggle(MeterToggle::Attenuator).get().ok());
    const std::vector<std::string> commands = meter_->Commands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], "*ATT");
    EXPECT_EQ(commands[1], "*PWC01064");
    EXPECT_EQ(commands[2].substr(0, 4), "*F02");
    EXPECT_EQ(session_.State().attenuator, 1);
}

TEST_F(MeterSessionTest, ZeroOffsetInEnergyModeFeedsAZeroReadingAndSendsNothing) {
    sim::MeterConfig config;
    config.head = sim::HeadKind::Energy;
    config.level = 0.5;
    // With a 60 s pulse period, the reading counted below can only be the one ZeroOffset feeds.
    config.pulsePeriod = milliseconds(60000);  // no pulse comes during the test
    Connect(config);
    const long before = session_.Readings();
    ASSERT_TRUE(session_.ZeroOffset().get().ok());
    // In energy mode, zeroing happens inside the session, with no command to the meter.
    EXPECT_EQ(meter_->Commands(), std::vector<std::string>{});
    EXPECT_GT(session_.Readings(), before);
    EXPECT_EQ(session_.Snapshot().rawValue, 0.0f);
}

TEST_F(MeterSessionTest, ApplyingALayoutSilencesWarningsAndReadsTheHeadBack) {
    Connect();
    LayoutRecord record;
    record.wavelength = 100;  // below the head's range: the meter answers E04
    record.userMultiplier = 1.0f;
    const Result<int> taken = session_.ApplyLayout(record).get();
    ASSERT_TRUE(taken.ok()) << taken.error().text;
    const std::vector<std::string> commands = meter_->Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "*PWC00100"), commands.end());
    EXPECT_EQ(commands.back(), "*CMD");
    for (const std::string& event : observer_.Events())
        EXPECT_EQ(event.rfind("warning", 0), std::string::npos) << event;
    EXPECT_EQ(observer_.Events().back(), "settings+menus");
}

TEST_F(MeterSessionTest, ApplyingALayoutWithoutAMeterSendsNothing) {
    // Without a connection the call fails as NotConnected.
    const Result<int> taken = session_.ApplyLayout(LayoutRecord{}).get();
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error().kind, Failure::NotConnected);
}

TEST_F(MeterSessionTest, RawTextGoesOutAsTypedAndTheAnswerComesBack) {
    Connect();
    // Collects whatever the meter sends back within 300 ms of sending "*VER".
    const Result<std::string> answer = session_.SendRawAndCollect("*VER", milliseconds(300)).get();
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(meter_->Received(), "*VER");
    EXPECT_NE(answer.value().find("Version 1.25"), std::string::npos) << answer.value();
}

TEST_F(MeterSessionTest, ADeviceThatGoesAwayIsReported) {
    Connect();
    meter_->GoAway();
    EXPECT_TRUE(observer_.WaitFor("lost", milliseconds(2000)));
    EXPECT_FALSE(session_.IsConnected());
}

// ---- faults of the link: late replies, a stop, a line that stalls ---------------

// A session on a virtual meter with faults set before it connects.
struct FaultyMeterRig {
    // Faults are set before the session exists; connecting is left to each test.
    explicit FaultyMeterRig(const sim::MeterFaults& faults, SessionTimings timings = FastTimings()) {
        EXPECT_TRUE(meter.Start()) << meter.ErrorText();
        meter.SetFaults(faults);
        session = std::make_unique<MeterSession>(observer, timings);
    }
    // rfind(e, 0) == 0 is a prefix test, so this counts the events that start with "message".
    int Messages() const {
        const std::vector<std::string> events = observer.Events();
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [](const std::string& e) { return e.rfind("message", 0) == 0; }));
    }
    sim::VirtualMeter meter;
    test::RecordingObserver observer;
    std::unique_ptr<MeterSession> session;
};

// "*CAU" takes any line as its reply, so a reading can complete it while its
// "ACK" is still on the way. That "ACK" must not be taken for the reply of
// the next command, here one the meter never answers.
TEST(MeterSessionFaults, ALateReplyIsNeverCreditedToTheNextCommand) {
    struct Case {
        const char* name;
        sim::MeterFaults faults;
    };
    std::vector<Case> cases(2);
    cases[0].name = "ACK 80 ms after a reading";
    cases[0].faults.replyAfterReading = milliseconds(80);
    cases[1].name = "streaming before the session starts";
    cases[1].faults.streaming = true;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "*OFF" is never answered, so the send must time out rather than take a stray ACK as its
        // reply.
        c.faults.noReply = {"*OFF"};
        FaultyMeterRig rig(c.faults);
        const Status connected = rig.session->Connect(rig.meter.DevicePath()).get();
        ASSERT_TRUE(connected.ok()) << connected.error().text;
        const Status sent = rig.session->Send(OffsetCommand(1.0f)).get();
        ASSERT_FALSE(sent.ok());
        EXPECT_EQ(sent.error().kind, Failure::TimedOut);
        // The offset stays 0 because the command never completed.
        EXPECT_EQ(rig.session->State().userOffset, 0.0f);
    }
}

// Ctrl-C while a command waits for a reply that does not come: the send ends
// at once as Cancelled, and the port stays open for "*CSU".
TEST(MeterSessionFaults, AStopEndsAWaitAtOnce) {
    sim::MeterFaults faults;
    faults.noReply = {"*SOU"};
    SessionTimings timings = FastTimings();
    // With a 60 s timeout, only the stop check can end the wait within the test.
    timings.link.replyTimeout = milliseconds(60000);  // never reached
    FaultyMeterRig rig(faults, timings);
    ASSERT_TRUE(rig.session->Connect(rig.meter.DevicePath()).get().ok());
    std::atomic<bool> stop{false};
    rig.session->SetStopCheck([&] { return stop.load(); });
    // Sets the stop only after the meter has received "*SOU", which ZeroOffset sends here, so the
    // stop lands during the wait for its reply.
    std::thread stopper([&] {
        rig.meter.WaitForCommand("*SOU", milliseconds(5000));
        stop = true;
    });
    const Status zeroed = rig.session->ZeroOffset().get();
    stopper.join();
    ASSERT_FALSE(zeroed.ok());
    EXPECT_EQ(zeroed.error().kind, Failure::Cancelled);
    EXPECT_TRUE(rig.session->IsConnected());
    // A cancelled send reports no "message" event.
    EXPECT_EQ(rig.Messages(), 0);
    // Cleared so the stop check no longer reports a stop while the session disconnects.
    stop = false;
    (void)rig.session->Disconnect().get();
    EXPECT_TRUE(rig.meter.WaitForCommand("*CSU", milliseconds(2000)));
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(MeterSessionListeners, EveryReadingReachesEachListenerUntilItIsRemoved) {
    sim::VirtualMeter meter;
    ASSERT_TRUE(meter.Start());
    test::RecordingObserver observer;
    MeterSession session(observer, FastTimings());
    std::mutex mutex;
    std::vector<TakenReading> first;
    std::vector<TakenReading> second;
    // Listeners are called off the test thread, so both vectors are guarded by one mutex.
    const int firstId = session.AddReadingListener([&](const TakenReading& r) {
        std::lock_guard lock(mutex);
        first.push_back(r);
    });
    session.AddReadingListener([&](const TakenReading& r) {
        std::lock_guard lock(mutex);
        second.push_back(r);
    });
    ASSERT_TRUE(session.Connect(meter.DevicePath()).get().ok());
    // Waits up to 300 × 10 ms = 3 s for at least three readings.
    for (int i = 0; i < 300 && session.Readings() < 3; ++i) std::this_thread::sleep_for(milliseconds(10));
    session.RemoveReadingListener(firstId);
    const std::size_t heardBeforeRemoval = [&] {
        std::lock_guard lock(mutex);
        return first.size();
    }();
    const long taken = session.Readings();
    for (int i = 0; i < 300 && session.Readings() < taken + 2; ++i) std::this_thread::sleep_for(milliseconds(10));
    (void)session.Disconnect().get();

    std::lock_guard lock(mutex);
    EXPECT_EQ(first.size(), heardBeforeRemoval);
    // The listener that stayed heard every reading the session counted, up to disconnect.
    ASSERT_EQ(static_cast<long>(second.size()), session.Readings());
    EXPECT_EQ(second.back().value, session.Snapshot().rawValue);
    EXPECT_FALSE(second.back().energy);
    // secondsSinceConnect never decreases from one reading to the next.
    for (std::size_t i = 1; i < second.size(); ++i)
        EXPECT_GE(second[i].secondsSinceConnect, second[i - 1].secondsSinceConnect);
}

}  // namespace
}  // namespace corvane
