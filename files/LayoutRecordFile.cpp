/*
 * Reads and writes the 224-byte layout record through POSIX descriptors, and finds where the
 * default layout file lives. A read opens the file, fills at most one record's worth of bytes,
 * then works from that head. ReadLayoutRecord first tests the head for a recording or a set-up
 * file so that either is named, then decodes only when all 224 bytes arrived, then applies
 * CheckLayoutRecord. ReadLayoutRecordAsStored decodes without those tests. A write encodes the
 * record and writes it at offset 0, truncating only in Truncate mode, and counts a failed close as
 * a failed write.
 */
#include "files/LayoutRecordFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

#include "files/DataFileLineReader.h"
#include "files/LayoutRecordCheck.h"
#include "files/LayoutRecordCodec.h"
#include "files/MeterSetupFormat.h"

namespace corvane {
namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
public:
    // Takes ownership of fd; a negative value, as a failed open gives, is held but never closed.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Copying is deleted so that each descriptor is closed by one owner only.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now; errno of a failed close is kept for the caller.
    bool Close() {
        const int fd = fd_;
        // fd_ is cleared before close so the destructor never closes the number a second time,
        // even when this close fails.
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
        // Asks only for the part still empty, so short reads add up across passes.
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        // A read interrupted by a signal is retried rather than reported.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // End of file ends the loop early: a 100-byte file returns 100, and the caller decides
        // what a short count means.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Writes every byte, looping over short writes and retrying on EINTR; false with errno set on
// failure.
bool WriteFully(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so EIO is put there to give the caller a reason to
        // print.
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string PastItsEnd(const std::string& path) { return "An attempt was made to access " + path + " past its end."; }

// An unset variable and an empty one are treated alike, so HOME="" falls through to the passwd
// entry.
const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string HomeFolder() {
    if (const char* home = NonEmptyEnv("HOME")) return home;
    // The passwd entry's home folder is used when HOME gives nothing; "." is the last resort,
    // leaving the path relative to the working folder.
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
    return ".";
}

// A file's first bytes, as many as a record takes (fewer when it is shorter).
struct RecordHead {
    // The record's bytes as read; those past size stay zero.
    LayoutRecordBytes bytes{};
    // How many bytes were read, 0 to 224.
    std::size_t size = 0;

    // Only the bytes actually read, as characters, for the head tests.
    std::string_view Text() const { return {reinterpret_cast<const char*>(bytes.data()), size}; }
};

Result<RecordHead> ReadRecordHead(const std::string& path) {
    // O_CLOEXEC keeps the descriptor from passing to a started program.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        // errno is copied at once, since building the message below may change it.
        const int error = errno;
        // Only ENOENT becomes NotFound; every other open failure is OsError with its errno.
        if (error == ENOENT) return Fail(Failure::NotFound, path + " was not found.");
        return Fail(Failure::OsError, path + " could not be opened: " + ErrnoText(error) + ".", error);
    }
    RecordHead head;
    // At most 224 bytes are read, so the tail of a longer settings file is never touched.
    const ssize_t got = ReadFully(file.get(), head.bytes);
    if (got < 0) {
        const int error = errno;
        return Fail(Failure::OsError, path + " could not be read: " + ErrnoText(error) + ".", error);
    }
    head.size = static_cast<std::size_t>(got);
    return head;
}

Result<LayoutRecord> DecodeWholeRecord(const std::string& path, const RecordHead& head) {
    // A 100-byte file and an empty one both fail here with the same "past its end" text.
    if (head.size < kLayoutRecordSize) return Fail(Failure::BadData, PastItsEnd(path));
    // The whole record is in: decoding cannot come up short.
    return *DecodeLayoutRecord(head.bytes);
}

}  // namespace

Result<LayoutRecord> ReadLayoutRecord(const std::string& path) {
    const Result<RecordHead> head = ReadRecordHead(path);
    if (!head.ok()) return head.error();
    // A recording chosen by mistake would pass for a record of nonsense (its
    // digits read as rectangles), or fail on some field: say what it is.
    if (IsDataFileHead(head.value().Text())) {
        return Fail(Failure::BadData, path + " is a data file (a recording), not a settings file.");
    }
    if (IsMeterSetupHead(head.value().Text())) {
        return Fail(Failure::BadData, path + " is a set-up file of several meters, not a settings file of one.");
    }
    Result<LayoutRecord> read = DecodeWholeRecord(path, head.value());
    if (!read.ok()) return read;
    // CheckLayoutRecord's text is kept whole, with the path put in front.
    const Status plausible = CheckLayoutRecord(read.value());
    if (!plausible.ok()) return Fail(Failure::BadData, path + ": " + plausible.error().text);
    return read;
}

// No head tests here: a set-up file of at least 224 bytes decodes as a record of whatever its text
// bytes hold.
Result<LayoutRecord> ReadLayoutRecordAsStored(const std::string& path) {
    const Result<RecordHead> head = ReadRecordHead(path);
    if (!head.ok()) return head.error();
    return DecodeWholeRecord(path, head.value());
}

bool IsEmptyLayoutFile(const std::string& path) {
    struct stat info {};
    // stat follows a symbolic link; a missing file, a folder or a file with any bytes gives false.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

Status WriteLayoutRecord(const std::string& path, const LayoutRecord& record, WriteMode mode) {
    // KeepTail leaves out O_TRUNC: over a 300-byte file only the first 224 bytes change, while a
    // 10-byte file grows to 224.
    const int truncate = mode == WriteMode::Truncate ? O_TRUNC : 0;
    // 0666 is narrowed by the process umask when the file is created.
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | truncate, 0666));
    if (!file.valid()) {
        const int error = errno;
        return Fail(Failure::OsError, path + " could not be opened for writing: " + ErrnoText(error) + ".", error);
    }
    const LayoutRecordBytes bytes = EncodeLayoutRecord(record);
    // When WriteFully fails, Close is skipped and the destructor closes later, after the write's
    // errno has been copied.
    if (!WriteFully(file.get(), bytes) || !file.Close()) {
        const int error = errno;
        return Fail(Failure::OsError, path + " could not be written: " + ErrnoText(error) + ".", error);
    }
    return Success();
}

std::string DefaultLayoutPath() {
    // The variable wins over everything and is used as given, even when relative.
    if (const char* path = NonEmptyEnv("CORVANE_LAYOUT_FILE")) return path;
    const std::filesystem::path folder = [] {
        // A relative XDG_CONFIG_HOME is invalid and ignored.
        const char* config = NonEmptyEnv("XDG_CONFIG_HOME");
        // Only an absolute XDG_CONFIG_HOME is used; any other value falls back to the home folder.
        if (config != nullptr && config[0] == '/') return std::filesystem::path(config);
        return std::filesystem::path(HomeFolder()) / ".config";
    }();
    return (folder / "Tarvento" / "DefaultNelvo.dat").string();
}

Status WriteDefaultLayout(const LayoutRecord& record) {
    const std::string path = DefaultLayoutPath();
    // A bare file name such as CORVANE_LAYOUT_FILE=layout.dat has an empty parent, so no folder is
    // made.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    // The error_code form does not throw, and a folder that already exists is no error.
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) {
        const std::string reason = error.message();
        return Fail(Failure::OsError,
                    "The folder " + folder.string() + " for " + path + " could not be created: " + reason + ".",
                    error.value());
    }
    return WriteLayoutRecord(path, record, WriteMode::Truncate);
}

}  // namespace corvane
