#include "session/PortSearch.h"

#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "serial/SerialPort.h"
#include "sim/VirtualMeter.h"
#include "tests/support/PtyPair.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;
using Indices = std::vector<std::size_t>;

void WaitUntil(const std::function<bool()>& condition) {
    while (!condition()) std::this_thread::sleep_for(milliseconds(1));
}

// A search with a probe of our own, recording the ports it came to.
struct Search {
    std::optional<std::size_t> Run(const std::vector<std::string>& ports, const PortProbeFunction& probe) {
        options.probing = [this](std::size_t index) { reached.push_back(index); };
        return FindMeter(ports, probe, options);
    }
    PortSearchOptions options;
    Indices reached;
};

TEST(PortSearch, AnswersTheFirstMeterAndComesToThePortsBeforeIt) {
    const struct Case {
        const char* name;
        std::string answers;  // per port: 'y' a meter answers, 'n' none
        std::size_t probesAtOnce;
        std::optional<std::size_t> found;
        Indices reached;
    } cases[] = {
        {"no meter", "nnn", kMaxProbesAtOnce, std::nullopt, {0, 1, 2}},
        {"no ports", "", kMaxProbesAtOnce, std::nullopt, {}},
        {"two meters", "nyny", kMaxProbesAtOnce, 1, {0, 1}},
        {"one probe at a time", "nyny", 1, 1, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ports;
        for (std::size_t i = 0; i < c.answers.size(); ++i) ports.push_back(std::to_string(i));
        std::mutex mutex;
        Indices probed;
        const auto probe = [&](const std::string& port, const std::function<bool()>&) {
            const std::size_t index = std::stoul(port);
            std::lock_guard lock(mutex);
            probed.push_back(index);
            return c.answers[index] == 'y';
        };
        Search search;
        search.options.maxProbesAtOnce = c.probesAtOnce;
        EXPECT_EQ(search.Run(ports, probe), c.found);
        EXPECT_EQ(search.reached, c.reached);
        // One at a time, the ports are probed in order and none after the meter.
        if (c.probesAtOnce == 1) {
            EXPECT_EQ(probed, c.reached);
        }
    }
}

// The meter on the third port answers while the first two ports are still
// being probed; the second port has a meter too, and is the answer.
TEST(PortSearch, ALaterPortThatAnswersFirstWaitsForThePortsBeforeIt) {
    const std::vector<std::string> ports = {"first", "second", "third"};
    std::atomic<bool> thirdAnswered{false};
    const auto probe = [&](const std::string& port, const std::function<bool()>& stopRequested) {
        if (port == "third") {
            thirdAnswered = true;
            return true;
        }
        WaitUntil([&] { return thirdAnswered.load(); });
        // Long enough for a search that takes the first answer to take it.
        const auto settled = std::chrono::steady_clock::now() + milliseconds(50);
        WaitUntil([&] { return stopRequested() || std::chrono::steady_clock::now() >= settled; });
        return port == "second";
    };
    Search search;
    EXPECT_EQ(search.Run(ports, probe), 1u);
    EXPECT_EQ(search.reached, (Indices{0, 1}));
}

// The probes never answer: only the stop ends them, and the search.
TEST(PortSearch, AStopEndsTheSearchAndItsRunningProbes) {
    const std::vector<std::string> ports = {"first", "second", "third"};
    std::latch allProbing(static_cast<std::ptrdiff_t>(ports.size()));
    std::atomic<int> probesEnded{0};
    const auto probe = [&](const std::string&, const std::function<bool()>& stopRequested) {
        allProbing.count_down();
        WaitUntil(stopRequested);
        ++probesEnded;
        return true;  // too late: the search was stopped
    };
    std::atomic<bool> stop{false};
    Indices reached;
    PortSearchOptions options;
    options.stopRequested = [&] { return stop.load(); };
    options.probing = [&](std::size_t index) {
        reached.push_back(index);
        allProbing.wait();
        stop = true;
    };
    EXPECT_EQ(FindMeter(ports, probe, options), std::nullopt);
    EXPECT_EQ(reached, (Indices{0}));
    EXPECT_EQ(probesEnded.load(), 3);
}

TEST(PortSearch, FindsTheVirtualMeterAmongSilentTerminals) {
    sim::VirtualMeter other;
    sim::VirtualMeter meter;
    sim::VirtualMeter laterMeter;
    ASSERT_TRUE(other.Start());
    ASSERT_TRUE(meter.Start());
    ASSERT_TRUE(laterMeter.Start());
    sim::MeterFaults faults;
    faults.errorReply["*VER"] = "E01";  // answers, but not as a meter
    other.SetFaults(faults);
    test::PtyPair silent1;
    test::PtyPair silent2;
    // The meter still streams readings when it is probed.
    {
        SerialPort client;
        ASSERT_TRUE(client.Open(meter.DevicePath()).ok());
        ASSERT_TRUE(client.WriteString("*CAU").ok());
        ASSERT_TRUE(meter.WaitForCommand("*CAU", milliseconds(1000)));
    }
    const std::vector<std::string> ports = {"/dev/corvane-no-such-port", silent1.SlavePath(), other.DevicePath(),
                                            meter.DevicePath(),          silent2.SlavePath(), laterMeter.DevicePath()};

    Search search;
    EXPECT_EQ(search.Run(ports, MeterProbe(milliseconds(50))), 3u);
    EXPECT_EQ(search.reached, (Indices{0, 1, 2, 3}));
    EXPECT_EQ(meter.Commands().back(), "*VER");
    EXPECT_FALSE(meter.Streaming());
}

}  // namespace
}  // namespace corvane
