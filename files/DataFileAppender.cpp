#include "files/DataFileAppender.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace corvane {
namespace {

std::string Reason(int error) { return std::generic_category().message(error); }

int OpenForAppending(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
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

std::string JoinMessages(std::string first, const std::string& second) {
    if (first.empty()) return second;
    if (!second.empty()) first += "\r\n\r\n" + second;
    return first;
}

}  // namespace

std::string DataFileAppender::BeginRecording(const std::string& path) {
    std::string message;
    if (!pending_.empty() && pendingPath_ != path) {
        message = SettleOtherFile();
    }
    told_ = false;
    lostBytes_ = 0;
    if (pending_.empty()) {
        fault_.clear();
    }
    return message;
}

std::string DataFileAppender::Append(const std::string& path, std::string_view text) {
    std::string message;
    if (!pending_.empty() && pendingPath_ != path) {
        message = SettleOtherFile();
    }
    return JoinMessages(std::move(message), WriteAndReport(path, text));
}

std::string DataFileAppender::Retry() {
    if (pending_.empty()) return {};
    const std::string path = pendingPath_;
    return WriteAndReport(path, {});
}

std::string DataFileAppender::WriteAndReport(const std::string& path, std::string_view text) {
    const int error = Write(path, text);
    if (error != 0) {
        return Report(path, error);
    }
    if (pending_.empty() && !fault_.empty()) {
        fault_ = lostBytes_ == 0 ? std::string()
                                 : std::to_string(lostBytes_) + " bytes could not be kept for " + path;
    }
    return {};
}

int DataFileAppender::Write(const std::string& path, std::string_view text) {
    const int fd = OpenForAppending(path);
    if (fd < 0) {
        const int error = errno;
        Keep(path, text, false);
        return error;
    }
    std::size_t written = 0;
    int error = WriteAll(fd, pending_, written);
    pending_.erase(0, written);
    if (error == 0) {
        error = WriteAll(fd, text, written);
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
        return;
    }
    if (pending_.empty()) pendingPath_ = path;
    pending_.append(unwritten);
}

std::string DataFileAppender::Report(const std::string& path, int error) {
    fault_ = "Cannot write " + path + ": " + Reason(error);
    if (lostBytes_ != 0) {
        fault_ += " (" + std::to_string(lostBytes_) + " bytes could not be kept)";
    }
    if (told_) return {};
    told_ = true;
    return "The data file " + path + " cannot be written: " + Reason(error) +
           ".\r\nThe recording goes on; the missing lines are written as soon as the file can be written again.";
}

std::string DataFileAppender::SettleOtherFile() {
    const std::string path = pendingPath_;
    const int error = Write(path, {});
    if (error == 0) return {};
    const std::size_t bytes = pending_.size();
    pending_.clear();
    fault_.clear();
    return "The last " + std::to_string(bytes) + " bytes of the data file " + path +
           " could not be written and are lost: " + Reason(error) + ".";
}

}  // namespace corvane
