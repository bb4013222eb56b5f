// A session's alarms on the virtual meter: its level crosses the band and
// comes back, with noise at the edge and a level that stays inside the limit
// but not by the hysteresis; each real excursion is told once, and its end
// once, to the listeners, the observer and the recording.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "measure/AlarmText.h"
#include "session/MeterSession.h"
#include "sim/VirtualMeter.h"
#include "tests/measure/EngineTestSupport.h"
#include "tests/support/FastSessionTimings.h"
#include "tests/support/RecordingObserver.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;

// What an alarm listener heard, waited on from the test's thread.
class HeardAlarms {
public:
    void Add(const AlarmNews& news) {
        {
            std::lock_guard lock(mutex_);
            heard_.push_back(news);
        }
        changed_.notify_all();
    }
    bool WaitForCount(std::size_t count, milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return heard_.size() >= count; });
    }
    std::vector<AlarmNews> All() const {
        std::lock_guard lock(mutex_);
        return heard_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<AlarmNews> heard_;
};

class AlarmSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Ok());
        sim::MeterConfig config;
        config.MakeSteady();
        config.level = 0.0123;
        config.readingPeriod = milliseconds(20);
        meter_ = std::make_unique<sim::VirtualMeter>(config);
        ASSERT_TRUE(meter_->Start()) << meter_->ErrorText();
        listener_ = session_.AddAlarmListener([this](const AlarmNews& news) { heard_.Add(news); });
    }
    void TearDown() override { session_.RemoveAlarmListener(listener_); }

    // The meter reads level for a while: long enough for the session to take it.
    void ReadFor(double level, milliseconds time) {
        meter_->SetLevel(level);
        std::this_thread::sleep_for(time);
    }

    test::TempFolder folder_;
    const std::string dataPath_ = folder_.File("run.dat");
    std::unique_ptr<sim::VirtualMeter> meter_;
    test::RecordingObserver observer_;
    MeterSession session_{observer_, test::FastSessionTimings()};
    HeardAlarms heard_;
    int listener_ = 0;
};

TEST_F(AlarmSessionTest, EachExcursionIsToldOnceAndItsEndOnceEverywhere) {
    AlarmLimits limits;
    limits.band.high = 0.0129;
    limits.bandDamping = {.holdSeconds = 0.3, .hysteresis = 0.02};  // clears at 12.642 mW or below
    ASSERT_TRUE(session_.SetAlarmLimits(limits).ok());
    SamplingSettings sampling;
    sampling.sampleRate = 0;  // every reading
    session_.ApplySampling(sampling);
    ASSERT_TRUE(session_.StartRecording(dataPath_, RecordingKind::Raw).ok());
    ASSERT_TRUE(session_.Connect(meter_->DevicePath()).get().ok());

    // Noise at the edge: readings beyond the limit that do not last the hold time.
    ReadFor(0.0123, milliseconds(200));
    meter_->SendRaw("0.01295\r\n0.01285\r\n0.01297\r\n0.01291\r\n");
    ReadFor(0.0123, milliseconds(200));
    meter_->SendRaw("0.01295\r\n");
    ReadFor(0.0123, milliseconds(200));
    EXPECT_TRUE(heard_.All().empty());

    // The first excursion; back inside the limit but not by the hysteresis,
    // for twice the hold time, it is still an alarm.
    ReadFor(0.0135, milliseconds(100));
    ASSERT_TRUE(heard_.WaitForCount(1, milliseconds(2000)));
    ASSERT_EQ(session_.ActiveAlarms().size(), 1u);
    ReadFor(0.0128, milliseconds(600));
    EXPECT_EQ(heard_.All().size(), 1u);
    EXPECT_EQ(session_.ActiveAlarms().size(), 1u);
    ReadFor(0.0123, milliseconds(100));
    ASSERT_TRUE(heard_.WaitForCount(2, milliseconds(2000)));
    EXPECT_TRUE(session_.ActiveAlarms().empty());

    // The second.
    ReadFor(0.0131, milliseconds(100));
    ASSERT_TRUE(heard_.WaitForCount(3, milliseconds(2000)));
    ReadFor(0.0123, milliseconds(100));
    ASSERT_TRUE(heard_.WaitForCount(4, milliseconds(2000)));
    ReadFor(0.0123, milliseconds(200));
    session_.StopRecording();

    const std::vector<AlarmNews> heard = heard_.All();
    std::vector<std::string> told;
    for (const AlarmNews& news : heard) told.push_back(AlarmWhat(news.event, news.unit));
    EXPECT_EQ(told,
              (std::vector<std::string>{"reading 13.50 mW above 12.90 mW", "reading 12.30 mW back below 12.90 mW",
                                        "reading 13.10 mW above 12.90 mW", "reading 12.30 mW back below 12.90 mW"}));
    std::vector<std::string> observed;
    for (const std::string& event : observer_.Events()) {
        if (event.rfind("alarm ", 0) == 0) observed.push_back(event.substr(6));
    }
    EXPECT_EQ(observed, told);

    // The recording holds each as a note, where it was told, at the time of
    // the reading that began it.
    std::vector<std::string> notes;
    for (const std::string& line : test::Lines(test::ReadText(dataPath_))) {
        if (line.rfind("# ", 0) == 0) notes.push_back(line + "\r\n");
    }
    ASSERT_EQ(notes.size(), 4u);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i], AlarmNoteLine(heard[i].event, "W", std::chrono::system_clock::to_time_t(heard[i].at)));
    }
    const std::regex crossing(R"(# alarm: reading 13\.50 mW above 12\.90 mW at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\r\n)");
    EXPECT_TRUE(std::regex_match(notes[0], crossing)) << notes[0];
    const std::regex cleared(
        R"(# alarm cleared: reading 12\.30 mW back below 12\.90 mW at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\r\n)");
    EXPECT_TRUE(std::regex_match(notes[1], cleared)) << notes[1];
    // Each is timed by the reading that began it: the first at 13.50 mW came
    // at least the hold time and the 600 ms at 12.80 mW before the first
    // back at 12.30 mW.
    EXPECT_GE(heard[1].at - heard[0].at, milliseconds(900));
}

TEST_F(AlarmSessionTest, RefusedLimitsChangeNothing) {
    AlarmLimits limits;
    limits.band.high = 0.0129;
    ASSERT_TRUE(session_.SetAlarmLimits(limits).ok());
    AlarmLimits upsideDown;
    upsideDown.band = {.low = 0.013, .high = 0.012, .unit = ""};
    const Status refused = session_.SetAlarmLimits(upsideDown);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(session_.AlarmLimitsSet(), limits);
    ASSERT_TRUE(session_.SetAlarmLimits(std::nullopt).ok());
    EXPECT_FALSE(session_.AlarmLimitsSet());
}

}  // namespace
}  // namespace corvane
