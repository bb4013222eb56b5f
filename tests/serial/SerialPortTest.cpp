/*
 * Tests SerialPort against pseudo-terminal pairs whose master side the test reads, writes and
 * closes. A failure carries a kind, an OS code and a text that begins with a context constant,
 * then "(code) ", then the system's wording. The cases cover failures on open, one holder at a
 * time, refused line settings, argument checks before state checks, nonblocking and timed reads,
 * bytes passed raw, paced writes, Close waking a call blocked in another thread, hang-ups and the
 * locale of system texts. WaitForInput and InterruptInputWait work together: an interruption is
 * kept until the next wait takes it.
 */
#include "serial/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/ClassicLocale.h"
#include "tests/support/FrenchLocale.h"
#include "tests/support/Printers.h"
#include "tests/support/PtyPair.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;
using test::FailureOf;

// mkstemp creates and opens a unique file; it is closed at once, and the file stays so that Open
// meets a regular file.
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
        Failure kind;
        std::string codeText;  // "(code)" that follows the context
        std::string hint;
    } cases[] = {
        {"/dev/corvane-no-such-port", Failure::NotFound, "(2)", "There is no device /dev/corvane-no-such-port"},
        {regularFile, Failure::OsError, "(25)", regularFile + " is not a serial port."},
        {"/dev/null", Failure::OsError, "(25)", "/dev/null is not a serial port."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SerialPort port;
        const Status opened = port.Open(c.path);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().kind, c.kind);
        // Only OsError carries an OS code, ENOTTY for both files; NotFound carries 0 even though
        // its text shows (2).
        EXPECT_EQ(opened.error().osCode, c.kind == Failure::OsError ? ENOTTY : 0);
        EXPECT_FALSE(port.IsOpen());
        const std::string& text = opened.error().text;
        // rfind from position 0 checks that the text starts with the context.
        EXPECT_EQ(text.rfind(std::string(kOpenFailedContext) + ": " + c.codeText + " ", 0), 0u) << text;
        EXPECT_NE(text.find(c.hint), std::string::npos) << text;
        // Close reports false when nothing was open.
        EXPECT_FALSE(port.Close());
    }
    std::remove(regularFile.c_str());
}

TEST(SerialPort, SecondOpenOfABusyPortIsRefused) {
    test::PtyPair pty;
    SerialPort first;
    SerialPort second;
    // While the first port holds the device, a second open is refused with EBUSY; once the first
    // closes, the second succeeds.
    ASSERT_TRUE(first.Open(pty.SlavePath()).ok());
    const Status refused = second.Open(pty.SlavePath());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, Failure::OsError);
    EXPECT_EQ(refused.error().osCode, EBUSY);
    EXPECT_NE(refused.error().text.find("is in use by another program"), std::string::npos) << refused.error().text;
    first.Close();
    EXPECT_TRUE(second.Open(pty.SlavePath()).ok());
}

TEST(SerialPort, UnsupportedLineSettingIsTheCallersMistake) {
    test::PtyPair pty;
    SerialPort port;
    LineSettings line;
    // 12345 is not a rate the port accepts, so Open fails as the caller's mistake, and the port is
    // left closed.
    line.baudRate = 12345;
    const Status opened = port.Open(pty.SlavePath(), line);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind, Failure::CallerMistake);
    EXPECT_EQ(opened.error().text.rfind(kSetStateFailedContext, 0), 0u);
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPort, ZeroCountsSucceedEvenWhenClosedAndEverythingElseIsRefused) {
    SerialPort port;
    char buffer[4] = {};
    // value_or(99) turns a failure into 99; a count of zero succeeds before the port's state is
    // looked at.
    EXPECT_EQ(port.WriteData(buffer, 0).value_or(99), 0u);
    EXPECT_EQ(port.ReadData(buffer, 0, milliseconds(10)).value_or(99), 0u);
    struct Case {
        const char* call;
        std::function<std::optional<Failure>()> result;
        Failure kind;
    } cases[] = {
        {"WriteData", [&] { return FailureOf(port.WriteData(buffer, 1)); }, Failure::NotConnected},
        {"WriteString", [&] { return FailureOf(port.WriteString("*VER")); }, Failure::NotConnected},
        {"ReadAvailable", [&] { return FailureOf(port.ReadAvailable(buffer, 4)); }, Failure::NotConnected},
        {"ReadData", [&] { return FailureOf(port.ReadData(buffer, 4, milliseconds(10))); }, Failure::NotConnected},
        {"WriteData without bytes", [&] { return FailureOf(port.WriteData(nullptr, 1)); }, Failure::CallerMistake},
        {"ReadAvailable without room", [&] { return FailureOf(port.ReadAvailable(buffer, 0)); },
         Failure::CallerMistake},
        {"ReadData with a negative time", [&] { return FailureOf(port.ReadData(buffer, 4, milliseconds(-1))); },
         Failure::CallerMistake},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.result(), c.kind);
    }
    const Result<std::size_t> closedWrite = port.WriteData(buffer, 1);
    // The closed port's write text carries code 9, EBADF on Linux.
    EXPECT_EQ(closedWrite.error().text.rfind(std::string(kWriteFailedContext) + ": (9) ", 0), 0u);
}

TEST(SerialPort, ReadAvailableTakesOnlyWhatWaitsUpToTheCapacity) {
    test::PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath()).ok());

    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // With nothing waiting, the read returns 0 at once and leaves the buffer untouched.
    const Result<std::size_t> nothing = port.ReadAvailable(buffer, 15);
    ASSERT_TRUE(nothing.ok()) << nothing.error().text;
    EXPECT_EQ(nothing.value(), 0u);
    EXPECT_EQ(buffer[0], '#');

    pty.Write("0123456789");
    std::string got;
    // Up to 100 tries, sleeping 2 ms whenever nothing is there, with at most 4 bytes a call.
    for (int i = 0; i < 100 && got.size() < 10; ++i) {
        const Result<std::size_t> n = port.ReadAvailable(buffer, 4);
        ASSERT_TRUE(n.ok()) << n.error().text;
        if (n.value() > 0) {
            EXPECT_LE(n.value(), 4u);
            got.append(buffer, n.value());
        } else {
            std::this_thread::sleep_for(milliseconds(2));
        }
    }
    EXPECT_EQ(got, "0123456789");
}

TEST(SerialPort, BytesPassUntranslatedBothWays) {
    test::PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath()).ok());
    // CR LF must not become LF, and XOFF (0x13) must not stop our output.
    const std::string incoming = std::string("1.5\r\n\x13\x11", 7);
    pty.Write(incoming);
    char buffer[32] = {};
    // ReadData returns as soon as bytes arrive: 7 of 31 room.
    EXPECT_EQ(port.ReadData(buffer, 31, milliseconds(500)).value_or(0), 7u);
    EXPECT_EQ(std::string(buffer, 7), incoming);
    EXPECT_EQ(port.WriteText("*VER\r\n").value_or(0), 6u);
    EXPECT_EQ(pty.Read(6, milliseconds(500)), "*VER\r\n");
}

TEST(SerialPort, ReadDataTimesOutWhenNothingComes) {
    test::PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath()).ok());
    char buffer[8];
    // A zero wait with nothing waiting is a timeout, and the port stays open.
    const Result<std::size_t> read = port.ReadData(buffer, sizeof buffer, milliseconds(0));
    EXPECT_EQ(FailureOf(read), Failure::TimedOut);
    EXPECT_TRUE(port.IsOpen());
}

TEST(SerialPort, WriteStringPacesOneByteAtATime) {
    test::PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath()).ok());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(port.WriteString("*VER").ok());
    // Four bytes take at least 4 ms, at least a millisecond a byte.
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(4));
    EXPECT_EQ(pty.Read(4, milliseconds(500)), "*VER");
}

TEST(SerialPort, CloseIsHarmlessTwiceAndStopsIo) {
    test::PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath()).ok());
    EXPECT_TRUE(port.Close());
    // The second Close finds nothing open and reports false.
    EXPECT_FALSE(port.Close());
    char buffer[8];
    EXPECT_EQ(FailureOf(port.ReadAvailable(buffer, 7)), Failure::NotConnected);
    EXPECT_EQ(FailureOf(port.WriteText("*CSU")), Failure::NotConnected);
}

// A call that waits in poll() (a read for a byte that never comes, a write
// to a device that takes nothing) while another thread closes the port: the
// close wakes it, and it ends as NotConnected instead of running out its time.
TEST(SerialPort, CloseWakesACallThatWaits) {
    const std::string big(1 << 20, 'x');  // far more than the terminal's buffer holds
    struct Case {
        const char* call;
        std::function<std::optional<Failure>(SerialPort&)> wait;
    } cases[] = {
        {"ReadData",
         [](SerialPort& port) {
             char buffer[8];
             return FailureOf(port.ReadData(buffer, sizeof buffer, milliseconds(60000)));
         }},
        {"WriteText", [&](SerialPort& port) { return FailureOf(port.WriteText(big)); }},
        {"WaitForInput", [](SerialPort& port) { return FailureOf(port.WaitForInput()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        test::PtyPair pty;
        SerialPort port;
        ASSERT_TRUE(port.Open(pty.SlavePath()).ok());
        std::optional<Failure> result;
        // The thread writes result, and the test reads it only after join.
        std::thread waiter([&] { result = c.wait(port); });
        std::this_thread::sleep_for(milliseconds(100));  // lets the call reach its wait
        EXPECT_TRUE(port.Close());
        waiter.join();
        // Each blocked call ends as NotConnected after Close.
        EXPECT_EQ(result, Failure::NotConnected);
    }
}

// The receive pump's wait: it ends when bytes come, when the device hangs
// up, and when it is interrupted, also by an interruption that came first.
TEST(SerialPort, WaitForInputEndsOnBytesAHangUpOrAnInterruption) {
    test::PtyPair pty;
    SerialPort port;
    port.InterruptInputWait();  // never opened: nothing waits, nothing is kept
    ASSERT_TRUE(port.Open(pty.SlavePath()).ok());

    // The interruption is kept, so the next wait returns Interrupted at once.
    port.InterruptInputWait();
    EXPECT_EQ(port.WaitForInput().value_or(SerialPort::InputWait::Ready), SerialPort::InputWait::Interrupted);
    std::optional<SerialPort::InputWait> woken;
    std::thread waiter([&] { woken = port.WaitForInput().value_or(SerialPort::InputWait::Ready); });
    std::this_thread::sleep_for(milliseconds(100));  // lets the call reach its wait
    // An interruption from another thread wakes a wait already under way.
    port.InterruptInputWait();
    waiter.join();
    EXPECT_EQ(woken, SerialPort::InputWait::Interrupted);

    pty.Write("1.5\r\n");
    // Bytes waiting make the wait return Ready.
    EXPECT_EQ(port.WaitForInput().value_or(SerialPort::InputWait::Interrupted), SerialPort::InputWait::Ready);
    char buffer[8];
    EXPECT_EQ(port.ReadAvailable(buffer, sizeof buffer).value_or(0), 5u);

    // A hang-up also ends the wait as Ready, so the read that follows is what finds DeviceGone.
    pty.CloseMaster();
    EXPECT_EQ(port.WaitForInput().value_or(SerialPort::InputWait::Interrupted), SerialPort::InputWait::Ready);
    EXPECT_EQ(FailureOf(port.ReadAvailable(buffer, sizeof buffer)), Failure::DeviceGone);
}

TEST(SerialPort, ADeviceThatGoesAwayIsReportedNotSpunOn) {
    test::PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath()).ok());
    pty.CloseMaster();
    char buffer[8];
    const Result<std::size_t> read = port.ReadAvailable(buffer, 7);
    EXPECT_EQ(FailureOf(read), Failure::DeviceGone);
    const Result<std::size_t> written = port.WriteText("*VER");
    ASSERT_EQ(FailureOf(written), Failure::DeviceGone);
    // Code 5 is EIO, which the hang-up gives on a write.
    EXPECT_NE(written.error().text.find("(5)"), std::string::npos) << written.error().text;
    EXPECT_EQ(FailureOf(port.WriteString("*VER")), Failure::DeviceGone);
}

// The port's text for a failure, made on a thread that uses the "C" locale
// for numbers, as the receive pump does.
std::string OpenFailureTextOnAClassicLocaleThread(const std::string& path) {
    std::string text;
    std::thread classic([&] {
        ScopedClassicLocale numbers;
        SerialPort port;
        const Status opened = port.Open(path);
        if (!opened.ok()) text = opened.error().text;
    });
    classic.join();
    return text;
}

// The system's wording comes in the process's language, on every thread,
// and as UTF-8 whatever character set the process runs in.
TEST(SerialPort, SystemTextsAreInTheProcessLanguageAsUtf8) {
    std::string french;  // ENOTTY's text in French, UTF-8
    {
        test::FrenchLocale utf8;
        if (!utf8.Active()) GTEST_SKIP() << "no French locale can be made here";
        // strerror taken under the French UTF-8 locale gives the expected wording.
        french = std::strerror(ENOTTY);
    }
    // Without a byte above 0x7F the text is plain ASCII and cannot show a conversion, so the test
    // skips.
    if (std::none_of(french.begin(), french.end(), [](char c) { return (c & 0x80) != 0; })) {
        GTEST_SKIP() << "the system has no French texts with accents: " << french;
    }
    // Under ISO-8859-1 the port's text must still hold the UTF-8 bytes found above.
    for (const std::string charset : {"UTF-8", "ISO-8859-1"}) {
        SCOPED_TRACE(charset);
        test::FrenchLocale locale(charset);
        ASSERT_TRUE(locale.Active());
        const std::string text = OpenFailureTextOnAClassicLocaleThread("/dev/null");
        // The code and the system's wording follow the context as ": (25) " and end the line.
        EXPECT_NE(text.find(": (25) " + french + "\n"), std::string::npos) << text;
    }
}

TEST(SerialPort, PortNamesBecomeDevicePaths) {
    // A bare name or a relative path gets /dev/ in front; an absolute path stays as it is.
    EXPECT_EQ(SerialPort::PortPath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(SerialPort::PortPath("/dev/pts/3"), "/dev/pts/3");
    EXPECT_EQ(SerialPort::PortPath("serial/by-id/meter"), "/dev/serial/by-id/meter");
}

}  // namespace
}  // namespace corvane
