#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Notifier.h"
#include "base/Result.h"
#include "base/TickSource.h"
#include "files/DataFileOutbox.h"
#include "measure/CombinedRows.h"
#include "measure/DerivedReading.h"

namespace corvane {

class MeterSession;

// A meter's column in a combined file: its name (the serial number, or what
// the front end calls a meter without one) and its unit ("W" or "J").
struct CombinedMeter {
    std::string name;
    std::string unit;
};

struct CombinedRecordingOptions {
    // The rows' interval: the sampling interval (10 readings a second).
    std::chrono::milliseconds interval{100};
    // The derived readings, after the meters' columns, of the meters by place.
    std::vector<DerivedReading> derived;
    // The common clock the readings are timed by; nullptr: the system's.
    const TickSource* ticks = nullptr;
    // The wall clock of the start, from which each row's local time is
    // counted; empty: the system's.
    std::function<std::chrono::system_clock::time_point()> clock;
    // Readings that may wait for the rows' thread; more are dropped and counted.
    std::size_t queueLimit = 64 * 1024;
    // The writer's bounds and patience.
    DataFileOutboxOptions outbox;
};

// A combined file (files/CombinedFileFormat): what several meters measured,
// one row per interval of a common clock with each meter's latest reading in
// that interval, then the derived readings made from them (CombinedRows).
// Each meter keeps its own session and its own data file; this only listens.
//
// Threads: a meter's readings come on its session's receive pump through a
// reading listener (Attach), which times each reading by the common clock and
// pushes it into a bounded queue under a leaf lock, nothing more. A thread of
// the recording's own wakes once an interval, takes the queue, makes the rows
// of the intervals that have ended and hands their text to a DataFileOutbox,
// whose writer thread appends it to the file. So a slow disk holds up neither
// a pump nor the rows, and one meter never holds up another: a meter that
// gives nothing (unplugged, slow, refusing) has empty cells, and the rows go
// on while meters come and go.
//
// Rows begin with the interval of the first reading of any meter; from then
// on every interval is a row, empty cells and all, until Stop.
class CombinedRecording {
public:
    explicit CombinedRecording(Notifier& notifier, CombinedRecordingOptions options = {});
    // Stop().
    ~CombinedRecording();
    CombinedRecording(const CombinedRecording&) = delete;
    CombinedRecording& operator=(const CombinedRecording&) = delete;

    // Begins the file at path with its header line: the meters' columns in
    // order, then the derived readings named by the meters'. Refused when
    // path is no place for a recording (CheckDataFilePath) or already holds
    // something (a second header in one file would make it no table), when
    // no meter is given or more than kMaxMeters, or when a derived reading
    // names a meter not given or would add watts to joules. The clock starts here.
    [[nodiscard]] Status Start(const std::string& path, std::vector<CombinedMeter> meters);
    // What Start says of path: a place for a recording that holds nothing yet.
    [[nodiscard]] static Status CheckPath(const std::string& path);
    // The readings of a session go into the column of `meter` (its place in
    // Start's list) until Detach or Stop; attaching again replaces the
    // session. The session must outlive the attachment.
    void Attach(std::size_t meter, MeterSession& session);
    void Detach(std::size_t meter);
    // A reading of a meter, timed now: what the listeners call. Any thread.
    void Take(std::size_t meter, double value);
    // Detaches every session, writes the rows still to come (the interval
    // running when a meter gave a reading in it) and waits for the file a
    // while at most (DataFileOutboxOptions::patience). Harmless when not
    // started or stopped already.
    void Stop();

    bool Running() const { return rowsThread_.joinable(); }
    // Rows handed to the writer; readings dropped because the rows' thread
    // did not take them in time.
    std::uint64_t Rows() const;
    std::uint64_t DroppedReadings() const;
    // The file's fault as the writer knows it, or the dropped readings.
    Status Fault() const;
    const std::string& Path() const { return path_; }

    static constexpr std::size_t kMaxMeters = 8;

private:
    struct Queued {
        std::size_t meter;
        double value;
        std::uint32_t tick;
    };
    struct Attachment {
        MeterSession* session = nullptr;
        int listener = 0;
    };

    void RunRows();
    // Takes the queue, gives the rows ended by now (all of them at the end).
    void Step(bool finish);
    // A tick of the common clock as milliseconds since the start.
    std::int64_t Elapsed(std::uint32_t tick) const;

    Notifier& notifier_;
    CombinedRecordingOptions options_;
    const TickSource& ticks_;
    std::string path_;
    std::chrono::system_clock::time_point startWall_;
    std::unique_ptr<DataFileOutbox> outbox_;
    std::unique_ptr<CombinedRows> rows_;  //!< The rows' thread only, once started.
    std::uint32_t epochTick_ = 0;         //!< The rows' thread only: a tick and its
    std::int64_t epochElapsed_ = 0;       //!< elapsed time, moved on every step.

    mutable std::mutex attachMutex_;  //!< Protects attachments_; taken before a session's listener lock.
    std::vector<Attachment> attachments_;

    mutable std::mutex queueMutex_;  //!< A leaf: protects everything down to stopping_.
    std::condition_variable wake_;
    std::vector<Queued> queue_;
    std::uint64_t rowsWritten_ = 0;
    std::uint64_t dropped_ = 0;
    bool accepting_ = false;  // started and not stopping
    bool stopping_ = false;

    std::thread rowsThread_;
};

}  // namespace corvane
