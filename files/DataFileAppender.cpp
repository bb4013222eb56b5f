#include "files/DataFileAppender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace corvane {
namespace {

// Not an errno value: what Write() returns for a file that is not a regular one.
constexpr int kNotARegularFile = -1;

std::string Reason(int error) {
    return error == kNotARegularFile ? "not a regular file" : std::generic_category().message(error);
}

// A failure of a file with its text: refused for what is not a regular file,
// otherwise the system's error.
Error FileError(std::string text, int error) {
    if (error == kNotARegularFile) return Fail(Failure::Refused, std::move(text));
    return Fail(Failure::OsError, std::move(text), error);
}

const char* KindOfFile(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

// Opens path for appending without ever waiting for a reader: O_NONBLOCK
// makes the open of a FIFO fail at once when nobody reads it (ENXIO, as for
// a socket) and succeed when somebody does, and fstat() then refuses what is
// not a regular file before anything is written. A regular file goes back to
// blocking writes. Returns the descriptor, or -1 with the reason in error.
int OpenForAppending(const std::string& path, int& error) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno == ENXIO ? kNotARegularFile : errno;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error = kNotARegularFile;
    } else {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
        error = errno;
    }
    ::close(fd);
    return -1;
}

// Writes all of data; returns 0 or an errno value, and in written how much
// reached the file either way.
int WriteAll(int fd, std::string_view data, std::size_t& written) {
    written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return ENOSPC;  // a regular file that takes nothing has no room left
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

std::uint64_t LineCount(std::string_view text) { return static_cast<std::uint64_t>(std::ranges::count(text, '\n')); }

// One Status for two steps of a call: it fails when either failed.
Status Both(Status first, Status second) {
    if (first.ok()) return second;
    if (second.ok()) return first;
    Error both = first.error();
    both.text += "\r\n\r\n" + second.error().text;
    return both;
}

}  // namespace

Status CheckDataFilePath(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return Success();
    return Fail(Failure::Refused,
                "Cannot record to " + path + ": it is " + KindOfFile(info.st_mode) + ", not a regular file.");
}

Status CheckDataFileWritable(const std::string& path) {
    if (Status kind = CheckDataFilePath(path); !kind.ok()) return kind;
    struct stat info {};
    const bool existed = ::lstat(path.c_str(), &info) == 0;
    int error = 0;
    const int fd = OpenForAppending(path, error);
    if (fd < 0) {
        std::string folder = std::filesystem::path(path).parent_path().string();
        if (folder.empty()) folder = ".";
        std::error_code ignored;
        const bool noFolder = error == ENOENT && !std::filesystem::is_directory(folder, ignored);
        const std::string reason = noFolder ? "the folder " + folder + " is not there" : Reason(error);
        return FileError("Cannot record to " + path + ": " + reason + ".", error);
    }
    ::close(fd);
    if (!existed) ::unlink(path.c_str());  // the recording's first line creates it
    return Success();
}

Status DataFileAppender::BeginRecording(const std::string& path) {
    Status settled = Success();
    if (!pending_.empty() && pendingPath_ != path) {
        settled = SettleOtherFile();
    }
    told_ = false;
    lostBytes_ = 0;
    recordingPath_ = path;
    linesWritten_ = 0;
    linesLost_ = 0;
    if (pending_.empty()) {
        fault_ = Success();
    }
    return settled;
}

Status DataFileAppender::Append(const std::string& path, std::string_view text) {
    Status settled = Success();
    if (!pending_.empty() && pendingPath_ != path) {
        settled = SettleOtherFile();
    }
    return Both(std::move(settled), WriteAndReport(path, text));
}

Status DataFileAppender::Retry() {
    if (pending_.empty()) return Success();
    const std::string path = pendingPath_;
    return WriteAndReport(path, {});
}

Status DataFileAppender::Lose(const std::string& path, std::size_t lines, std::size_t bytes) {
    lostBytes_ += bytes;
    if (path == recordingPath_) linesLost_ += lines;
    const std::string text = std::to_string(lines) + " lines could not wait for the data file " + path +
                             ", which took nothing for too long, and are lost.";
    Error lost = Fail(Failure::BadData, text);
    // A file that cannot be written now says so, and its text names the loss.
    if (fault_.ok() || fault_.error().kind == Failure::BadData) {
        fault_ = Fail(Failure::BadData, std::to_string(lostBytes_) + " bytes could not be kept for " + path);
    }
    Tell(text);
    return lost;
}

std::optional<std::string> DataFileAppender::TakeMessage() { return std::exchange(message_, std::nullopt); }

// Texts of one call come in one message, a blank line between them.
void DataFileAppender::Tell(const std::string& text) {
    if (message_) {
        *message_ += "\r\n\r\n" + text;
    } else {
        message_ = text;
    }
}

Status DataFileAppender::WriteAndReport(const std::string& path, std::string_view text) {
    const int error = Write(path, text);
    if (error != 0) {
        return Report(path, error);
    }
    if (pending_.empty() && !fault_.ok()) {
        fault_ =
            lostBytes_ == 0
                ? Success()
                : Status(Fail(Failure::BadData, std::to_string(lostBytes_) + " bytes could not be kept for " + path));
    }
    return Success();
}

int DataFileAppender::Write(const std::string& path, std::string_view text) {
    int error = 0;
    const int fd = OpenForAppending(path, error);
    if (fd < 0) {
        Keep(path, text, false);
        return error;
    }
    std::size_t written = 0;
    error = WriteAll(fd, pending_, written);
    CountWritten(path, std::string_view(pending_).substr(0, written));
    pending_.erase(0, written);
    if (error == 0) {
        error = WriteAll(fd, text, written);
        CountWritten(path, text.substr(0, written));
        Keep(path, text.substr(written), written > 0);
    } else {
        Keep(path, text, false);
    }
    // What write() accepted is in the file; a failing close (a network file
    // system) can only be reported, not taken back. Linux closes the file
    // even when close() is interrupted.
    if (::close(fd) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    return error;
}

void DataFileAppender::Keep(const std::string& path, std::string_view unwritten, bool partlyWritten) {
    if (unwritten.empty()) return;
    // The rest of a partly written text is always kept, so the file never
    // ends in half a line for good.
    if (!partlyWritten && pending_.size() + unwritten.size() > pendingLimit_) {
        lostBytes_ += unwritten.size();
        if (path == recordingPath_) linesLost_ += LineCount(unwritten);
        return;
    }
    if (pending_.empty()) pendingPath_ = path;
    pending_.append(unwritten);
}

void DataFileAppender::CountWritten(const std::string& path, std::string_view written) {
    if (path == recordingPath_) linesWritten_ += LineCount(written);
}

Error DataFileAppender::Report(const std::string& path, int error) {
    std::string fault = "Cannot write " + path + ": " + Reason(error);
    if (lostBytes_ != 0) {
        fault += " (" + std::to_string(lostBytes_) + " bytes could not be kept)";
    }
    Error failure = FileError(std::move(fault), error);
    fault_ = failure;
    if (!told_) {
        told_ = true;
        Tell("The data file " + path + " cannot be written: " + Reason(error) +
             ".\r\nThe recording goes on; the missing lines are written as soon as the file can be "
             "written again.");
    }
    return failure;
}

Status DataFileAppender::SettleOtherFile() {
    const std::string path = pendingPath_;
    const int error = Write(path, {});
    if (error == 0) return Success();
    const std::size_t bytes = pending_.size();
    pending_.clear();
    fault_ = Success();
    Error lost = FileError("The last " + std::to_string(bytes) + " bytes of the data file " + path +
                               " could not be written and are lost: " + Reason(error) + ".",
                           error);
    Tell(lost.text);
    return lost;
}

}  // namespace corvane
