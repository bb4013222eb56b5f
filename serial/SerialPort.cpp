#include "serial/SerialPort.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kWriteTimeout = std::chrono::milliseconds(2000);

bool IsDeviceGoneError(int code) {
    return code == EIO || code == ENXIO || code == ENODEV || code == EPIPE;
}

bool BaudToSpeed(std::uint32_t baud, speed_t& speed) {
    static constexpr std::pair<std::uint32_t, speed_t> kSpeeds[] = {
        {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
        {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
        {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const auto& [rate, value] : kSpeeds) {
        if (rate == baud) {
            speed = value;
            return true;
        }
    }
    return false;
}

tcflag_t DataBitsFlag(std::uint8_t dataBits) {
    switch (dataBits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        default: return CS8;
    }
}

bool ValidLineSetting(std::uint8_t parity, std::uint8_t stopBits, std::uint8_t dataBits) {
    return parity <= kEvenParity && (stopBits == kOneStopBit || stopBits == kTwoStopBits) && dataBits >= 5 &&
           dataBits <= 8;
}

// Raw bytes in both directions: no echo, no CR LF translation, no software
// or hardware flow control (a 0x13 byte must not freeze our output).
termios MakeRawSettings(termios tio, speed_t speed, std::uint8_t parity, std::uint8_t stopBits,
                        std::uint8_t dataBits) {
    cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD | DataBitsFlag(dataBits);
    if (parity != kNoParity) tio.c_cflag |= PARENB | (parity == kOddParity ? PARODD : 0);
    if (stopBits == kTwoStopBits) tio.c_cflag |= CSTOPB;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    return tio;
}

// tcsetattr reports success when any part applied: compare what matters.
bool SettingsTook(const termios& wanted, const termios& actual) {
    const tcflag_t lineBits = CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS;
    const tcflag_t inputBits = IXON | IXOFF | IXANY | ICRNL;
    return (wanted.c_cflag & lineBits) == (actual.c_cflag & lineBits) &&
           (wanted.c_iflag & inputBits) == (actual.c_iflag & inputBits) &&
           (wanted.c_lflag & (ICANON | ECHO)) == (actual.c_lflag & (ICANON | ECHO)) &&
           cfgetispeed(&wanted) == cfgetispeed(&actual) && cfgetospeed(&wanted) == cfgetospeed(&actual);
}

std::string SystemText(int code) {
    char buffer[256];
    return strerror_r(code, buffer, sizeof buffer);
}

std::string GroupOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "dialout";
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return "dialout";
    }
    return found->gr_name;
}

std::string OpenHint(int code, const std::string& path) {
    switch (code) {
        case ENOENT:
            return "There is no device " + path + ". Check the port name and that the meter is plugged in.";
        case EACCES:
        case EPERM: {
            const std::string group = GroupOf(path);
            return "You may not use " + path + ": it belongs to the group \"" + group +
                   "\". Ask your administrator to add your user to that group (usermod -aG " + group +
                   " YOUR-NAME), then log out and in again.";
        }
        case EBUSY:
            return path + " is in use by another program.";
        case ENOTTY:
            return path + " is not a serial port.";
        case ENXIO:
        case ENODEV:
            return "The device " + path + " is not present.";
        default:
            return {};
    }
}

int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
}

// poll() for one descriptor, retrying interruptions against the deadline.
int PollUntil(int fd, short events, Clock::time_point deadline, short& revents) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int result = ::poll(&p, 1, RemainingMs(deadline));
        if (result < 0 && errno == EINTR) continue;
        revents = p.revents;
        return result;
    }
}

}  // namespace

SerialPort::~SerialPort() { Close(); }

std::string SerialPort::PortPath(const std::string& name) {
    if (!name.empty() && name.front() == '/') return name;
    return "/dev/" + name;
}

void SerialPort::SetError(const std::string& context, int code, const std::string& hint) {
    std::string text = context + ": (" + std::to_string(code) + ") " + SystemText(code) + "\n";
    if (!hint.empty()) text += hint + "\n";
    std::lock_guard lock(errorMutex_);
    errorText_ = std::move(text);
}

void SerialPort::SetOpenError(const std::string& context, int code, const std::string& path) {
    SetError(context, code, OpenHint(code, path));
}

std::string SerialPort::ErrorText() const {
    std::lock_guard lock(errorMutex_);
    return errorText_;
}

int SerialPort::Open(const std::string& path, std::uint32_t baudRate, std::uint8_t parity, std::uint8_t stopBits,
                    std::uint8_t dataBits) {
    Close();
    speed_t speed = B0;
    if (!BaudToSpeed(baudRate, speed) || !ValidLineSetting(parity, stopBits, dataBits)) {
        SetError(kSetStateFailedContext, EINVAL, "The line setting is not supported.");
        return 0;
    }
    if (path.empty()) {
        SetOpenError(kOpenFailedContext, ENOENT, "(no port named)");
        return 0;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetOpenError(kOpenFailedContext, errno, path);
        return 0;
    }
    auto fail = [&](const char* context, int code) {
        ::close(fd);
        SetOpenError(context, code, path);
        return 0;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !::isatty(fd)) return fail(kOpenFailedContext, ENOTTY);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(kOpenFailedContext, errno == EWOULDBLOCK ? EBUSY : errno);
    if (::ioctl(fd, TIOCEXCL) != 0) return fail(kOpenFailedContext, errno);

    termios current{};
    if (::tcgetattr(fd, &current) != 0) return fail(kGetStateFailedContext, errno);
    const termios wanted = MakeRawSettings(current, speed, parity, stopBits, dataBits);
    if (::tcsetattr(fd, TCSANOW, &wanted) != 0) return fail(kSetStateFailedContext, errno);
    termios actual{};
    if (::tcgetattr(fd, &actual) != 0) return fail(kGetStateFailedContext, errno);
    if (!SettingsTook(wanted, actual)) return fail(kSetStateFailedContext, EINVAL);
    ::tcflush(fd, TCIOFLUSH);

    fd_.store(fd);
    lastRead_ = PortResult::Ok;
    lastWrite_ = PortResult::Ok;
    return 1;
}

bool SerialPort::Close() {
    std::scoped_lock lock(readMutex_, writeMutex_);
    const int fd = fd_.exchange(-1);
    if (fd < 0) return false;
    ::tcflush(fd, TCOFLUSH);
    ::close(fd);
    return true;
}

int SerialPort::WriteData(const char* bytes, int count) {
    if (count == 0) return 0;
    if (count < 0 || bytes == nullptr) {
        lastWrite_ = PortResult::BadArgument;
        SetError(kWriteFailedContext, EINVAL);
        return -1;
    }
    std::lock_guard lock(writeMutex_);
    const int fd = fd_.load();
    if (fd < 0) {
        lastWrite_ = PortResult::NotOpen;
        SetError(kWriteFailedContext, EBADF, "The port is not open.");
        return -1;
    }
    const auto deadline = Clock::now() + kWriteTimeout;
    int written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd, bytes + written, static_cast<std::size_t>(count - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        const int code = n == 0 ? EIO : errno;
        if (code == EINTR) continue;
        if (code != EAGAIN) {
            lastWrite_ = IsDeviceGoneError(code) ? PortResult::DeviceGone : PortResult::OsError;
            SetError(kWriteFailedContext, code);
            return -1;
        }
        short revents = 0;
        const int ready = PollUntil(fd, POLLOUT, deadline, revents);
        if (ready < 0) {
            lastWrite_ = PortResult::OsError;
            SetError(kWriteWaitFailedContext, errno);
            return -1;
        }
        if (ready == 0) {
            lastWrite_ = PortResult::TimedOut;
            SetError(kWriteWaitFailedContext, ETIMEDOUT, "The device took no byte for two seconds.");
            return -1;
        }
        if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            lastWrite_ = PortResult::DeviceGone;
            SetError(kWriteFailedContext, EIO, "The device went away.");
            return -1;
        }
    }
    lastWrite_ = PortResult::Ok;
    return written;
}

int SerialPort::WriteText(const std::string& text) {
    return WriteData(text.data(), static_cast<int>(text.size()));
}

int SerialPort::WriteString(const std::string& text) {
    for (char c : text) {
        WriteData(&c, 1);
        const PortResult result = lastWrite_.load();
        if (result == PortResult::NotOpen || result == PortResult::DeviceGone) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return static_cast<int>(text.size());
}

int SerialPort::ReadAvailable(char* buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0) {
        lastRead_ = PortResult::BadArgument;
        return -1;
    }
    std::lock_guard lock(readMutex_);
    const int fd = fd_.load();
    if (fd < 0) {
        lastRead_ = PortResult::NotOpen;
        return -1;
    }
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0) {
        const int code = errno;
        lastRead_ = IsDeviceGoneError(code) ? PortResult::DeviceGone : PortResult::OsError;
        SetError(kReadFailedContext, code);
        return -1;
    }
    if (waiting <= 0) {
        // A device that hung up has nothing waiting either: tell the two apart.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            lastRead_ = PortResult::DeviceGone;
            SetError(kReadFailedContext, EIO, "The device went away.");
            return -1;
        }
        lastRead_ = PortResult::NothingWaiting;
        return -1;
    }
    return ReadLocked(fd, buffer, std::min(waiting, capacity), 1);
}

int SerialPort::ReadData(char* buffer, int count, int timeoutMs) {
    if (count == 0) return 0;
    if (buffer == nullptr || count < 0 || timeoutMs < 0) {
        lastRead_ = PortResult::BadArgument;
        return -1;
    }
    std::lock_guard lock(readMutex_);
    const int fd = fd_.load();
    if (fd < 0) {
        lastRead_ = PortResult::NotOpen;
        return -1;
    }
    return ReadLocked(fd, buffer, count, timeoutMs);
}

int SerialPort::ReadLocked(int fd, char* buffer, int count, int timeoutMs) {
    short revents = 0;
    const int ready = PollUntil(fd, POLLIN, Clock::now() + std::chrono::milliseconds(timeoutMs), revents);
    if (ready < 0) {
        lastRead_ = PortResult::OsError;
        SetError(kReadWaitFailedContext, errno);
        return -1;
    }
    for (;;) {
        const ssize_t n = ::read(fd, buffer, static_cast<std::size_t>(count));
        if (n > 0) {
            lastRead_ = PortResult::Ok;
            return static_cast<int>(n);
        }
        const int code = n == 0 ? EIO : errno;  // a read of 0 bytes: the device hung up
        if (code == EINTR) continue;
        if (code == EAGAIN) {
            lastRead_ = PortResult::TimedOut;
            return 0;
        }
        lastRead_ = IsDeviceGoneError(code) ? PortResult::DeviceGone : PortResult::OsError;
        SetError(kReadFailedContext, code, lastRead_ == PortResult::DeviceGone ? "The device went away." : "");
        return -1;
    }
}

}  // namespace corvane
