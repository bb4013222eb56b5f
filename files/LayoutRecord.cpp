#include "files/LayoutRecord.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <utility>

#include "base/ClassicLocaleFormat.h"
#include "protocol/FormatCommandValue.h"
#include "protocol/MeterCommands.h"

namespace corvane {
namespace {

constexpr int kPhotodiodeMode = 2;

// Stores fields at their offsets.
class RecordWriter {
public:
    explicit RecordWriter(LayoutRecordBytes& bytes) : bytes_(bytes) {}

    void Int(std::size_t at, std::int32_t value) { Word(at, static_cast<std::uint32_t>(value)); }
    void Float(std::size_t at, float value) { Word(at, std::bit_cast<std::uint32_t>(value)); }
    void Rect(std::size_t at, const LayoutRect& rect) {
        Int(at, rect.left);
        Int(at + 4, rect.top);
        Int(at + 8, rect.right);
        Int(at + 12, rect.bottom);
    }
    void Window(std::size_t at, const ToolWindowPlacement& window) {
        Int(at, window.shown);
        Rect(at + 4, window.rect);
    }

private:
    void Word(std::size_t at, std::uint32_t word) {
        for (std::size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
    }

    LayoutRecordBytes& bytes_;
};

// Loads fields from their offsets; the caller has checked the size.
class RecordReader {
public:
    explicit RecordReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    void Int(std::size_t at, std::int32_t& value) { value = static_cast<std::int32_t>(Word(at)); }
    void Float(std::size_t at, float& value) { value = std::bit_cast<float>(Word(at)); }
    void Rect(std::size_t at, LayoutRect& rect) {
        Int(at, rect.left);
        Int(at + 4, rect.top);
        Int(at + 8, rect.right);
        Int(at + 12, rect.bottom);
    }
    void Window(std::size_t at, ToolWindowPlacement& window) {
        Int(at, window.shown);
        Rect(at + 4, window.rect);
    }

private:
    std::uint32_t Word(std::size_t at) const {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) word |= static_cast<std::uint32_t>(bytes_[at + i]) << (8 * i);
        return word;
    }

    std::span<const std::uint8_t> bytes_;
};

// The record's fields in stored order, for storing and loading alike. The
// user offset and multiplier are stored more than once; on loading each copy
// is assigned in turn, so the last one wins.
template <typename Record, typename Archive>
void SerializeRecord(Record& r, Archive& a) {
    a.Rect(0, r.frame);
    a.Int(16, r.wavelength);
    a.Int(20, r.mode);
    a.Float(24, r.triggerLevel);
    a.Float(28, r.maxAnalogOutput);
    a.Float(32, r.userOffset);
    a.Float(36, r.userOffset);
    a.Float(40, r.userMultiplier);
    a.Int(44, r.anticipation);
    a.Int(48, r.attenuator);
    a.Int(52, r.analogOutDelay);
    a.Int(56, r.powerInDbm);
    a.Int(60, r.sampleRateValue);
    a.Int(64, r.periodValue);
    a.Int(68, r.totalValue);
    a.Int(72, r.sampleRate);
    a.Int(76, r.periodUnit);
    a.Int(80, r.totalMode);
    a.Int(84, r.timeStamp);
    a.Float(88, r.userOffset);
    a.Float(92, r.userMultiplier);
    a.Int(96, r.viewScaleIndex);
    a.Window(100, r.needle);
    a.Int(120, r.needleScaleIndex);
    a.Int(124, r.needleSymmetric);
    a.Window(128, r.histogram);
    a.Int(148, r.histogramScaleIndex);
    a.Int(152, r.histogramReserved);
    a.Window(156, r.statistics);
    a.Int(176, r.statisticsFontHeight);
    a.Window(180, r.status);
    a.Int(200, r.statusFontHeight);
    a.Window(204, r.dataSampling);
}

std::string ErrnoText(int error) { return std::strerror(error); }

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now; errno of a failed close is kept for the caller.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Reads until `bytes` is full or the file ends; the count read, -1 on error.
ssize_t ReadFully(int fd, std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool WriteFully(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string PastItsEnd(const std::string& path) { return "An attempt was made to access " + path + " past its end."; }

const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string HomeFolder() {
    if (const char* home = NonEmptyEnv("HOME")) return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
    return ".";
}

std::vector<MeterCommand> ModeCommands(int mode) {
    switch (mode) {
        case 0: return {{"*CMX", kDefaultCommandTimeoutMs}, {"*CAU", kDefaultCommandTimeoutMs}};
        case 1: return {{"*CMW", kDefaultCommandTimeoutMs}};
        case kPhotodiodeMode: return {{"*CAU", kDefaultCommandTimeoutMs}};
        default: return {};
    }
}

}  // namespace

LayoutRecordBytes EncodeLayoutRecord(const LayoutRecord& record) {
    LayoutRecordBytes bytes{};
    RecordWriter writer(bytes);
    SerializeRecord(record, writer);
    return bytes;
}

std::optional<LayoutRecord> DecodeLayoutRecord(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kLayoutRecordSize) return std::nullopt;
    LayoutRecord record;
    RecordReader reader(bytes.first(kLayoutRecordSize));
    SerializeRecord(record, reader);
    return record;
}

namespace {

// The meter settings the record carries, each with its DeviceState field:
// one list for both directions.
template <typename Record, typename State, typename Visit>
void ForEachDeviceField(Record& record, State& state, Visit&& visit) {
    visit(record.wavelength, state.wavelength);
    visit(record.mode, state.mode);
    visit(record.triggerLevel, state.triggerLevel);
    visit(record.maxAnalogOutput, state.maxAnalogOutput);
    visit(record.userOffset, state.userOffset);
    visit(record.userMultiplier, state.userMultiplier);
    visit(record.anticipation, state.anticipation);
    visit(record.attenuator, state.attenuator);
    visit(record.analogOutDelay, state.analogOutDelay);
}

}  // namespace

void SetDefaultWindowFields(LayoutRecord& record) {
    record.frame = LayoutRect{};
    record.viewScaleIndex = -1;
    for (ToolWindowPlacement* window :
         {&record.needle, &record.histogram, &record.statistics, &record.status, &record.dataSampling}) {
        *window = ToolWindowPlacement{};
    }
    record.needleScaleIndex = -1;
    record.needleSymmetric = 0;
    record.histogramScaleIndex = -1;
    record.histogramReserved = 0;
    record.statisticsFontHeight = kDefaultReportFontHeight;
    record.statusFontHeight = kDefaultReportFontHeight;
}

namespace {

// What is wrong with one field, or nothing.
using FieldProblem = std::optional<std::string>;

std::string Problem(const std::string& field, const std::string& value, const std::string& rule) {
    return "the " + field + " is " + value + "; it must be " + rule + ".";
}

FieldProblem CheckWhole(const std::string& field, std::int32_t value, bool plausible, const char* rule) {
    if (plausible) return std::nullopt;
    return Problem(field, std::to_string(value), rule);
}

FieldProblem CheckFlag(const std::string& field, std::int32_t value) {
    return CheckWhole(field, value, value == 0 || value == 1, "0 or 1");
}

// Any wavelength the meter's five-digit command can carry: a head may report
// one outside the custom entry's range, and a file saved with it must load.
FieldProblem CheckWavelength(std::int32_t nm) {
    const bool plausible = nm >= -1 && nm <= 99999;
    if (plausible) return std::nullopt;
    return Problem("wavelength", std::to_string(nm) + " nm", "0 to 99999 nm, or -1 when not known");
}

FieldProblem CheckMode(std::int32_t mode) {
    return CheckWhole("mode", mode, mode >= -1 && mode <= 2, "0, 1 or 2, or -1 when not known");
}

FieldProblem CheckAttenuator(std::int32_t attenuator) {
    return CheckWhole("attenuator flag", attenuator, attenuator >= -1 && attenuator <= 1,
                      "0 or 1, or -1 when not available");
}

FieldProblem CheckReal(const std::string& field, float value) {
    if (CheckCommandValue(value).ok()) return std::nullopt;
    std::string text = "not a number";
    if (!std::isnan(value)) FormatInClassicLocale(text, "%g", static_cast<double>(value));
    return Problem(field, text, "a number between -1e10 and 1e10");
}

FieldProblem CheckScale(const std::string& field, std::int32_t value) {
    return CheckWhole(field, value, value >= -1 && value <= kHighestLayoutScaleIndex, "-1 (automatic) or 0 to 41");
}

FieldProblem CheckRect(const std::string& field, const LayoutRect& r) {
    bool plausible = r.right >= r.left && r.bottom >= r.top;
    for (std::int32_t coordinate : {r.left, r.top, r.right, r.bottom}) {
        plausible = plausible && coordinate >= -kLayoutCoordinateLimit && coordinate <= kLayoutCoordinateLimit;
    }
    if (plausible) return std::nullopt;
    const std::string value = std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
                              ", " + std::to_string(r.bottom);
    return Problem(field, value,
                   "a rectangle (left, top, right, bottom) with right >= left, bottom >= top and every coordinate "
                   "between -1000000 and 1000000");
}

FieldProblem CheckWindow(const std::string& name, const ToolWindowPlacement& window) {
    if (FieldProblem shown = CheckFlag(name + " window's shown flag", window.shown)) return shown;
    return CheckRect(name + " window's rectangle", window.rect);
}

FieldProblem CheckFontHeight(const std::string& name, std::int32_t height) {
    return CheckWhole(name + " window's font height", height, height >= 0 && height <= kMaxLayoutFontHeight,
                      "0 to 400");
}

// The first problem in the order of the fields.
FieldProblem FirstProblem(std::initializer_list<FieldProblem> checks) {
    for (const FieldProblem& check : checks) {
        if (check) return check;
    }
    return std::nullopt;
}

// The meter's own answers fill the device fields, and a meter may answer
// with a value the record's check refuses (a mode of 7, a wavelength of six
// digits, an anticipation flag of 2, a level of 1e12). What this program
// writes it must load again, so such a field is written as a fresh program
// holds it ("not known"); a flag keeps its meaning, any value but 0 being on.
void KeepDeviceFieldsPlausible(LayoutRecord& r) {
    const DeviceState fresh;
    if (CheckWavelength(r.wavelength)) r.wavelength = fresh.wavelength;
    if (CheckMode(r.mode)) r.mode = fresh.mode;
    for (auto [field, freshValue] :
         {std::pair{&r.triggerLevel, fresh.triggerLevel}, std::pair{&r.maxAnalogOutput, fresh.maxAnalogOutput},
          std::pair{&r.userOffset, fresh.userOffset}, std::pair{&r.userMultiplier, fresh.userMultiplier}}) {
        if (CheckReal("", *field)) *field = freshValue;
    }
    if (CheckFlag("", r.anticipation)) r.anticipation = 1;
    if (CheckAttenuator(r.attenuator)) r.attenuator = 1;
}

}  // namespace

Status CheckLayoutRecord(const LayoutRecord& r) {
    // The sample rate and the period unit are indices of the data sampling
    // window's lists: six rates, six units (pulses the last).
    const FieldProblem problem = FirstProblem({
        CheckRect("main window's rectangle", r.frame),
        CheckWavelength(r.wavelength),
        CheckMode(r.mode),
        CheckReal("trigger level", r.triggerLevel),
        CheckReal("max analog out range", r.maxAnalogOutput),
        CheckReal("offset", r.userOffset),
        CheckReal("multiplier", r.userMultiplier),
        CheckFlag("anticipation flag", r.anticipation),
        CheckAttenuator(r.attenuator),
        CheckFlag("power-in-dBm flag", r.powerInDbm),
        CheckWhole("sample rate", r.sampleRate, r.sampleRate >= 0 && r.sampleRate <= 5, "0 to 5"),
        CheckWhole("sample period's unit", r.periodUnit, r.periodUnit >= 0 && r.periodUnit <= 5, "0 to 5"),
        CheckFlag("total mode", r.totalMode),
        CheckFlag("time stamp flag", r.timeStamp),
        CheckScale("main view's scale", r.viewScaleIndex),
        CheckWindow("Needle", r.needle),
        CheckScale("needle's scale", r.needleScaleIndex),
        CheckFlag("needle's symmetry flag", r.needleSymmetric),
        CheckWindow("Histogram", r.histogram),
        CheckScale("histogram's scale", r.histogramScaleIndex),
        CheckWindow("Statistics", r.statistics),
        CheckFontHeight("Statistics", r.statisticsFontHeight),
        CheckWindow("Status", r.status),
        CheckFontHeight("Status", r.statusFontHeight),
        CheckWindow("Data Sampling", r.dataSampling),
    });
    if (problem) return Fail(Failure::BadData, *problem);
    return Success();
}

void CopyFromDeviceState(const DeviceState& state, LayoutRecord& record) {
    ForEachDeviceField(record, state, [](auto& to, const auto& from) { to = from; });
    KeepDeviceFieldsPlausible(record);
}

void ApplyToDeviceState(const LayoutRecord& record, DeviceState& state) {
    ForEachDeviceField(record, state, [](const auto& from, auto& to) { to = from; });
}

Result<LayoutRecord> ReadLayoutRecord(const std::string& path) {
    Result<LayoutRecord> read = ReadLayoutRecordAsStored(path);
    if (!read.ok()) return read;
    const Status plausible = CheckLayoutRecord(read.value());
    if (!plausible.ok()) return Fail(Failure::BadData, path + ": " + plausible.error().text);
    return read;
}

Result<LayoutRecord> ReadLayoutRecordAsStored(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        const int error = errno;
        if (error == ENOENT) return Fail(Failure::NotFound, path + " was not found.");
        return Fail(Failure::OsError, path + " could not be opened: " + ErrnoText(error) + ".", error);
    }
    LayoutRecordBytes bytes{};
    const ssize_t got = ReadFully(file.get(), bytes);
    if (got < 0) {
        const int error = errno;
        return Fail(Failure::OsError, path + " could not be read: " + ErrnoText(error) + ".", error);
    }
    if (static_cast<std::size_t>(got) < kLayoutRecordSize) return Fail(Failure::BadData, PastItsEnd(path));
    // The whole record is in: decoding cannot come up short.
    return *DecodeLayoutRecord(bytes);
}

bool IsEmptyLayoutFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

Status WriteLayoutRecord(const std::string& path, const LayoutRecord& record, WriteMode mode) {
    const int truncate = mode == WriteMode::Truncate ? O_TRUNC : 0;
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | truncate, 0666));
    if (!file.valid()) {
        const int error = errno;
        return Fail(Failure::OsError, path + " could not be opened for writing: " + ErrnoText(error) + ".", error);
    }
    const LayoutRecordBytes bytes = EncodeLayoutRecord(record);
    if (!WriteFully(file.get(), bytes) || !file.Close()) {
        const int error = errno;
        return Fail(Failure::OsError, path + " could not be written: " + ErrnoText(error) + ".", error);
    }
    return Success();
}

std::string DefaultLayoutPath() {
    if (const char* path = NonEmptyEnv("CORVANE_LAYOUT_FILE")) return path;
    const std::filesystem::path folder = [] {
        // A relative XDG_CONFIG_HOME is invalid and ignored.
        const char* config = NonEmptyEnv("XDG_CONFIG_HOME");
        if (config != nullptr && config[0] == '/') return std::filesystem::path(config);
        return std::filesystem::path(HomeFolder()) / ".config";
    }();
    return (folder / "Tarvento" / "DefaultNelvo.dat").string();
}

Status WriteDefaultLayout(const LayoutRecord& record) {
    const std::string path = DefaultLayoutPath();
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) {
        const std::string reason = error.message();
        return Fail(Failure::OsError,
                    "The folder " + folder.string() + " for " + path + " could not be created: " + reason + ".",
                    error.value());
    }
    return WriteLayoutRecord(path, record, WriteMode::Truncate);
}

std::vector<MeterCommand> ReloadCommands(const LayoutRecord& record) {
    std::vector<MeterCommand> commands{
        MaxAnalogOutCommand(record.maxAnalogOutput),
        OffsetCommand(record.userOffset),
        MultiplierCommand(record.userMultiplier),
        {record.anticipation != 0 ? "*ANT" : "*ANF", kDefaultCommandTimeoutMs},
    };
    if (record.mode == kPhotodiodeMode) {
        commands.push_back({record.attenuator != 0 ? "*ATT" : "*ATF", kDefaultCommandTimeoutMs});
    }
    if (record.wavelength > 0) commands.push_back(WavelengthCommand(record.wavelength));
    for (MeterCommand& command : ModeCommands(record.mode)) commands.push_back(std::move(command));
    return commands;
}

}  // namespace corvane
