#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace corvane {

// Why the last read or write of a SerialPort ended as it did. The int results
// keep the meter program's convention (1/0, byte counts, -1); these tell a
// caller's mistake, an OS failure, a time-out and a vanished device apart.
enum class PortResult {
    Ok,
    NothingWaiting,  // a read found no byte waiting
    NotOpen,         // the port is closed
    BadArgument,     // the caller's mistake (a negative count, an unknown line setting)
    OsError,         // the system refused; the error text has its code and text
    TimedOut,        // the device took no byte within the time allowed
    DeviceGone,      // hang-up, EIO, ENXIO or ENODEV: the device went away
};

// Line settings as the meter program passes them.
inline constexpr std::uint8_t kNoParity = 0;
inline constexpr std::uint8_t kOddParity = 1;
inline constexpr std::uint8_t kEvenParity = 2;
inline constexpr std::uint8_t kOneStopBit = 0;
inline constexpr std::uint8_t kTwoStopBits = 2;
inline constexpr std::uint32_t kMeterBaudRate = 57600;

// One serial port on a POSIX terminal device: raw 8N1 (or as asked), no flow
// control, exclusive, opened without becoming our controlling terminal.
//
// Thread safety: one thread may read (ReadAvailable, ReadData) while another
// writes (WriteData, WriteText, WriteString) and a third opens or closes.
// Reads and writes each hold their own lock for one short non-blocking
// operation; Close takes both, so a port is never closed under a read or a
// write. ErrorText() returns a copy.
class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // 1 when the port is open and set up; 0 with the error text set.
    int Open(const std::string& path, std::uint32_t baudRate, std::uint8_t parity, std::uint8_t stopBits,
             std::uint8_t dataBits);
    // Closes an open port; true when it was open. Harmless when closed.
    bool Close();
    // "Connected": the port is open.
    bool IsOpen() const { return fd_.load() >= 0; }

    // Bytes written; 0 for a count of 0; -1 on failure (error text set).
    int WriteData(const char* bytes, int count);
    // All of the text in one write.
    int WriteText(const std::string& text);
    // One byte at a time with a 1 ms pause after each; returns the length.
    // Results of the single writes are left in LastWriteResult().
    int WriteString(const std::string& text);
    // Reads what is already waiting, at most capacity bytes; -1 when nothing
    // waits or on failure (LastReadResult() tells which).
    int ReadAvailable(char* buffer, int capacity);
    // Waits up to timeoutMs for a byte, then reads at most count bytes.
    int ReadData(char* buffer, int count, int timeoutMs);

    std::string ErrorText() const;
    PortResult LastReadResult() const { return lastRead_.load(); }
    PortResult LastWriteResult() const { return lastWrite_.load(); }

    // "ttyUSB0" names /dev/ttyUSB0; a name that starts with "/" is a path.
    static std::string PortPath(const std::string& name);

private:
    int ReadLocked(int fd, char* buffer, int count, int timeoutMs);
    void SetError(const std::string& context, int code, const std::string& hint = {});
    void SetOpenError(const std::string& context, int code, const std::string& path);

    std::atomic<int> fd_{-1};
    std::mutex readMutex_;   //!< Held for one read; Close takes it first.
    std::mutex writeMutex_;  //!< Held for one write; Close takes it second.
    mutable std::mutex errorMutex_;  //!< Protects errorText_.
    std::string errorText_;
    std::atomic<PortResult> lastRead_{PortResult::NotOpen};
    std::atomic<PortResult> lastWrite_{PortResult::NotOpen};
};

// Texts that open a failure of each operation, followed by ": (code) text".
inline constexpr const char* kOpenFailedContext = "Open(): CreateFile() failed, invalid handle value\r\n";
inline constexpr const char* kGetStateFailedContext = "Open(): GetCommState() failed\r\n";
inline constexpr const char* kSetStateFailedContext = "Open(): SetCommState() failed\r\n";
inline constexpr const char* kWriteFailedContext = "WriteData(): WriteFile() failed";
inline constexpr const char* kWriteWaitFailedContext = "WriteData(): GetOverlappedResult() failed";
inline constexpr const char* kReadWaitFailedContext = "ReadData(): WaitForSingleObject() failed";
inline constexpr const char* kReadFailedContext = "ReadData(): ReadFile() failed";

}  // namespace corvane
