// A meter reached through a link (as udev's /dev/serial/by-id links are)
// goes away and comes back on another pseudo-terminal; the test re-points
// the link as udev would.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "files/RecordingSidecar.h"
#include "session/MeterSession.h"
#include "sim/VirtualMeter.h"
#include "tests/measure/EngineTestSupport.h"
#include "tests/support/FastSessionTimings.h"
#include "tests/support/RecordingObserver.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;

SessionTimings ReconnectTimings() {
    SessionTimings timings = test::FastSessionTimings();
    timings.reconnectInterval = milliseconds(20);
    return timings;
}

class ReconnectTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Ok()); }

    // A new virtual meter behind the link.
    sim::VirtualMeter& Plug(sim::MeterConfig config = {}) {
        meters_.push_back(std::make_unique<sim::VirtualMeter>(config));
        sim::VirtualMeter& meter = *meters_.back();
        EXPECT_TRUE(meter.Start()) << meter.ErrorText();
        const std::string fresh = link_ + ".new";
        std::filesystem::create_symlink(meter.DevicePath(), fresh);
        std::filesystem::rename(fresh, link_);  // replaces the old link in one step
        return meter;
    }
    // Waits until the session has taken every reading the meter sent so far,
    // then takes the meter away, so that none is in flight.
    void Unplug(sim::VirtualMeter& meter, long takenBefore) {
        for (int i = 0; i < 400 && session_.Readings() - takenBefore < 3; ++i)
            std::this_thread::sleep_for(milliseconds(5));
        const long taken = session_.Readings();
        for (int i = 0; i < 400 && session_.Readings() == taken; ++i) std::this_thread::sleep_for(milliseconds(1));
        meter.GoAway();
        ASSERT_TRUE(observer_.WaitFor("lost", milliseconds(2000)));
        observer_.Clear();
    }
    // The session tries the port by itself every interval: waits until it
    // has the meter back (the observer hears "connected").
    bool WaitUntilBack() { return observer_.WaitFor("connected", milliseconds(5000)); }
    // Some tries' time, for a test that wants to see nothing happen.
    void LetItTry() { std::this_thread::sleep_for(session_.ReconnectInterval() * 5); }
    std::vector<std::string> DataLines() const {
        session_.Engine().WaitForDataFile();
        return test::Lines(test::ReadText(dataPath_));
    }

    test::TempFolder folder_;
    const std::string link_ = folder_.File("meter");
    const std::string dataPath_ = folder_.File("data.dat");
    std::vector<std::unique_ptr<sim::VirtualMeter>> meters_;
    test::RecordingObserver observer_;
    MeterSession session_{observer_, ReconnectTimings()};
};

// Raw readings with time stamps: each segment between gap lines steps 0.1 s
// from one line to the next, and the stamps jump across a gap.
struct Segments {
    std::vector<std::vector<double>> stamps{{}};
    std::vector<std::string> gapLines;
    std::vector<std::string> others;
};

Segments Split(const std::vector<std::string>& lines) {
    Segments segments;
    for (const std::string& line : lines) {
        double seconds = 0;
        double value = 0;
        if (line.rfind("# meter lost at ", 0) == 0) {
            segments.gapLines.push_back(line);
            segments.stamps.emplace_back();
        } else if (std::sscanf(line.c_str(), "%lf\t%lf", &seconds, &value) == 2) {
            segments.stamps.back().push_back(seconds);
        } else {
            segments.others.push_back(line);
        }
    }
    return segments;
}

TEST_F(ReconnectTest, ARecordingGoesOnAcrossTwoGapsWithEveryReadingOnce) {
    SamplingSettings sampling;
    sampling.sampleRate = 0;  // every reading
    sampling.timeStamp = 1;
    session_.ApplySampling(sampling);
    ASSERT_TRUE(session_.StartRecording(dataPath_, RecordingKind::Raw).ok());
    std::vector<sim::VirtualMeter*> used{&Plug()};
    ASSERT_TRUE(session_.Connect(link_).get().ok());

    for (int gap = 0; gap < 2; ++gap) {
        Unplug(*used.back(), session_.Readings());
        EXPECT_TRUE(session_.AwaitingMeter());
        EXPECT_FALSE(session_.IsConnected());
        std::this_thread::sleep_for(milliseconds(300));  // tries while the link leads nowhere
        EXPECT_TRUE(session_.AwaitingMeter());
        used.push_back(&Plug());
        ASSERT_TRUE(WaitUntilBack());
        EXPECT_FALSE(session_.AwaitingMeter());
        EXPECT_EQ(observer_.Events().at(0), "connected " + link_);
    }
    Unplug(*used.back(), session_.Readings());  // the last meter too, so that its count is final
    session_.StopRecording();

    const Segments file = Split(DataLines());
    EXPECT_TRUE(file.others.empty()) << file.others.front();
    ASSERT_EQ(file.gapLines.size(), 3u);  // two gaps, and the one the recording ended in
    const std::regex gapLine(R"(# meter lost at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d, back at \d\d:\d\d:\d\d \(\d+\.\d s\))");
    EXPECT_TRUE(std::regex_match(file.gapLines[0], gapLine)) << file.gapLines[0];
    EXPECT_TRUE(std::regex_match(file.gapLines[1], gapLine)) << file.gapLines[1];
    EXPECT_TRUE(std::regex_match(
        file.gapLines[2], std::regex(R"(# meter lost at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \(its port went away\))")));
    ASSERT_EQ(file.stamps.size(), 4u);
    EXPECT_TRUE(file.stamps[3].empty());
    long lines = 0;
    for (std::size_t segment = 0; segment < used.size(); ++segment) {
        const std::vector<double>& stamps = file.stamps[segment];
        ASSERT_FALSE(stamps.empty()) << "segment " << segment;
        // Every reading the meter sent while connected, once. A meter that
        // comes back may send its first reading while it is being
        // identified, before it is known to be the same meter: that one is
        // not taken.
        const long sent = used[segment]->ReadingsSent();
        EXPECT_LE(static_cast<long>(stamps.size()), sent) << "segment " << segment;
        EXPECT_GE(static_cast<long>(stamps.size()), sent - (segment == 0 ? 0 : 1)) << "segment " << segment;
        for (std::size_t i = 1; i < stamps.size(); ++i) {
            ASSERT_NEAR(stamps[i] - stamps[i - 1], 0.1, 1e-6) << "segment " << segment << ", line " << i;
        }
        if (segment > 0) {
            EXPECT_GE(stamps.front() - file.stamps[segment - 1].back(), 0.3) << "the gap shows as a jump";
        }
        lines += static_cast<long>(stamps.size());
    }
    EXPECT_EQ(lines, session_.Readings());

    // One recording across the gaps, described once and ended once, with
    // every line of the file (readings and gap lines).
    const Result<RecordingSidecar> sidecar = ReadRecordingSidecar(RecordingSidecarPath(dataPath_));
    ASSERT_TRUE(sidecar.ok()) << sidecar.error().text;
    ASSERT_EQ(sidecar.value().recordings.size(), 1u);
    const RecordingDescription& recording = sidecar.value().recordings[0];
    ASSERT_TRUE(recording.end);
    EXPECT_EQ(recording.end->linesWritten, DataLines().size());
    EXPECT_EQ(recording.end->dataFileEnd, std::filesystem::file_size(dataPath_));
}

// A meter that goes away is an alarm of its own, told at once and ended when
// it is back, in the recording around the gap's line.
TEST_F(ReconnectTest, AMeterAwayIsAnAlarmUntilItIsBack) {
    AlarmLimits limits;
    limits.band.high = 1.0;
    ASSERT_TRUE(session_.SetAlarmLimits(limits).ok());
    ASSERT_TRUE(session_.StartRecording(dataPath_, RecordingKind::Raw).ok());
    sim::VirtualMeter& first = Plug();
    ASSERT_TRUE(session_.Connect(link_).get().ok());
    Unplug(first, session_.Readings());  // told before the loss, which Unplug waits for
    ASSERT_EQ(session_.ActiveAlarms().size(), 1u);
    EXPECT_EQ(session_.ActiveAlarms()[0].event.kind, AlarmKind::MeterAway);
    Plug();
    ASSERT_TRUE(WaitUntilBack());
    ASSERT_TRUE(observer_.WaitFor("alarm meter back", milliseconds(1000)));
    EXPECT_TRUE(session_.ActiveAlarms().empty());
    session_.StopRecording();

    std::vector<std::string> notes;
    for (const std::string& line : DataLines()) {
        if (line.rfind("# ", 0) == 0) notes.push_back(line);
    }
    const std::string at = R"( at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_TRUE(std::regex_match(notes[0], std::regex("# alarm: meter away" + at))) << notes[0];
    EXPECT_EQ(notes[1].rfind("# meter lost at ", 0), 0u) << notes[1];
    EXPECT_TRUE(std::regex_match(notes[2], std::regex("# alarm cleared: meter back" + at))) << notes[2];
}

TEST_F(ReconnectTest, AnotherMeterOnThePortIsLetGoAndTheRecordingStaysPaused) {
    sim::VirtualMeter& first = Plug();
    ASSERT_TRUE(session_.Connect(link_).get().ok());
    Unplug(first, session_.Readings());
    sim::MeterConfig other;
    other.serialNumber = "S/N:999001";
    other.imageText = "999001";  // the head's memory carries the serial number too
    sim::VirtualMeter& stranger = Plug(other);
    ASSERT_TRUE(observer_.WaitFor("message", milliseconds(5000)));
    EXPECT_TRUE(stranger.WaitForCommand("*CSU", milliseconds(1000)));
    EXPECT_TRUE(session_.AwaitingMeter());
    EXPECT_TRUE(session_.Engine().MeterAway());

    // While it stays, it is left alone and none of its readings is taken.
    const long taken = session_.Readings();
    stranger.ClearReceived();
    LetItTry();
    EXPECT_EQ(stranger.Received(), "");
    EXPECT_EQ(session_.Readings(), taken);
    EXPECT_TRUE(session_.AwaitingMeter());

    Plug();
    ASSERT_TRUE(WaitUntilBack());
    std::vector<std::string> told;
    for (const std::string& event : observer_.Events()) {
        if (event.rfind("message", 0) == 0) told.push_back(event);
    }
    ASSERT_EQ(told.size(), 1u);  // once, for the other meter; failed tries say nothing
    EXPECT_NE(told[0].find("serial number 999001"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("serial number 204711"), std::string::npos) << told[0];
}

// A reply that does not come loses the meter as an unplug does: the session
// waits for it and takes the same meter back when it answers again.
TEST_F(ReconnectTest, AMeterThatStopsAnsweringIsAwaitedAndDisconnectEndsTheWait) {
    sim::VirtualMeter& meter = Plug();
    ASSERT_TRUE(session_.Connect(link_).get().ok());
    sim::MeterFaults faults;
    faults.noReply = {"*PWC"};
    meter.SetFaults(faults);
    observer_.Clear();
    EXPECT_FALSE(session_.Send(MeterCommand{"*PWC00532", 300}).get().ok());
    EXPECT_FALSE(session_.IsConnected());
    EXPECT_TRUE(session_.AwaitingMeter()) << "a reply that did not come is a lost meter";
    EXPECT_EQ(session_.AwaitedMeter().serialNumber, "204711");
    ASSERT_TRUE(WaitUntilBack());
    EXPECT_TRUE(session_.IsConnected());
    ASSERT_TRUE(session_.Disconnect().get().ok());

    sim::VirtualMeter& next = Plug();
    ASSERT_TRUE(session_.Connect(link_).get().ok());
    observer_.Clear();
    Unplug(next, session_.Readings());
    EXPECT_TRUE(session_.AwaitingMeter());
    ASSERT_TRUE(session_.Disconnect().get().ok());
    EXPECT_FALSE(session_.AwaitingMeter());
    Plug();
    LetItTry();  // the wait has ended: nothing tries the port any more
    EXPECT_EQ(observer_.Events(), std::vector<std::string>{"disconnected"});
    EXPECT_FALSE(session_.IsConnected());
}

// A meter a set-up names that is not there yet is awaited on its port: a
// stranger that answers there is let go, the meter of the serial number
// asked for is taken when it comes.
TEST_F(ReconnectTest, AMeterNotThereYetIsAwaitedByItsSerialNumber) {
    ASSERT_TRUE(session_.AwaitMeter(link_, "204712").get().ok());
    ASSERT_TRUE(observer_.WaitFor("lost", milliseconds(2000)));
    EXPECT_TRUE(session_.AwaitingMeter());
    EXPECT_FALSE(session_.AwaitMeter(link_, "204712").get().ok()) << "one wait at a time";

    sim::VirtualMeter& stranger = Plug(sim::MeterConfig::Numbered(0));
    ASSERT_TRUE(observer_.WaitFor("message", milliseconds(5000)));
    EXPECT_TRUE(stranger.WaitForCommand("*CSU", milliseconds(1000)));
    EXPECT_TRUE(session_.AwaitingMeter());

    Plug(sim::MeterConfig::Numbered(1));
    ASSERT_TRUE(WaitUntilBack());
    EXPECT_TRUE(session_.IsConnected());
    EXPECT_EQ(session_.State().serialNumber, "204712");
    const long taken = session_.Readings();
    for (int i = 0; i < 400 && session_.Readings() == taken; ++i) std::this_thread::sleep_for(milliseconds(5));
    EXPECT_GT(session_.Readings(), taken);
}

}  // namespace
}  // namespace corvane
