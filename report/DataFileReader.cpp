/*
 * Streams a data file through a line parser. Feed splits bytes at line feeds and holds an
 * unfinished line in line_ between calls. TakeLine counts each line by its kind. TakeReading
 * gathers readings into current_ until the form changes or a stamp goes back. CloseRun keeps the
 * longest run, and Finish closes the last one and hands contents_ over. ReadDataFile feeds the
 * reader from the file in 64 KiB reads.
 */
#include "report/DataFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "files/DataFileLineReader.h"

namespace corvane {
namespace {

constexpr std::size_t kReadSize = 1 << 16;

// A line as a report shows it: without the blanks and carriage return
// around it (a note may be indented), cut to kTextKept bytes.
std::string Kept(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return std::string(text.substr(0, DataFileContents::kTextKept));
}

// Closes the descriptor when it goes out of scope.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

Error OsFailure(const std::string& path, const char* what) {
    // errno is read before the message is built, since the calls that build it may change errno.
    const int error = errno;
    return Fail(Failure::OsError, path + " could not be " + what + ": " + std::strerror(error) + ".", error);
}

}  // namespace

void DataFileReader::Feed(std::string_view bytes) {
    std::uint64_t at = fed_;  // where bytes begins in the file
    fed_ += bytes.size();
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            AppendToLine(bytes);
            return;
        }
        const std::string_view piece = bytes.substr(0, end);
        // With nothing held from an earlier Feed, the line is taken straight from bytes without
        // copying and cut to kLongestLine; otherwise it is appended to the held part first.
        // Feeding "1.0\n2." then "5\n" takes "1.0" here and "2.5" in the other branch.
        if (line_.empty() && !overlong_) {
            TakeLine(piece.substr(0, kLongestLine), piece.size() > kLongestLine);
        } else {
            AppendToLine(piece);
            TakeLine(line_, overlong_);
        }
        line_.clear();
        overlong_ = false;
        at += end + 1;
        // lineStart_ moves past the line feed, so TakeReading records where the next line starts;
        // in that example the second line starts at byte 4.
        lineStart_ = at;
        bytes.remove_prefix(end + 1);
    }
}

DataFileContents DataFileReader::Finish() {
    // Text after the last line feed, or a held overlong part, is reported rather than parsed.
    // CloseRun must still follow so the last recording competes, and contents_ is moved out.
    if (!line_.empty() || overlong_) {
        contents_.unfinishedLastLine = true;
        contents_.unfinishedLastText = Kept(line_);
    }
    line_.clear();
    overlong_ = false;
    CloseRun();
    return std::move(contents_);
}

void DataFileReader::AppendToLine(std::string_view piece) {
    // line_ never grows past kLongestLine, so room cannot wrap below zero; a piece that does not
    // fit marks the line overlong, and only its first room bytes are kept.
    const std::size_t room = kLongestLine - line_.size();
    if (piece.size() > room) overlong_ = true;
    line_.append(piece.substr(0, room));
}

void DataFileReader::TakeLine(std::string_view line, bool overlong) {
    DataFileCounts& counts = contents_.counts;
    // Every line is counted before it is sorted, so counts.lines is the current line's number from
    // 1 when TakeReading, CountMalformed and KeepNote record it; an overlong line is malformed
    // without being parsed.
    ++counts.lines;
    if (overlong) {
        CountMalformed(line);
        return;
    }
    const DataFileLine parsed = ParseDataFileLine(line);
    switch (parsed.kind) {
        case DataFileLineKind::Blank: ++counts.blank; break;
        case DataFileLineKind::Note: KeepNote(line); break;
        case DataFileLineKind::Statistics: ++counts.statistics; break;
        case DataFileLineKind::OutOfRange: ++counts.outOfRange; break;
        case DataFileLineKind::Malformed: CountMalformed(line); break;
        case DataFileLineKind::Reading: TakeReading(parsed.stamped, parsed.seconds, parsed.value); break;
    }
}

void DataFileReader::TakeReading(bool stamped, double seconds, double value) {
    // A new recording starts when the stamped form changes or a stamp is strictly smaller than the
    // last: stamps 0, 1, 2, 0 give two recordings, while a repeated stamp stays in the same one.
    const bool startsAgain = stamped && !current_.seconds.empty() && seconds < current_.seconds.back();
    if (inRun_ && (stamped != current_.stamped || startsAgain)) CloseRun();
    if (!inRun_) {
        inRun_ = true;
        ++contents_.runCount;
        current_.stamped = stamped;
        current_.firstLine = contents_.counts.lines;
        current_.firstByte = lineStart_;
    }
    current_.lastLine = contents_.counts.lines;
    current_.lastByte = lineStart_;
    current_.values.push_back(value);
    if (stamped) current_.seconds.push_back(seconds);
    ++contents_.counts.readings;
}

void DataFileReader::CloseRun() {
    if (!inRun_) return;
    inRun_ = false;
    // Only a strictly longer run replaces the kept one, so of equal runs the first stays.
    if (current_.size() > contents_.run.size()) {
        std::swap(current_, contents_.run);
    }
    // Either the shorter run or the one replaced: its memory serves the next.
    current_.values.clear();
    current_.seconds.clear();
}

void DataFileReader::CountMalformed(std::string_view line) {
    if (contents_.counts.malformed++ == 0) {
        contents_.firstMalformedLine = contents_.counts.lines;
        contents_.firstMalformedText = Kept(line);
    }
}

void DataFileReader::KeepNote(std::string_view line) {
    ++contents_.counts.notes;
    if (contents_.notes.size() < DataFileContents::kNotesKept) {
        contents_.notes.push_back(DataFileNote{contents_.counts.lines, Kept(line)});
    }
}

DataFileContents ReadDataFileText(std::string_view text) {
    DataFileReader reader;
    reader.Feed(text);
    return reader.Finish();
}

Result<DataFileContents> ReadDataFile(const std::string& path) {
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer, so such a path reaches the
    // regular-file check and is refused.
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        if (errno == ENOENT) return Fail(Failure::NotFound, path + " was not found.");
        return OsFailure(path, "opened");
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return OsFailure(path, "read");
    if (!S_ISREG(info.st_mode)) return Fail(Failure::Refused, path + " is not a regular file.");

    DataFileReader reader;
    std::vector<char> buffer(kReadSize);
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        // A read cut short by a signal is retried; 0 marks the end of the file.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return OsFailure(path, "read");
        if (got == 0) break;
        reader.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    return reader.Finish();
}

}  // namespace corvane
