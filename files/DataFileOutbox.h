#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/Notifier.h"
#include "base/Result.h"
#include "files/DataFileAppender.h"
#include "files/RecordingSidecar.h"

namespace corvane {

// How a DataFileOutbox waits and how much it holds.
struct DataFileOutboxOptions {
    // Text kept by the appender for a file that cannot be written.
    std::size_t pendingLimit = DataFileAppender::kDefaultPendingLimit;
    // Text queued for a file that has not taken it yet: days of readings.
    std::size_t queueLimit = 4 * 1024 * 1024;
    // How long a stop, or the end, waits for a file that does not answer, and
    // how long one step may take before Fault() calls the file stalled.
    std::chrono::milliseconds patience{2000};
    // Tests: runs on the writer thread before each step; a test that blocks
    // here makes the file stall, as a mount that does not answer would.
    std::function<void()> beforeEachStep;
    // The wall clock of the sidecar's start and end times; empty: the system's.
    std::function<std::chrono::system_clock::time_point()> clock;
};

// The data files of a recording, written by a thread of their own. A producer
// queues its texts (and the start of a recording, and the retry of kept text)
// while it holds its own lock, which is cheap and never touches a file; the
// writer thread takes them in order and writes them with a DataFileAppender.
// So a file that does not answer (a network mount, a disk full of retries)
// holds up nobody: not the receive pump, not the window, not a command, and
// an end (the destructor) waits for it at most `patience`.
//
// The queue is bounded: a text that does not fit while the file takes nothing
// is dropped whole and counted, Fault() says so at once, and the appender
// counts it with the file's losses when the writer reaches that point (the
// user is told then). Lines are never lost silently.
//
// The writer tells the user what goes wrong through the notifier, with no
// lock held. The destructor waits for the writer to write what is queued, at
// most `patience`; then it gives up, tells the user which file may lack how
// many lines, and leaves the writer behind (a thread inside a write cannot be
// interrupted): the writer owns what it uses with the outbox, does not touch
// the notifier again, and ends when its write returns.
//
// A recording begun with a description gets it in the sidecar beside its
// data file (RecordingSidecarWriter), and its end there when it ends, both
// written by the writer thread in order with the lines: the sidecar never
// holds up anybody either.
//
// Locks: the state lock is a leaf, held for a copy, a swap or a count, never
// around I/O or the notifier; the delivery lock is held while the writer calls
// the notifier, so the destructor knows no call is under way when it gives up.
// Every call may be made under any lock of the caller but the waits and the
// destructor, which wait for the writer.
class DataFileOutbox {
public:
    explicit DataFileOutbox(Notifier& notifier, DataFileOutboxOptions options = {});
    ~DataFileOutbox();
    DataFileOutbox(const DataFileOutbox&) = delete;
    DataFileOutbox& operator=(const DataFileOutbox&) = delete;

    // Queue a step for the writer; none of them waits for a file.
    // A recording into path begins. A description goes into the sidecar,
    // its start the time now.
    void BeginRecording(const std::string& path, std::optional<RecordingDescription> description = std::nullopt);
    // The recording begun last ends: once the lines queued before it are
    // written, its description in the sidecar gets the time now and the
    // count of its lines written and lost. Nothing for a recording begun
    // without a description.
    void EndRecording();
    void Append(const std::string& path, std::string_view text);
    void Retry();

    // Waits until every step queued before the call has been tried and what
    // it had to tell has been told, at most `patience`. False when that ran
    // out first: Fault() then says the file does not answer until the writer
    // has caught up.
    bool WaitUntilWritten();
    // The same without a bound, for tests: a file that never answers holds it
    // up for good.
    void WaitUntilIdle() const;

    // Never waits for a write. The recording's file as of the last step
    // written (DataFileAppender::Fault); TimedOut while a step has taken
    // longer than `patience` or a wait ran out, naming the file and the lines
    // that wait; BadData for lines dropped from the queue until the writer
    // reaches them.
    Status Fault() const;

private:
    struct Shared;
    static void Write(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;  // the writer holds it too
    std::thread writer_;
};

}  // namespace corvane
