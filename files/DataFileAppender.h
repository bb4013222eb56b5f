#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace corvane {

// Whether a recording may go to path: a regular file (a symbolic link to one
// is followed), or a path where nothing is yet, which the first write creates
// as a regular file (a missing folder is reported by the writes, which are
// retried). Anything else (a FIFO, a device, a folder, a socket) is refused
// with Failure::Refused and a text that names the file and what it is: a
// FIFO's open or write waits for a reader that may never come, and a device
// is no place for a data file.
Status CheckDataFilePath(const std::string& path);

// CheckDataFilePath, and then the file opened for appending (created when
// missing, and then removed again) and closed: a missing folder, a
// read-only file system, a name too long or a file the user may not write
// is refused with the reason, naming the file, before a recording begins.
// Faults that come later (a full disk) are the appender's. The open can
// wait on a stalled network mount: for a front end that has nothing else
// running yet (the command line, before it touches the meter).
Status CheckDataFileWritable(const std::string& path);

// Appends the text of a recording to its data file. Every call opens the file
// for appending (creating it when missing, never truncating it), writes,
// and closes it again, so another program can read the file while it grows.
// The open never waits: whatever turns out not to be a regular file is not
// written (see CheckDataFilePath).
//
// A write that fails (the file cannot be opened, the disk is full, ...) loses
// nothing: the text that did not reach the file is kept, up to a bound, and
// written first at the next call, so the file gets every line in order once
// it can be written again. Every call that leaves text unwritten fails with
// the Error that says why; the user hears of it once per recording, through
// TakeMessage(), and the status bar reads Fault().
//
// Not thread-safe: the writer thread of DataFileOutbox is its only user.
class DataFileAppender {
public:
    // Text kept for a file that cannot be written: hours of readings.
    static constexpr std::size_t kDefaultPendingLimit = 4 * 1024 * 1024;

    explicit DataFileAppender(std::size_t pendingLimit = kDefaultPendingLimit) : pendingLimit_(pendingLimit) {}

    // A recording into path begins: its first failure will be told. Text kept
    // for another file is tried once more there and, failing that, given up:
    // the call then fails with an Error that says how much was lost.
    Status BeginRecording(const std::string& path);

    // Appends text to the file at path, after any text kept from earlier
    // failures. Fails when any of it did not reach the file (it is kept, or,
    // beyond the bound, dropped), or when text kept for another file was lost.
    Status Append(const std::string& path, std::string_view text);

    // Writes the kept text, if any, without new text.
    Status Retry();

    // Lines of path that never came here (they could not wait for a file that
    // did not answer): counted with the dropped text of this recording, so
    // Fault() says the file lacks them, and told. Always fails.
    Status Lose(const std::string& path, std::size_t lines, std::size_t bytes);

    // The recording's file, for the status bar: Success while every line has
    // reached it; an OsError while it cannot be written; BadData once it can
    // again but lines were dropped on the way.
    const Status& Fault() const { return fault_; }
    std::size_t PendingBytes() const { return pending_.size(); }
    // The file the kept text belongs to (empty when nothing is kept).
    const std::string& PendingPath() const { return pendingPath_; }

    // Lines of the recording begun last (into the path BeginRecording was
    // given) that have reached its file, and that were lost on the way
    // (dropped beyond the bound, or never came here: Lose).
    std::uint64_t LinesWritten() const { return linesWritten_; }
    std::uint64_t LinesLost() const { return linesLost_; }

    // What the user must read about the calls since the last TakeMessage():
    // the first failure of each recording, with the file and the reason, and
    // every loss of kept text, as one text. Nothing when there is nothing new.
    std::optional<std::string> TakeMessage();

private:
    // Writes the kept text and then text to path; returns 0 or an errno value.
    int Write(const std::string& path, std::string_view text);
    // Keeps the part of text that was not written (or drops it when the
    // kept text has reached its bound and none of it was written).
    void Keep(const std::string& path, std::string_view unwritten, bool partlyWritten);
    // Counts the lines of text that reached path, when it is the recording's file.
    void CountWritten(const std::string& path, std::string_view written);
    Status WriteAndReport(const std::string& path, std::string_view text);
    Error Report(const std::string& path, int error);
    // Text kept for another file than the one now written: one more try
    // there, then it is given up and the Error says so.
    Status SettleOtherFile();
    void Tell(const std::string& text);

    std::size_t pendingLimit_;
    std::string pending_;  // text that did not reach pendingPath_ yet
    std::string pendingPath_;
    Status fault_;
    std::optional<std::string> message_;  // not yet taken by TakeMessage()
    std::size_t lostBytes_ = 0;           // text dropped in this recording, the bound being reached
    std::string recordingPath_;           // the file of the recording begun last
    std::uint64_t linesWritten_ = 0;      // of that recording, in its file
    std::uint64_t linesLost_ = 0;         // of that recording, lost on the way
    bool told_ = false;                   // the user has heard of a failure in this recording
};

}  // namespace corvane
