#include "serial/SerialPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/support/PtyPair.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;

int OpenMeterPort(SerialPort& port, const std::string& path) {
    return port.Open(path, kMeterBaudRate, kNoParity, kOneStopBit, 8);
}

std::string TempRegularFile() {
    char name[] = "/tmp/corvane-port-XXXXXX";
    const int fd = mkstemp(name);
    ::close(fd);
    return name;
}

TEST(SerialPort, OpenFailuresNameTheCause) {
    const std::string regularFile = TempRegularFile();
    struct Case {
        std::string path;
        std::string codeText;   // "(code)" that follows the context
        std::string hint;
    } cases[] = {
        {"/dev/corvane-no-such-port", "(2)", "There is no device /dev/corvane-no-such-port"},
        {regularFile, "(25)", regularFile + " is not a serial port."},
        {"/dev/null", "(25)", "/dev/null is not a serial port."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SerialPort port;
        EXPECT_EQ(OpenMeterPort(port, c.path), 0);
        EXPECT_FALSE(port.IsOpen());
        const std::string text = port.ErrorText();
        EXPECT_EQ(text.rfind(std::string(kOpenFailedContext) + ": " + c.codeText + " ", 0), 0u) << text;
        EXPECT_NE(text.find(c.hint), std::string::npos) << text;
        port.Close();
        EXPECT_FALSE(port.IsOpen());
    }
    std::remove(regularFile.c_str());
}

TEST(SerialPort, SecondOpenOfABusyPortIsRefused) {
    test::PtyPair pty;
    SerialPort first;
    SerialPort second;
    ASSERT_EQ(OpenMeterPort(first, pty.SlavePath()), 1);
    EXPECT_EQ(OpenMeterPort(second, pty.SlavePath()), 0);
    EXPECT_NE(second.ErrorText().find("is in use by another program"), std::string::npos) << second.ErrorText();
    first.Close();
    EXPECT_EQ(OpenMeterPort(second, pty.SlavePath()), 1);
}

TEST(SerialPort, UnsupportedLineSettingIsTheCallersMistake) {
    test::PtyPair pty;
    SerialPort port;
    EXPECT_EQ(port.Open(pty.SlavePath(), 12345, kNoParity, kOneStopBit, 8), 0);
    EXPECT_EQ(port.ErrorText().rfind(kSetStateFailedContext, 0), 0u);
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPort, ZeroCountsReturnZeroEvenWhenClosed) {
    SerialPort port;
    char buffer[4] = {};
    EXPECT_EQ(port.WriteData(buffer, 0), 0);
    EXPECT_EQ(port.ReadData(buffer, 0, 10), 0);
    EXPECT_EQ(port.WriteData(buffer, 1), -1);
    EXPECT_EQ(port.LastWriteResult(), PortResult::NotOpen);
}

TEST(SerialPort, ReadAvailableTakesOnlyWhatWaitsUpToTheCapacity) {
    test::PtyPair pty;
    SerialPort port;
    ASSERT_EQ(OpenMeterPort(port, pty.SlavePath()), 1);

    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(port.ReadAvailable(buffer, 15), -1);
    EXPECT_EQ(port.LastReadResult(), PortResult::NothingWaiting);
    EXPECT_EQ(buffer[0], '#');

    pty.Write("0123456789");
    std::string got;
    for (int i = 0; i < 100 && got.size() < 10; ++i) {
        const int n = port.ReadAvailable(buffer, 4);
        if (n > 0) {
            EXPECT_LE(n, 4);
            got.append(buffer, static_cast<std::size_t>(n));
        } else {
            std::this_thread::sleep_for(milliseconds(2));
        }
    }
    EXPECT_EQ(got, "0123456789");
}

TEST(SerialPort, BytesPassUntranslatedBothWays) {
    test::PtyPair pty;
    SerialPort port;
    ASSERT_EQ(OpenMeterPort(port, pty.SlavePath()), 1);
    // CR LF must not become LF, and XOFF (0x13) must not stop our output.
    const std::string incoming = std::string("1.5\r\n\x13\x11", 7);
    pty.Write(incoming);
    char buffer[32] = {};
    EXPECT_EQ(port.ReadData(buffer, 31, 500), 7);
    EXPECT_EQ(std::string(buffer, 7), incoming);
    EXPECT_EQ(port.WriteText("*VER\r\n"), 6);
    EXPECT_EQ(pty.Read(6, milliseconds(500)), "*VER\r\n");
}

TEST(SerialPort, WriteStringPacesOneByteAtATime) {
    test::PtyPair pty;
    SerialPort port;
    ASSERT_EQ(OpenMeterPort(port, pty.SlavePath()), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.WriteString("*VER"), 4);
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(4));
    EXPECT_EQ(pty.Read(4, milliseconds(500)), "*VER");
}

TEST(SerialPort, CloseIsHarmlessTwiceAndStopsIo) {
    test::PtyPair pty;
    SerialPort port;
    ASSERT_EQ(OpenMeterPort(port, pty.SlavePath()), 1);
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.Close());
    char buffer[8];
    EXPECT_EQ(port.ReadAvailable(buffer, 7), -1);
    EXPECT_EQ(port.LastReadResult(), PortResult::NotOpen);
    EXPECT_EQ(port.WriteText("*CSU"), -1);
}

TEST(SerialPort, ADeviceThatGoesAwayIsReportedNotSpunOn) {
    test::PtyPair pty;
    SerialPort port;
    ASSERT_EQ(OpenMeterPort(port, pty.SlavePath()), 1);
    pty.CloseMaster();
    char buffer[8];
    EXPECT_EQ(port.ReadAvailable(buffer, 7), -1);
    EXPECT_EQ(port.LastReadResult(), PortResult::DeviceGone);
    EXPECT_EQ(port.WriteText("*VER"), -1);
    EXPECT_EQ(port.LastWriteResult(), PortResult::DeviceGone);
    EXPECT_NE(port.ErrorText().find("(5)"), std::string::npos) << port.ErrorText();
}

TEST(SerialPort, PortNamesBecomeDevicePaths) {
    EXPECT_EQ(SerialPort::PortPath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(SerialPort::PortPath("/dev/pts/3"), "/dev/pts/3");
    EXPECT_EQ(SerialPort::PortPath("serial/by-id/meter"), "/dev/serial/by-id/meter");
}

}  // namespace
}  // namespace corvane
