#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace corvane {

// Line settings as the meter program passes them.
inline constexpr std::uint8_t kNoParity = 0;
inline constexpr std::uint8_t kOddParity = 1;
inline constexpr std::uint8_t kEvenParity = 2;
inline constexpr std::uint8_t kOneStopBit = 0;
inline constexpr std::uint8_t kTwoStopBits = 2;
inline constexpr std::uint32_t kMeterBaudRate = 57600;

// How the line runs. The defaults are the meter's: 57600 baud, 8N1.
struct LineSettings {
    std::uint32_t baudRate = kMeterBaudRate;
    std::uint8_t parity = kNoParity;
    std::uint8_t stopBits = kOneStopBit;
    std::uint8_t dataBits = 8;
};

// How long a write waits for the device to take a byte.
inline constexpr std::chrono::milliseconds kWriteTimeout{2000};

// One serial port on a POSIX terminal device: raw 8N1 (or as asked), no flow
// control, exclusive, opened without becoming our controlling terminal.
//
// Results: what can fail returns a Result. Its Error's kind tells the cases
// apart: NotConnected (the port is closed, or was closed during the call),
// CallerMistake (no buffer, a negative time-out, an unknown line setting),
// NotFound (no such device), DeviceGone (hang-up, EIO, ENXIO, ENODEV),
// TimedOut (the device took or sent nothing in time) and OsError (errno in
// osCode). Its text is UTF-8 for the user: the operation and the Linux call
// that failed, ": (code) " and the system's wording in the process's language
// (LC_MESSAGES), then a plain sentence where one helps.
//
// Threads: one thread may read (ReadAvailable, ReadData) while another
// writes (WriteData, WriteText, WriteString) and any thread opens or closes;
// Open and Close take turns. Two reads, or two writes, at the same time are
// safe but not ordered: their bytes may interleave. No lock is held while a
// call waits: a read or write waits in poll() on the device and on a wake-up
// descriptor (WaitForInput also on InterruptInputWait's). Close wakes those
// waits, which return NotConnected at once; it waits only for the calls under
// way to return (a non-blocking system call each, never a poll's time-out),
// and closes the device after them, so a descriptor is never closed under a
// read or a write.
class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device at path (closing what was open) and sets the line.
    [[nodiscard]] Status Open(const std::string& path, const LineSettings& line = {});
    // Closes an open port; true when it was open. Harmless when closed.
    bool Close();
    // "Connected": the port is open.
    bool IsOpen() const;

    // Writes all of count bytes, waiting up to timeout (two seconds unless
    // given) each time the device takes nothing; the count written. 0 bytes
    // succeed even when the port is closed.
    [[nodiscard]] Result<std::size_t> WriteData(const char* bytes, std::size_t count,
                                                std::chrono::milliseconds timeout = kWriteTimeout);
    // All of the text in one write.
    [[nodiscard]] Result<std::size_t> WriteText(std::string_view text,
                                                std::chrono::milliseconds timeout = kWriteTimeout);
    // One byte at a time with a 1 ms pause after each: the meter takes its
    // commands at that pace. Ends at the first byte that does not go out: the
    // device took nothing for byteTimeout (TimedOut), went away, or the port
    // was closed; and as soon as stopRequested (checked between bytes and
    // while a byte waits) says so (Cancelled).
    [[nodiscard]] Status WriteString(std::string_view text, const std::function<bool()>& stopRequested = {},
                                     std::chrono::milliseconds byteTimeout = kWriteTimeout);

    // Reads what is already waiting, at most capacity bytes, without
    // waiting; 0 bytes when nothing waits (not an error).
    [[nodiscard]] Result<std::size_t> ReadAvailable(char* buffer, std::size_t capacity);
    // Waits up to timeout for a byte, then reads at most count bytes (at
    // least one). 0 bytes succeed for a count of 0, even when closed.
    [[nodiscard]] Result<std::size_t> ReadData(char* buffer, std::size_t count, std::chrono::milliseconds timeout);

    // How a wait for input ended.
    enum class InputWait {
        Ready,        // bytes wait, or the device hung up: ReadAvailable tells which
        Interrupted,  // InterruptInputWait was called (before or during the wait)
    };
    // Waits with no time-out, in poll() and without waking in between, until
    // bytes can be read or the device hangs up, or until InterruptInputWait.
    // Close ends the wait at once as NotConnected. One thread at a time waits.
    [[nodiscard]] Result<InputWait> WaitForInput();
    // Ends the wait of WaitForInput, or the next one when none waits now, as
    // Interrupted; from any thread, once the port has been opened.
    void InterruptInputWait();

    // "ttyUSB0" names /dev/ttyUSB0; a name that starts with "/" is a path.
    static std::string PortPath(const std::string& name);
    // The device number of the character device at path (a link is
    // followed), or nothing when there is none: which device a name stands
    // for now, so that a caller can tell when it was replaced.
    static std::optional<std::uint64_t> DeviceNumber(const std::string& path);

private:
    struct Channel;  // the open device and its wake-up descriptor
    class Use;       // a read's or write's hold on the channel

    bool CloseLocked();

    std::mutex openMutex_;              //!< Makes Open and Close take turns.
    mutable std::mutex mutex_;          //!< Protects channel_ and the channels' use counts; never held while waiting.
    std::condition_variable released_;  //!< A use of a channel ended.
    std::unique_ptr<Channel> channel_;
    // The eventfd InterruptInputWait signals: made at the first Open, kept
    // until the port is destroyed, so that no interruption is lost between
    // two channels.
    std::atomic<int> interrupt_{-1};
};

// Texts that open a failure of each operation, followed by ": (code) text".
inline constexpr const char* kOpenFailedContext = "Open(): open() failed\r\n";
inline constexpr const char* kWakeUpFailedContext = "Open(): eventfd() failed\r\n";
inline constexpr const char* kGetStateFailedContext = "Open(): tcgetattr() failed\r\n";
inline constexpr const char* kSetStateFailedContext = "Open(): tcsetattr() failed\r\n";
inline constexpr const char* kWriteFailedContext = "WriteData(): write() failed";
inline constexpr const char* kWriteWaitFailedContext = "WriteData(): poll() failed";
inline constexpr const char* kReadAvailableFailedContext = "ReadAvailable(): ioctl() failed";
inline constexpr const char* kReadWaitFailedContext = "ReadData(): poll() failed";
inline constexpr const char* kReadFailedContext = "ReadData(): read() failed";
inline constexpr const char* kInputWaitFailedContext = "WaitForInput(): poll() failed";

}  // namespace corvane
