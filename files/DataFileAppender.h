#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// Appends the text of a recording to its data file. Every call opens the file
// for appending (creating it when missing, never truncating it), writes,
// and closes it again, so another program can read the file while it grows.
//
// A write that fails (the file cannot be opened, the disk is full, ...) loses
// nothing: the text that did not reach the file is kept, up to a bound, and
// written first at the next call, so the file gets every line in order once
// it can be written again. The first failure of a recording yields a message
// for the user; later ones only update Fault().
//
// Not thread-safe: the acquisition engine calls it under its lock.
class DataFileAppender {
public:
    // Text kept for a file that cannot be written: hours of readings.
    static constexpr std::size_t kDefaultPendingLimit = 4 * 1024 * 1024;

    explicit DataFileAppender(std::size_t pendingLimit = kDefaultPendingLimit) : pendingLimit_(pendingLimit) {}

    // A recording into path begins: its first failure will be told. Text kept
    // for another file is tried once more there and, failing that, given up;
    // the message returned then says so. Returns "" when there is nothing to tell.
    std::string BeginRecording(const std::string& path);

    // Appends text to the file at path, after any text kept from earlier
    // failures. Returns the message to show the user, or "".
    std::string Append(const std::string& path, std::string_view text);

    // Writes the kept text, if any, without new text. Returns a message or "".
    std::string Retry();

    // What is wrong with the recording's file, for the status bar: "" while
    // every line has reached it.
    const std::string& Fault() const { return fault_; }
    std::size_t PendingBytes() const { return pending_.size(); }

private:
    // Writes the kept text and then text to path; returns 0 or an errno value.
    int Write(const std::string& path, std::string_view text);
    // Keeps the part of text that was not written (or drops it when the
    // kept text has reached its bound and none of it was written).
    void Keep(const std::string& path, std::string_view unwritten, bool partlyWritten);
    std::string WriteAndReport(const std::string& path, std::string_view text);
    std::string Report(const std::string& path, int error);
    // Text kept for another file than the one now written: one more try
    // there, then it is given up. Returns the message that says so, or "".
    std::string SettleOtherFile();

    std::size_t pendingLimit_;
    std::string pending_;      // text that did not reach pendingPath_ yet
    std::string pendingPath_;
    std::string fault_;
    std::size_t lostBytes_ = 0;  // text dropped in this recording, the bound being reached
    bool told_ = false;          // the user has heard of a failure in this recording
};

}  // namespace corvane
