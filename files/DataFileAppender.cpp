#include "files/DataFileAppender.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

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

// One Status for two steps of a call: it fails when either failed.
Status Both(Status first, Status second) {
    if (first.ok()) return second;
    if (second.ok()) return first;
    Error both = first.error();
    both.text += "\r\n\r\n" + second.error().text;
    return both;
}

}  // namespace

Status DataFileAppender::BeginRecording(const std::string& path) {
    Status settled = Success();
    if (!pending_.empty() && pendingPath_ != path) {
        settled = SettleOtherFile();
    }
    told_ = false;
    lostBytes_ = 0;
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

Error DataFileAppender::Report(const std::string& path, int error) {
    std::string fault = "Cannot write " + path + ": " + Reason(error);
    if (lostBytes_ != 0) {
        fault += " (" + std::to_string(lostBytes_) + " bytes could not be kept)";
    }
    Error failure = Fail(Failure::OsError, std::move(fault), error);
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
    Error lost = Fail(Failure::OsError,
                      "The last " + std::to_string(bytes) + " bytes of the data file " + path +
                          " could not be written and are lost: " + Reason(error) + ".",
                      error);
    Tell(lost.text);
    return lost;
}

}  // namespace corvane
