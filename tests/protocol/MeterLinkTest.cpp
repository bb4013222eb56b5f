/*
 * Exercises MeterLink against a VirtualMeter reached through a device path. Sending a command
 * waits for its reply, acknowledged settings update DeviceState, and error replies warn through
 * the notifier. A reply that never comes, or a device that goes away, closes the port. A pump
 * thread frames incoming bytes into readings for the sink. The fixture builds the link with short
 * timings, and Connect starts a meter, opens its port and starts the pump, in that order. Later
 * tests cover the post-connect exchange, the pump's wake-ups, and writes to a meter that has
 * stopped reading.
 */
#include "protocol/MeterLink.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/PostConnect.h"
#include "protocol/ReplyHandlers.h"
#include "sim/VirtualMeter.h"
#include "tests/support/Printers.h"
#include "tests/support/Recorders.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;
using test::FailureOf;

// Short waits keep the time-out tests quick: AReplyThatNeverComesClosesThePort measures its wait
// against this 400 ms reply time-out.
MeterLinkTimings FastTimings() {
    MeterLinkTimings timings;
    timings.pumpPeriod = milliseconds(5);
    timings.replyTimeout = milliseconds(400);
    timings.disconnectSettle = milliseconds(20);
    return timings;
}

// What the user is told when no reply comes in time from the meter on path:
// the plain sentence, then the link's own words.
std::string NoAnswerMessage(const std::string& path) {
    // The message is built in the same form the link's message takes, so tests can compare whole
    // strings, with kCommunicationProblem after a blank line.
    return "No meter answered on " + path + " in time. Is it switched on, and is this its port?\n\n" +
           kCommunicationProblem;
}

class MeterLinkTest : public ::testing::Test {
protected:
    void Connect(sim::MeterConfig config = {}) {
        // Each call replaces the previous meter, so the looping tests Close the link before
        // calling this again.
        meter_ = std::make_unique<sim::VirtualMeter>(config);
        ASSERT_TRUE(meter_->Start()) << meter_->ErrorText();
        Reconnect();
        link_.StartPump();
    }
    void Reconnect() {
        // Opening the port does not start the pump; Connect does that afterwards.
        const Status opened = link_.OpenPort(meter_->DevicePath());
        ASSERT_TRUE(opened.ok()) << opened.error().text;
    }
    std::vector<std::string> CommandNames() const {
        std::vector<std::string> names;
        // The first four characters are the command's name, so arguments such as "00632" drop out
        // of comparisons.
        for (const std::string& command : meter_->Commands()) names.push_back(command.substr(0, 4));
        return names;
    }

    DeviceStateStore store_;
    test::RecordingSink sink_;
    test::RecordingNotifier notifier_;
    // The link is given references to store_, sink_ and notifier_. They are declared above it, so
    // they are constructed before it.
    MeterLink link_{store_, sink_, notifier_, FastTimings()};
    std::unique_ptr<sim::VirtualMeter> meter_;
};

TEST_F(MeterLinkTest, SendWhileDisconnectedWritesNothing) {
    EXPECT_EQ(FailureOf(link_.SendCommand("*VER")), Failure::NotConnected);
    // The failed send leaves no pending command, so nothing waits for a reply.
    EXPECT_EQ(link_.PendingCommandText(), "");
}

TEST_F(MeterLinkTest, AcknowledgedSettingsStoreWhatWasSent) {
    Connect();
    struct Case {
        std::string command;
        std::function<bool(const DeviceState&)> holds;
    } cases[] = {
        {"*PWC00632", [](const DeviceState& s) { return s.wavelength == 632; }},
        {"*TLC00000002", [](const DeviceState& s) { return s.triggerLevel == 2.0f; }},
        {"*AOB00002.50", [](const DeviceState& s) { return s.maxAnalogOutput == 2.5f; }},
        {"*AOD00012.70", [](const DeviceState& s) { return s.analogOutDelay == 12; }},
        {"*OFF-00000.5", [](const DeviceState& s) { return s.userOffset == 0.5f; }},
        {"*MUL001.06e3", [](const DeviceState& s) { return s.userMultiplier == 1060.0f; }},
        {"*ANF", [](const DeviceState& s) { return s.anticipation == 0; }},
        {"*ANT", [](const DeviceState& s) { return s.anticipation == 1; }},
        {"*CMX", [](const DeviceState& s) { return s.mode == 0 && s.energyMode == 0; }},
        {"*SOU", [](const DeviceState&) { return true; }},
    };
    // These cases check how each sent text is stored: "*OFF-00000.5" stores 0.5 rather than -0.5,
    // "*AOD00012.70" stores the whole number 12, and "*MUL001.06e3" stores 1060.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Passing the command through "%s" keeps it from being read as a format. The state is
        // checked right after the call, so SendCommand returns only once the reply has been
        // handled.
        EXPECT_TRUE(link_.SendCommand("%s", c.command.c_str()).ok());
        EXPECT_TRUE(c.holds(link_.State()));
        EXPECT_EQ(link_.PendingCommandText(), "");
    }
    // None of these settings draws a warning.
    EXPECT_TRUE(notifier_.Warnings().empty());
    // "*SOU" is the last command the meter received, so each case reached it in order.
    EXPECT_EQ(meter_->Commands().back(), "*SOU");
}

TEST_F(MeterLinkTest, ErrorRepliesWarnOnceOrPassSilently) {
    sim::MeterConfig config;
    config.head = sim::HeadKind::Power;
    Connect(config);
    sim::MeterFaults faults;
    faults.errorReply["*CMX"] = "E03";
    faults.errorReply["*TLC"] = "E01";
    meter_->SetFaults(faults);
    struct Case {
        std::string command;
        std::vector<std::string> warnings;
    } cases[] = {
        {"*PWC00100", {kWavelengthNotAvailable}},  // below the head's range
        {"*CMX", {kModeUnavailable}},
        {"*CMW", {}},  // a power head refuses energy quietly
        {"*ATT", {kAttenuatorNotAvailable}},
        {"*TLC00000002", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::size_t before = notifier_.Warnings().size();
        EXPECT_TRUE(link_.SendCommand("%s", c.command.c_str()).ok());
        const std::vector<std::string> all = notifier_.Warnings();
        // Each case compares only the warnings recorded after its own send, cut off at the earlier
        // count.
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.warnings);
    }
    // No refused setting is stored: wavelength, mode and trigger level stay at -1, and attenuator
    // stays at 0.
    const DeviceState state = link_.State();
    EXPECT_EQ(state.wavelength, -1);
    EXPECT_EQ(state.mode, -1);
    EXPECT_EQ(state.attenuator, 0);
    EXPECT_EQ(state.triggerLevel, -1.0f);
}

TEST_F(MeterLinkTest, SuppressedWarningsAreNotShown) {
    Connect();
    link_.SetSuppressWarnings(true);
    // "%.5i" pads 100 to "00100", the same "*PWC00100" that drew kWavelengthNotAvailable above,
    // but this time no warning is shown.
    EXPECT_TRUE(link_.SendCommand("*PWC%.5i", 100).ok());
    EXPECT_TRUE(notifier_.Warnings().empty());
}

TEST_F(MeterLinkTest, IdentificationFillsTheState) {
    sim::MeterConfig config;
    config.firmwareVersion = 1.25f;
    config.name = "QRM-7";
    config.headVersion = 3002;
    config.serialNumber = "S/N:4711";
    config.imageTypeCode = 3001;
    config.imageText = "AB12";
    config.minScale = 14;
    config.wavelength = 532;
    Connect(config);
    ASSERT_TRUE(link_.SendCommand("*VER").ok());
    // QueryDeviceInfo comes after the *VER reply, because the commands it sends depend on the
    // firmware version that *VER stored.
    link_.QueryDeviceInfo();
    const DeviceState state = link_.State();
    EXPECT_FLOAT_EQ(state.firmwareVersion, 1.25f);
    EXPECT_EQ(state.versionText.rfind("Version 1.25", 0), 0u);
    EXPECT_EQ(state.headVersion, 3002);
    EXPECT_EQ(state.detectorName, "QRM-7");
    // A configured minScale of 14 arrives as 6, with scaleShifted set to 1.
    EXPECT_EQ(state.scaleShifted, 1);
    EXPECT_EQ(state.minScale, 6);
    EXPECT_EQ(state.wavelength, 532);
    EXPECT_EQ(state.mode, 0);
    EXPECT_EQ(state.serialNumber, "AB12");  // the memory image's text replaces "S/N:4711"
    // At firmware 1.25, "*F02" and "*SNN" are sent before "*CMD".
    EXPECT_EQ(CommandNames(), (std::vector<std::string>{"*VER", "*F02", "*SNN", "*CMD"}));
}

TEST_F(MeterLinkTest, DeviceQueryFollowsTheFirmwareThresholds) {
    struct Case {
        float firmware;
        std::vector<std::string> noReply;
        std::vector<std::string> commands;
    } cases[] = {
        {1.03f, {}, {"*VER", "*F01", "*CMD"}}, {1.04f, {}, {"*VER", "*F02", "*CMD"}},
        {1.12f, {}, {"*VER", "*F02", "*CMD"}}, {1.13f, {}, {"*VER", "*F02", "*SNN", "*CMD"}},
        {1.04f, {"*F02"}, {"*VER", "*F02"}},  // "*CMD" only after a completed reply
    };
    // Below 1.04 the query uses "*F01", from 1.04 it uses "*F02", and from 1.13 it adds "*SNN".
    // The last case shows that when "*F02" gets no reply, the query stops there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        sim::MeterConfig config;
        config.firmwareVersion = c.firmware;
        // Closing first lets the new meter's port replace the old one.
        link_.Close();
        Connect(config);
        sim::MeterFaults faults;
        faults.noReply = c.noReply;
        meter_->SetFaults(faults);
        ASSERT_TRUE(link_.SendCommand("*VER").ok());
        link_.QueryDeviceInfo();
        EXPECT_EQ(CommandNames(), c.commands);
    }
}

TEST_F(MeterLinkTest, AReadingDuringAPendingCommandIsAReadingToo) {
    Connect();
    sim::MeterFaults faults;
    faults.readingsBeforeReply = 2;
    meter_->SetFaults(faults);
    EXPECT_TRUE(link_.SendCommand("*PWC01064").ok());
    // The ACK after the two readings still completes the command, and both readings reach the
    // sink.
    EXPECT_EQ(link_.State().wavelength, 1064);
    EXPECT_EQ(sink_.Values().size(), 2u);
}

TEST_F(MeterLinkTest, AReplyThatNeverComesClosesThePort) {
    Connect();
    sim::MeterFaults faults;
    faults.noReply = {"*VER"};
    meter_->SetFaults(faults);
    const auto start = std::chrono::steady_clock::now();
    const Status sent = link_.SendCommand("*VER");
    // The call blocks for the whole reply time-out from FastTimings before it fails.
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(400));
    ASSERT_EQ(FailureOf(sent), Failure::TimedOut);
    EXPECT_EQ(sent.error().text, kCommunicationProblem);
    EXPECT_EQ(notifier_.Messages(), std::vector<std::string>{NoAnswerMessage(meter_->DevicePath())});
    EXPECT_FALSE(link_.IsConnected());
    // The timed-out command stays recorded as pending after the port closes.
    EXPECT_EQ(link_.PendingCommandText(), "*VER");
    // Later sends return at once and leave the pending command alone.
    EXPECT_EQ(FailureOf(link_.SendCommand("*TLC00000002")), Failure::NotConnected);
    EXPECT_EQ(link_.PendingCommandText(), "*VER");
}

// Shows the time-out message slowly, as a user reads it, so that the late
// reply is dispatched while the message is up.
class SlowNotifier : public test::RecordingNotifier {
public:
    void ShowMessage(const std::string& text) override {
        RecordingNotifier::ShowMessage(text);
        // exchange sets the flag and returns its old value, so only the first message that
        // contains kCommunicationProblem is slowed.
        if (text.find(kCommunicationProblem) != std::string::npos && !slowedOnce_.exchange(true))
            std::this_thread::sleep_for(milliseconds(300));
    }

private:
    std::atomic<bool> slowedOnce_{false};
};

// The "*TLC" reply is delayed past the 200 ms time-out, so it arrives during the 300 ms the slow
// notifier holds the message. The reply is then applied to "*TLC", and the next command gets none
// of it.
TEST(MeterLinkLateReply, ALateReplyNeverCompletesTheNextCommand) {
    DeviceStateStore store;
    test::RecordingSink sink;
    SlowNotifier notifier;
    MeterLinkTimings timings = FastTimings();
    timings.replyTimeout = milliseconds(200);
    MeterLink link(store, sink, notifier, timings);
    sim::VirtualMeter meter;
    ASSERT_TRUE(meter.Start());
    ASSERT_TRUE(link.OpenPort(meter.DevicePath()).ok());
    link.StartPump();
    sim::MeterFaults faults;
    faults.replyDelay["*TLC"] = milliseconds(250);
    meter.SetFaults(faults);

    // Its "ACK" comes while the message is up.
    EXPECT_EQ(FailureOf(link.SendCommand("*TLC00000002")), Failure::TimedOut);
    // The late ACK is applied to "*TLC", the command it answers, so the trigger level is 2.
    EXPECT_FLOAT_EQ(link.State().triggerLevel, 2.0f);

    ASSERT_TRUE(link.OpenPort(meter.DevicePath()).ok());
    // Clearing the faults removes the reply delay before "*VER" is given no reply.
    faults = {};
    faults.noReply = {"*VER"};
    meter.SetFaults(faults);
    // "*VER" must time out on its own rather than be completed by the earlier ACK.
    EXPECT_EQ(FailureOf(link.SendCommand("*VER")), Failure::TimedOut);
}

TEST_F(MeterLinkTest, ACommandWithoutHandlerCompletesWithAMessageAndThePumpGoesOn) {
    Connect();
    // A command with no handler still returns ok: it completes with a message instead of leaving a
    // pending command.
    EXPECT_TRUE(link_.SendCommand("*XYZ").ok());
    EXPECT_EQ(notifier_.Messages(), std::vector<std::string>{"*XYZ : command not found"});
    EXPECT_EQ(link_.PendingCommandText(), "");
    EXPECT_TRUE(link_.SendCommand("*CAU").ok());
    // After "*CAU" the pump keeps delivering, and three readings must arrive.
    EXPECT_TRUE(sink_.WaitForCount(3, milliseconds(2000)));
}

// Messages are UTF-8 from the link on: the meter's 8-bit text (0xB5, the
// micro sign in Windows-1252) is converted where it enters one.
TEST_F(MeterLinkTest, TheMetersEightBitTextEntersAMessageAsUtf8) {
    Connect();
    EXPECT_TRUE(link_.SendCommand("*XYZ\xB5").ok());
    // The single byte 0xB5 becomes the two-byte UTF-8 sequence C2 B5 inside the message.
    EXPECT_EQ(notifier_.Messages(), std::vector<std::string>{"*XYZ\xC2\xB5 : command not found"});
}

TEST_F(MeterLinkTest, ADeviceThatGoesAwayEndsTheWaitAndClosesThePort) {
    Connect();
    ASSERT_TRUE(link_.SendCommand("*CAU").ok());
    ASSERT_TRUE(sink_.WaitForCount(2, milliseconds(2000)));
    sim::MeterFaults faults;
    faults.noReply = {"*VER"};
    meter_->SetFaults(faults);
    // This thread waits until the meter has seen "*VER", then removes the device while the link
    // waits for the reply.
    std::thread unplug([&] {
        meter_->WaitForCommand("*VER", milliseconds(2000));
        meter_->GoAway();
    });
    const auto start = std::chrono::steady_clock::now();
    const Status sent = link_.SendCommandWithTimeout(5000, "*VER");
    unplug.join();
    // The send ends well before the 5000 ms time-out passed to SendCommandWithTimeout, so the
    // device's loss is what ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(2000));
    EXPECT_EQ(FailureOf(sent), Failure::DeviceGone);
    EXPECT_FALSE(link_.IsConnected());
    ASSERT_TRUE(notifier_.WaitForMessages(1, milliseconds(1000)));  // told by whichever thread saw it first
    // Waiting a little longer before counting lets a duplicate message from the other thread show
    // up.
    std::this_thread::sleep_for(milliseconds(50));
    ASSERT_EQ(notifier_.Messages().size(), 1u);
    const std::string told = notifier_.Messages()[0];
    EXPECT_EQ(told.rfind("The connection to the meter was lost: the meter on " + meter_->DevicePath() + " was", 0), 0u)
        << told;
    EXPECT_NE(told.find("?\n\n"), std::string::npos) << told;  // the system's detail after a blank line
}

TEST_F(MeterLinkTest, FramingOfTheMetersLines) {
    Connect();
    struct Case {
        std::vector<std::string> reads;
        std::vector<float> readings;
    } cases[] = {
        {{"12.5\r\n13", "\r\n"}, {12.5f, 13.0f}},
        {{"  7.25 \t\r\n"}, {7.25f}},
        {{"\r\n\r\n7\r\n"}, {7.0f}},
        {{"\r\n", "8\r\n"}, {8.0f}},
        {{std::string("1\0"
                      "2\0"
                      "3",
                      5),
          "\r\n4\r\n"},
         {4.0f}},  // a NUL inside a line: garbled, not 123
        {{std::string("\0\0"
                      "5\r\n",
                      5)},
         {5.0f}},                                           // NULs before a line are noise
        {{"ACK\r\nVersion 9\r\n-0.5e-3\r\n"}, {-0.0005f}},  // no command pending: replies dropped
    };
    for (const Case& c : cases) {
        const std::size_t before = sink_.Values().size();
        for (const std::string& read : c.reads) {
            // Each read goes out separately, 30 ms apart, so a line split across reads must be
            // joined again, as in "13" followed by "\r\n".
            meter_->SendRaw(read);
            std::this_thread::sleep_for(milliseconds(30));
        }
        ASSERT_TRUE(sink_.WaitForCount(before + c.readings.size(), milliseconds(1000)));
        const std::vector<float> all = sink_.Values();
        EXPECT_EQ(std::vector<float>(all.begin() + static_cast<long>(before), all.end()), c.readings);
    }
    // Across all the cases, only the "1\02\03" line counts as dropped; the replies that arrived
    // with no command pending are not counted.
    EXPECT_EQ(link_.DroppedLines(), 1);  // the line with a NUL inside
}

TEST_F(MeterLinkTest, ALineThatNeverEndsIsBoundedAndTheLinkRecovers) {
    Connect();
    // 200 KiB with no line end must be cut to the buffer's limit. After the "\r\n", 5 is read
    // normally and commands still complete.
    meter_->SendUnendedLine(200 * 1024);
    std::this_thread::sleep_for(milliseconds(300));
    meter_->SendRaw("\r\n5\r\n");
    ASSERT_TRUE(sink_.WaitForCount(1, milliseconds(3000)));
    EXPECT_EQ(sink_.Values().back(), 5.0f);
    EXPECT_TRUE(link_.SendCommand("*VER").ok());
}

TEST_F(MeterLinkTest, RawTextGoesOutAsItStandsAndNeverWhenClosed) {
    Connect();
    // WriteRaw waits for no reply and records no pending command.
    ASSERT_TRUE(link_.WriteRaw("*CSU", MeterLink::Pacing::OneWrite).ok());
    ASSERT_TRUE(meter_->WaitForCommand("*CSU", milliseconds(1000)));
    EXPECT_EQ(link_.PendingCommandText(), "");
    link_.Close();
    const Status closed = link_.WriteRaw("*VER", MeterLink::Pacing::ByteByByte);
    ASSERT_FALSE(closed.ok());
    EXPECT_EQ(closed.error().kind, Failure::NotConnected);
    std::this_thread::sleep_for(milliseconds(50));
    // After Close, the meter has received only the first write.
    EXPECT_EQ(meter_->Received(), "*CSU");
}

TEST_F(MeterLinkTest, ATimeOutTellsThePortLostHandler) {
    std::vector<std::pair<std::string, MeterLink::PortLoss>> lost;
    link_.SetPortLostHandler(
        [&](const std::string& reason, MeterLink::PortLoss loss) { lost.emplace_back(reason, loss); });
    Connect();
    sim::MeterFaults faults;
    faults.noReply = {"*VER"};
    meter_->SetFaults(faults);
    const Status sent = link_.SendCommand("*VER");
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error().kind, Failure::TimedOut);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].first, NoAnswerMessage(meter_->DevicePath()));
    EXPECT_EQ(lost[0].second, MeterLink::PortLoss::NoReply);
    EXPECT_TRUE(notifier_.Messages().empty());  // telling the user is the handler's
    EXPECT_FALSE(link_.IsConnected());
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Both head kinds run the same identification, and only the power head is sent "*CAU" at the end.
TEST_F(MeterLinkTest, PostConnectStartsTheStreamOnlyForNonEnergyHeads) {
    struct Case {
        sim::HeadKind head;
        std::vector<std::string> commands;
    } cases[] = {
        {sim::HeadKind::Power, {"*VER", "*F02", "*SNN", "*CMD", "*CAU"}},
        {sim::HeadKind::Energy, {"*VER", "*F02", "*SNN", "*CMD"}},
    };
    for (const Case& c : cases) {
        sim::MeterConfig config;
        config.head = c.head;
        link_.Close();
        Connect(config);
        EXPECT_TRUE(RunPostConnectExchange(link_).ok());
        EXPECT_EQ(CommandNames(), c.commands);
    }
}

TEST_F(MeterLinkTest, PostConnectStopsWhenTheVersionGetsNoReply) {
    Connect();
    sim::MeterFaults faults;
    faults.noReply = {"*VER"};
    meter_->SetFaults(faults);
    // The exchange stops at the first time-out: no later command goes out, firmware stays -1, and
    // the port closes.
    EXPECT_EQ(FailureOf(RunPostConnectExchange(link_)), Failure::TimedOut);
    EXPECT_EQ(CommandNames(), std::vector<std::string>{"*VER"});
    EXPECT_FLOAT_EQ(link_.State().firmwareVersion, -1.0f);
    EXPECT_FALSE(link_.IsConnected());
}

// The pump sleeps until the port opens and then in poll() until bytes come,
// not for a pump period: with a period far longer than the test, a reading
// still comes through as soon as it is written, after the port was closed
// under the waiting pump and opened again; stopping the pump ends its pause
// at once.
TEST(MeterLinkPump, WakesForBytesForAnOpenedPortAndToStop) {
    MeterLinkTimings timings = FastTimings();
    // A ten-minute period would stall the test if the pump slept for it; the readings must arrive
    // within 10 s.
    timings.pumpPeriod = std::chrono::minutes(10);
    DeviceStateStore store;
    test::RecordingSink sink;
    test::RecordingNotifier notifier;
    sim::VirtualMeter meter;
    ASSERT_TRUE(meter.Start()) << meter.ErrorText();
    MeterLink link{store, sink, notifier, timings};
    link.StartPump();
    ASSERT_TRUE(link.OpenPort(meter.DevicePath()).ok());
    std::this_thread::sleep_for(milliseconds(100));  // lets the pump reach its wait
    // Closing under the waiting pump and opening again must wake it for the new port.
    link.Close();
    ASSERT_TRUE(link.OpenPort(meter.DevicePath()).ok());
    meter.SendBurst(2);
    EXPECT_TRUE(sink.WaitForCount(2, std::chrono::seconds(10)));
    EXPECT_TRUE(notifier.Messages().empty());
}

// A link to a virtual meter that has stopped taking bytes, its line filled
// until it takes nothing more.
struct StalledLine {
    // The link opens, and the pump starts if asked, before the meter stops reading. Then 4096-byte
    // blocks are written until a write fails or 1000 have gone out, which fills the line.
    explicit StalledLine(const MeterLinkTimings& timings, bool pump) : link{store, sink, notifier, timings} {
        EXPECT_TRUE(meter.Start()) << meter.ErrorText();
        EXPECT_TRUE(link.OpenPort(meter.DevicePath()).ok());
        if (pump) link.StartPump();
        sim::MeterFaults stalled;
        stalled.stopReading = true;
        meter.SetFaults(stalled);
        const std::string block(4096, ' ');
        for (int i = 0; i < 1000 && link.WriteRaw(block, MeterLink::Pacing::OneWrite).ok(); ++i) {
        }
    }
    DeviceStateStore store;
    test::RecordingSink sink;
    test::RecordingNotifier notifier;
    // The link is declared after store, sink and notifier, so it is built after them. The meter is
    // started only in the constructor body, once the link exists.
    MeterLink link;
    sim::VirtualMeter meter;
};

// A meter that stops taking bytes: the first byte that cannot go out ends
// the command as a time-out ends it (told once, the port closed), rather than
// each byte of the command waiting in turn and then the reply's time-out.
TEST(MeterLinkStall, ACommandThatCannotGoOutEndsAtTheFirstStalledByte) {
    MeterLinkTimings timings = FastTimings();
    timings.writeTimeout = milliseconds(100);
    timings.rawWriteTimeout = milliseconds(100);
    // A 30 s reply time-out means that an end within 5 s can come only from the 100 ms write
    // time-out.
    timings.replyTimeout = milliseconds(30000);
    StalledLine line(timings, true);
    MeterLink& link = line.link;
    test::RecordingNotifier& notifier = line.notifier;
    ASSERT_TRUE(link.IsConnected());

    const auto start = std::chrono::steady_clock::now();
    const Status sent = link.SendCommand("*OFF00000001");
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(FailureOf(sent), Failure::TimedOut);
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(notifier.Messages(), std::vector<std::string>{NoAnswerMessage(line.meter.DevicePath())});
    EXPECT_LT(took, milliseconds(5000));  // far below the reply's time-out
}

// A stop while the command is still being written ends it at once.
TEST(MeterLinkStall, AStopEndsAStalledWrite) {
    MeterLinkTimings timings = FastTimings();
    timings.rawWriteTimeout = milliseconds(100);
    // No pump runs here, so only the stop check can end the stalled write.
    StalledLine line(timings, false);
    MeterLink& link = line.link;
    test::RecordingNotifier& notifier = line.notifier;
    std::atomic<bool> stop{false};
    // The link polls the stop check while it writes; once it returns true, the send ends as
    // Cancelled.
    link.SetStopCheck([&] { return stop.load(); });
    std::thread stopper([&] {
        std::this_thread::sleep_for(milliseconds(100));
        stop = true;
    });
    const Status sent = link.SendCommand("*OFF00000001");
    stopper.join();
    EXPECT_EQ(FailureOf(sent), Failure::Cancelled);
    // Unlike a time-out, a cancelled send leaves the port open and tells the user nothing.
    EXPECT_TRUE(link.IsConnected());
    EXPECT_TRUE(notifier.Messages().empty());
}

}  // namespace
}  // namespace corvane
