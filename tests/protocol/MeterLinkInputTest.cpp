#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/MeterLink.h"
#include "sim/VirtualMeter.h"
#include "tests/support/Recorders.h"

namespace corvane {
namespace {

using namespace std::string_literals;

// A link and what it tells; with no port, it is fed bytes as if its pump had
// read them.
struct LinkRig {
    explicit LinkRig(MeterLinkTimings timings = {}) : link(store, sink, notifier, timings) {}
    void Feed(const std::string& bytes) { link.TakeInput(bytes.data(), bytes.size()); }

    DeviceStateStore store;
    test::RecordingSink sink;
    test::RecordingNotifier notifier;
    MeterLink link;
};

TEST(MeterLinkInput, OnlyAWholeNumberIsAReadingAndGarbleIsCounted) {
    struct Case {
        std::string line;
        std::vector<float> readings;
        long dropped;
    } cases[] = {
        {"0.0123", {0.0123f}, 0}, {"nan", {}, 1},   {"1e999", {}, 1},     {"12.3.4", {}, 1}, {"0x10", {}, 1},
        {"1,5", {}, 1},           {"12 mW", {}, 1}, {"#?garbage", {}, 1}, {"ACK", {}, 0},  // a reply with no command
                                                                                           // pending: dropped, but not
                                                                                           // garbled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LinkRig rig;
        rig.Feed(c.line + "\r\n");
        EXPECT_EQ(rig.sink.Values(), c.readings);
        EXPECT_EQ(rig.link.DroppedLines(), c.dropped);
    }
}

// "0.0", NUL, "17" is no 0.017: a NUL inside a line garbles it, one before
// a line is noise.
TEST(MeterLinkInput, ANulInsideAReadingGarblesItAndOneBeforeIsNoise) {
    LinkRig rig;
    std::string read;
    for (char last = '0'; last <= '9'; ++last) read += "0.0\0"s + "1" + last + "\r\n";
    read += "\0"s + "0.02\r\n";
    rig.Feed(read);
    EXPECT_EQ(rig.sink.Values(), std::vector<float>{0.02f});
    EXPECT_EQ(rig.link.DroppedLines(), 10);
}

TEST(MeterLinkInput, RepliesWithANulBeforeEachLineCompleteTheirCommands) {
    sim::VirtualMeter meter;
    ASSERT_TRUE(meter.Start()) << meter.ErrorText();
    sim::MeterFaults faults;
    faults.nulBytesInReplies = true;
    meter.SetFaults(faults);
    MeterLinkTimings timings;
    timings.pumpPeriod = std::chrono::milliseconds(5);
    timings.replyTimeout = std::chrono::milliseconds(1000);
    LinkRig rig(timings);
    MeterLink& link = rig.link;
    ASSERT_TRUE(link.OpenPort(meter.DevicePath()).ok());
    link.StartPump();

    ASSERT_TRUE(link.SendCommand("*VER").ok());
    EXPECT_EQ(link.State().versionText, "Version 1.25 Corvane virtual meter");
    // The memory image comes as several lines in one go, each with its NUL.
    ASSERT_TRUE(link.SendCommand("*CMD").ok());
    EXPECT_EQ(link.State().serialNumber, "204711");
    EXPECT_EQ(link.DroppedLines(), 0);
}

}  // namespace
}  // namespace corvane
