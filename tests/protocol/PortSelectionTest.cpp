/*
 * Tests serial-port listing, preselection and probing. FakeTtyClass builds a tty class tree in a
 * temporary folder, and ListSerialPorts reads it, filtering, sorting and capping the entries.
 * PreselectedPort maps a remembered name to an index. ProbePort runs against two virtual meters
 * and a silent pseudo-terminal, and each case checks the failure the probe reports.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/PortProbe.h"
#include "serial/PortList.h"
#include "sim/VirtualMeter.h"
#include "tests/support/Printers.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A stand-in for the tty class folder: each entry a folder, with a "device"
// link when hardware is behind it and a "type" file for legacy UART ports.
class FakeTtyClass {
public:
    // The single "hardware" folder is the target of every device link, so all entries with
    // hardware share one target.
    FakeTtyClass() : root_(folder_.Path()) { fs::create_directories(root_ / "hardware"); }
    void Add(const std::string& name, bool hasDevice, int uartType = -1) {
        const fs::path entry = root_ / "class" / name;
        fs::create_directories(entry);
        // A directory link named device marks an entry as backed by hardware. Entries added with
        // hasDevice false, such as tty0 and ptmx, get none.
        if (hasDevice) fs::create_directory_symlink(root_ / "hardware", entry / "device");
        // A type file is written only for uartType zero or above. The default of -1 writes none,
        // so USB and ACM entries carry no UART type.
        if (uartType >= 0) std::ofstream(entry / "type") << uartType << "\n";
    }
    std::string Folder() const { return (root_ / "class").string(); }

private:
    // Declared before root_, so it is built first and root_ can read its path.
    test::TempFolder folder_;
    fs::path root_;
};

TEST(PortList, ListsRealPortsInNaturalOrder) {
    FakeTtyClass tty;
    tty.Add("ttyUSB10", true);
    tty.Add("ttyUSB2", true);
    tty.Add("ttyACM0", true);
    tty.Add("ttyS0", true, 4);  // a UART answers
    tty.Add("ttyS1", true, 0);  // nothing behind it
    tty.Add("tty0", false);     // a virtual console
    tty.Add("ptmx", false);
    // Number suffixes sort as numbers, so ttyUSB2 comes before ttyUSB10. ttyS1, with UART type 0,
    // and entries without a device link are left out.
    EXPECT_EQ(ListSerialPorts(tty.Folder()), (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyUSB2", "ttyUSB10"}));
}

TEST(PortList, ListsAtMostTwentyPorts) {
    FakeTtyClass tty;
    // Twenty-five ports let the cap of twenty cut the last five, so ttyUSB0 through ttyUSB19
    // remain.
    for (int i = 0; i < 25; ++i) tty.Add("ttyUSB" + std::to_string(i), true);
    const std::vector<std::string> ports = ListSerialPorts(tty.Folder());
    ASSERT_EQ(ports.size(), 20u);
    EXPECT_EQ(ports.front(), "ttyUSB0");
    EXPECT_EQ(ports.back(), "ttyUSB19");
    EXPECT_TRUE(ListSerialPorts("/nonexistent-folder").empty());
}

TEST(PortList, PreselectsTheRememberedPortIgnoringCase) {
    const std::vector<std::string> ports = {"ttyACM0", "ttyUSB0", "ttyUSB1"};
    EXPECT_EQ(PreselectedPort(ports, "ttyUSB1"), 2);
    EXPECT_EQ(PreselectedPort(ports, "TTYusb0"), 1);
    // An unknown or empty remembered name falls back to index 0. Only an empty list gives -1.
    EXPECT_EQ(PreselectedPort(ports, "ttyUSB9"), 0);
    EXPECT_EQ(PreselectedPort(ports, ""), 0);
    EXPECT_EQ(PreselectedPort({}, "ttyUSB0"), -1);
}

TEST(PortProbe, TellsWhyAPortHasNoMeter) {
    sim::VirtualMeter other;
    sim::VirtualMeter meter;
    ASSERT_TRUE(other.Start());
    ASSERT_TRUE(meter.Start());
    sim::MeterFaults faults;
    faults.errorReply["*VER"] = "E01";
    other.SetFaults(faults);
    test::PtyPair silent;  // a terminal where nothing answers
    const struct Case {
        std::string port;
        bool stopRequested;
        std::optional<Failure> failure;
    } cases[] = {
        {"/dev/corvane-no-such-port", false, Failure::NotFound}, {silent.SlavePath(), false, Failure::TimedOut},
        {other.DevicePath(), false, Failure::BadData},           {meter.DevicePath(), false, std::nullopt},
        {meter.DevicePath(), true, Failure::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // The lambda captures the case by reference, so each probe sees its own stop flag. In the
        // last case the flag is true from the start, so even a working meter ends Cancelled.
        const std::function<bool()> stopRequested = [&c] { return c.stopRequested; };
        EXPECT_EQ(test::FailureOf(ProbePort(c.port, milliseconds(50), stopRequested)), c.failure);
    }
}

}  // namespace
}  // namespace corvane
