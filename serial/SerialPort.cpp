#include "serial/SerialPort.h"

#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "serial/PortAccessHint.h"

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDeviceWentAway = "The device went away.";
constexpr const char* kPortNotOpen = "The port is not open.";
constexpr const char* kClosedWhileWaiting = "The port was closed while the call waited.";

bool IsDeviceGoneError(int code) { return code == EIO || code == ENXIO || code == ENODEV || code == EPIPE; }

bool BaudToSpeed(std::uint32_t baud, speed_t& speed) {
    static constexpr std::pair<std::uint32_t, speed_t> kSpeeds[] = {
        {1200, B1200},   {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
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

bool ValidLineSetting(const LineSettings& line) {
    return line.parity <= kEvenParity && (line.stopBits == kOneStopBit || line.stopBits == kTwoStopBits) &&
           line.dataBits >= 5 && line.dataBits <= 8;
}

// Raw bytes in both directions: no echo, no CR LF translation, no software
// or hardware flow control (a 0x13 byte must not freeze our output).
termios MakeRawSettings(termios tio, speed_t speed, const LineSettings& line) {
    cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD | DataBitsFlag(line.dataBits);
    if (line.parity != kNoParity) tio.c_cflag |= PARENB | (line.parity == kOddParity ? PARODD : 0);
    if (line.stopBits == kTwoStopBits) tio.c_cflag |= CSTOPB;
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

// Text in the given character set as UTF-8. Only a process that runs in a
// legacy 8-bit locale needs the conversion; what cannot be converted is
// dropped rather than passed on as bytes that are not UTF-8.
std::string ToUtf8From(const std::string& codeset, const std::string& text) {
    const bool ascii = std::none_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
    if (ascii || codeset == "UTF-8") return text;
    const iconv_t converter = iconv_open("UTF-8//IGNORE", codeset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return {};
    std::string in = text;
    std::string out(text.size() * 4, '\0');
    char* inBytes = in.data();
    std::size_t inLeft = in.size();
    char* outBytes = out.data();
    std::size_t outLeft = out.size();
    ::iconv(converter, &inBytes, &inLeft, &outBytes, &outLeft);
    iconv_close(converter);
    out.resize(out.size() - outLeft);
    return out;
}

// strerror_r's text for code in the process's language (LC_MESSAGES), as
// UTF-8, whatever locale the calling thread uses: the receive pump runs in
// the "C" locale for the meter's numbers.
std::string SystemText(int code) {
    char buffer[256];
    const locale_t previous = uselocale(LC_GLOBAL_LOCALE);
    const std::string text = strerror_r(code, buffer, sizeof buffer);
    const std::string codeset = nl_langinfo(CODESET);
    uselocale(previous);
    return ToUtf8From(codeset, text);
}

// "context: (code) system text", then the sentence, each ending a line. The
// kind decides osCode: errno for an OsError only.
Error SystemError(Failure kind, const std::string& context, int code, const std::string& sentence = {}) {
    std::string text = context + ": (" + std::to_string(code) + ") " + SystemText(code) + "\n";
    if (!sentence.empty()) text += sentence + "\n";
    return Fail(kind, std::move(text), kind == Failure::OsError ? code : 0);
}

// A failed read or write: the device went away (with the sentence given for
// that), or the system refused.
Error IoError(const char* context, int code, const std::string& goneSentence = {}) {
    if (IsDeviceGoneError(code)) return SystemError(Failure::DeviceGone, context, code, goneSentence);
    return SystemError(Failure::OsError, context, code);
}

Error NotOpenError(const char* context) { return SystemError(Failure::NotConnected, context, EBADF, kPortNotOpen); }

Error CallerMistakeError(const char* context) { return SystemError(Failure::CallerMistake, context, EINVAL); }

std::string OpenHint(int code, const std::string& path) {
    switch (code) {
        case ENOENT: return "There is no device " + path + ". Check the port name and that the meter is plugged in.";
        case EACCES:
        case EPERM: return NoAccessHint(path, DeviceAccessOf(path));
        case EBUSY: return path + " is in use by another program.";
        case ENOTTY: return path + " is not a serial port.";
        case ENXIO:
        case ENODEV: return "The device " + path + " is not present.";
        default: return {};
    }
}

// A failure to open or set up the device at path.
Error OpenError(const char* context, int code, const std::string& path) {
    const bool missing = code == ENOENT || code == ENXIO || code == ENODEV;
    return SystemError(missing ? Failure::NotFound : Failure::OsError, context, code, OpenHint(code, path));
}

int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1LL << 30));
}

enum class Wait { Ready, TimedOut, Woken, Failed };

// Waits for events on the device, or for Close's wake-up, retrying
// interruptions against the deadline. On Failed, errno holds the reason.
Wait PollUntil(int fd, int wake, short events, Clock::time_point deadline, short& revents) {
    for (;;) {
        pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        const int result = ::poll(p, 2, RemainingMs(deadline));
        if (result < 0 && errno == EINTR) continue;
        if (result < 0) return Wait::Failed;
        if (p[1].revents != 0) return Wait::Woken;
        if (result == 0) return Wait::TimedOut;
        revents = p[0].revents;
        return Wait::Ready;
    }
}

}  // namespace

// The open device and the eventfd that Close signals to end every wait on
// it. Both descriptors live as long as the channel; users is guarded by the
// port's mutex_, and the channel is destroyed only when it is 0.
struct SerialPort::Channel {
    Channel(int device, int wakeUp) : fd(device), wake(wakeUp) {}
    ~Channel() {
        ::close(wake);
        ::close(fd);
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    void WakeWaiters() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);  // fails only when already signalled
    }

    const int fd;
    const int wake;
    int users = 0;
};

// A read's or write's hold on the open channel, taken and released under
// the port's mutex_; false when the port is closed.
class SerialPort::Use {
public:
    explicit Use(SerialPort& port) : port_(port) {
        std::lock_guard lock(port_.mutex_);
        channel_ = port_.channel_.get();
        if (channel_ != nullptr) ++channel_->users;
    }
    ~Use() {
        if (channel_ == nullptr) return;
        // Notified under the lock: a Close that waits may destroy the port
        // as soon as it can take the lock.
        std::lock_guard lock(port_.mutex_);
        --channel_->users;
        port_.released_.notify_all();
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    explicit operator bool() const { return channel_ != nullptr; }
    int Fd() const { return channel_->fd; }
    int Wake() const { return channel_->wake; }

private:
    SerialPort& port_;
    Channel* channel_ = nullptr;
};

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() {
    Close();
    if (const int interrupt = interrupt_.load(); interrupt >= 0) ::close(interrupt);
}

std::string SerialPort::PortPath(const std::string& name) {
    if (!name.empty() && name.front() == '/') return name;
    return "/dev/" + name;
}

std::optional<std::uint64_t> SerialPort::DeviceNumber(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_rdev);
}

bool SerialPort::IsOpen() const {
    std::lock_guard lock(mutex_);
    return channel_ != nullptr;
}

Status SerialPort::Open(const std::string& path, const LineSettings& line) {
    std::lock_guard turn(openMutex_);
    CloseLocked();
    speed_t speed = B0;
    if (!BaudToSpeed(line.baudRate, speed) || !ValidLineSetting(line)) {
        return SystemError(Failure::CallerMistake, kSetStateFailedContext, EINVAL,
                           "The line setting is not supported.");
    }
    if (path.empty()) return OpenError(kOpenFailedContext, ENOENT, "(no port named)");
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OpenError(kOpenFailedContext, errno, path);
    auto fail = [&](const char* context, int code) {
        ::close(fd);
        return OpenError(context, code, path);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !::isatty(fd)) return fail(kOpenFailedContext, ENOTTY);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(kOpenFailedContext, errno == EWOULDBLOCK ? EBUSY : errno);
    if (::ioctl(fd, TIOCEXCL) != 0) return fail(kOpenFailedContext, errno);

    termios current{};
    if (::tcgetattr(fd, &current) != 0) return fail(kGetStateFailedContext, errno);
    const termios wanted = MakeRawSettings(current, speed, line);
    if (::tcsetattr(fd, TCSANOW, &wanted) != 0) return fail(kSetStateFailedContext, errno);
    termios actual{};
    if (::tcgetattr(fd, &actual) != 0) return fail(kGetStateFailedContext, errno);
    if (!SettingsTook(wanted, actual)) return fail(kSetStateFailedContext, EINVAL);
    ::tcflush(fd, TCIOFLUSH);

    if (interrupt_.load() < 0) {
        const int interrupt = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (interrupt < 0) return fail(kWakeUpFailedContext, errno);
        interrupt_ = interrupt;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) return fail(kWakeUpFailedContext, errno);
    std::lock_guard lock(mutex_);
    channel_ = std::make_unique<Channel>(fd, wake);
    return Success();
}

bool SerialPort::Close() {
    std::lock_guard turn(openMutex_);
    return CloseLocked();
}

bool SerialPort::CloseLocked() {
    std::unique_ptr<Channel> closing;
    {
        std::unique_lock lock(mutex_);
        closing = std::move(channel_);
        if (closing == nullptr) return false;
        closing->WakeWaiters();
        released_.wait(lock, [&] { return closing->users == 0; });
    }
    ::tcflush(closing->fd, TCOFLUSH);
    return true;
}

Result<std::size_t> SerialPort::WriteData(const char* bytes, std::size_t count, std::chrono::milliseconds timeout) {
    if (count == 0) return std::size_t{0};
    if (bytes == nullptr) return CallerMistakeError(kWriteFailedContext);
    const Use use(*this);
    if (!use) return NotOpenError(kWriteFailedContext);
    const auto deadline = Clock::now() + timeout;
    std::size_t written = 0;
    while (written < count) {
        const ssize_t n = ::write(use.Fd(), bytes + written, count - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        const int code = n == 0 ? EIO : errno;
        if (code == EINTR) continue;
        if (code != EAGAIN) return IoError(kWriteFailedContext, code);
        short revents = 0;
        switch (PollUntil(use.Fd(), use.Wake(), POLLOUT, deadline, revents)) {
            case Wait::Failed: return SystemError(Failure::OsError, kWriteWaitFailedContext, errno);
            case Wait::Woken:
                return SystemError(Failure::NotConnected, kWriteWaitFailedContext, EBADF, kClosedWhileWaiting);
            case Wait::TimedOut:
                return SystemError(Failure::TimedOut, kWriteWaitFailedContext, ETIMEDOUT,
                                   "The device took no byte in time.");
            case Wait::Ready:
                if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                    return SystemError(Failure::DeviceGone, kWriteFailedContext, EIO, kDeviceWentAway);
                }
                break;
        }
    }
    return written;
}

Result<std::size_t> SerialPort::WriteText(std::string_view text, std::chrono::milliseconds timeout) {
    return WriteData(text.data(), text.size(), timeout);
}

Status SerialPort::WriteString(std::string_view text, const std::function<bool()>& stopRequested,
                               std::chrono::milliseconds byteTimeout) {
    // A byte waits in short slices, so that a stop request is heard at once.
    constexpr std::chrono::milliseconds kSlice{50};
    const auto stopped = [&] { return stopRequested && stopRequested(); };
    for (const char c : text) {
        const auto deadline = Clock::now() + byteTimeout;
        for (;;) {
            if (stopped()) return Fail(Failure::Cancelled, "Stopped before the command had gone out.");
            const auto slice = std::min<Clock::duration>(kSlice, deadline - Clock::now());
            const Result<std::size_t> written =
                WriteData(&c, 1, std::chrono::duration_cast<std::chrono::milliseconds>(slice));
            if (written.ok()) break;
            if (written.error().kind != Failure::TimedOut || Clock::now() >= deadline) return written.error();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Success();
}

Result<std::size_t> SerialPort::ReadAvailable(char* buffer, std::size_t capacity) {
    if (buffer == nullptr || capacity == 0) return CallerMistakeError(kReadFailedContext);
    const Use use(*this);
    if (!use) return NotOpenError(kReadFailedContext);
    int waiting = 0;
    if (::ioctl(use.Fd(), FIONREAD, &waiting) != 0) return IoError(kReadAvailableFailedContext, errno, kDeviceWentAway);
    if (waiting <= 0) {
        // A device that hung up has nothing waiting either: tell the two apart.
        pollfd p{use.Fd(), POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return SystemError(Failure::DeviceGone, kReadFailedContext, EIO, kDeviceWentAway);
        }
        return std::size_t{0};
    }
    const std::size_t wanted = std::min(static_cast<std::size_t>(waiting), capacity);
    for (;;) {
        const ssize_t n = ::read(use.Fd(), buffer, wanted);
        if (n > 0) return static_cast<std::size_t>(n);
        const int code = n == 0 ? EIO : errno;  // a read of 0 bytes: the device hung up
        if (code == EINTR) continue;
        if (code == EAGAIN) return std::size_t{0};
        return IoError(kReadFailedContext, code, kDeviceWentAway);
    }
}

Result<std::size_t> SerialPort::ReadData(char* buffer, std::size_t count, std::chrono::milliseconds timeout) {
    if (count == 0) return std::size_t{0};
    if (buffer == nullptr || timeout.count() < 0) return CallerMistakeError(kReadFailedContext);
    const Use use(*this);
    if (!use) return NotOpenError(kReadFailedContext);
    short revents = 0;
    switch (PollUntil(use.Fd(), use.Wake(), POLLIN, Clock::now() + timeout, revents)) {
        case Wait::Failed: return SystemError(Failure::OsError, kReadWaitFailedContext, errno);
        case Wait::Woken: return SystemError(Failure::NotConnected, kReadWaitFailedContext, EBADF, kClosedWhileWaiting);
        case Wait::TimedOut: break;  // the read below says whether a byte came after all
        case Wait::Ready: break;
    }
    for (;;) {
        const ssize_t n = ::read(use.Fd(), buffer, count);
        if (n > 0) return static_cast<std::size_t>(n);
        const int code = n == 0 ? EIO : errno;  // a read of 0 bytes: the device hung up
        if (code == EINTR) continue;
        if (code == EAGAIN) {
            return SystemError(Failure::TimedOut, kReadWaitFailedContext, ETIMEDOUT,
                               "The device sent nothing within " + std::to_string(timeout.count()) + " ms.");
        }
        return IoError(kReadFailedContext, code, kDeviceWentAway);
    }
}

Result<SerialPort::InputWait> SerialPort::WaitForInput() {
    const Use use(*this);
    if (!use) return NotOpenError(kInputWaitFailedContext);
    // Set before the channel was made (Open), so the use sees it.
    const int interrupt = interrupt_.load();
    for (;;) {
        pollfd p[3] = {{use.Fd(), POLLIN, 0}, {use.Wake(), POLLIN, 0}, {interrupt, POLLIN, 0}};
        const int result = ::poll(p, 3, -1);
        if (result < 0 && errno == EINTR) continue;
        if (result < 0) return SystemError(Failure::OsError, kInputWaitFailedContext, errno);
        if (p[1].revents != 0) {
            return SystemError(Failure::NotConnected, kInputWaitFailedContext, EBADF, kClosedWhileWaiting);
        }
        if (p[2].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(interrupt, &count, sizeof count);  // back to unsignalled
            return InputWait::Interrupted;
        }
        return InputWait::Ready;
    }
}

void SerialPort::InterruptInputWait() {
    const int interrupt = interrupt_.load();
    if (interrupt < 0) return;  // never opened: nothing can wait
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(interrupt, &one, sizeof one);  // fails only when already signalled
}

}  // namespace corvane
