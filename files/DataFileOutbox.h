#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "files/DataFileAppender.h"

namespace corvane {

// The data files of a recording, written outside the lock of whoever produces
// their text. A producer queues its texts (and the start of a recording, and
// the retry of kept text) while it holds its own lock, which is cheap and
// never touches a file; after releasing that lock it calls Flush(), which
// writes everything queued so far, in the order queued, with a DataFileAppender
// under the file lock. So a file that does not answer (a network mount, a disk
// full of retries) holds up only the threads that write to it, and lines
// queued by different threads keep their order and never interleave.
//
// Locks: queueMutex_ and faultMutex_ are leaves, held for a copy or a swap and
// never around I/O; fileMutex_ is held across the writes and takes only those
// two. Queue() may be called under any lock of the caller; Flush() must be
// called with no lock held that a reader of the caller's state needs; Fault()
// never waits for a write.
class DataFileOutbox {
public:
    explicit DataFileOutbox(std::size_t pendingLimit = DataFileAppender::kDefaultPendingLimit)
        : appender_(pendingLimit) {}
    DataFileOutbox(const DataFileOutbox&) = delete;
    DataFileOutbox& operator=(const DataFileOutbox&) = delete;

    // Queue a step for the next Flush(); none of them waits for a file.
    void BeginRecording(const std::string& path) { Queue(Job::Begin, path, {}); }
    void Append(const std::string& path, std::string_view text) { Queue(Job::Append, path, text); }
    void Retry() { Queue(Job::Retry, {}, {}); }

    // Runs every queued step, in order, waiting for a Flush() of another
    // thread to end first; when it returns, everything queued before the call
    // has been tried. Returns what the user must read (see
    // DataFileAppender::TakeMessage), one text per message.
    std::vector<std::string> Flush();

    // The recording's file as of the last step written (DataFileAppender::Fault).
    Status Fault() const;

private:
    struct Job {
        enum Kind { Begin, Append, Retry };
        Kind kind = Append;
        std::string path;
        std::string text;
    };

    void Queue(Job::Kind kind, const std::string& path, std::string_view text);
    Status Run(const Job& job);

    std::mutex queueMutex_;  //!< Protects queue_ and queued_.
    // The first queued_ entries wait to be written; the rest are spare, kept
    // with their capacity so that queueing a line allocates nothing once the
    // buffers have grown.
    std::vector<Job> queue_;
    std::size_t queued_ = 0;

    std::mutex fileMutex_;  //!< Protects appender_ and batch_, and makes one writer at a time.
    DataFileAppender appender_;
    std::vector<Job> batch_;  // the jobs taken from the queue, swapped with it

    mutable std::mutex faultMutex_;  //!< Protects fault_.
    Status fault_;
};

}  // namespace corvane
