/*
 * Builds one combined file from several sessions' readings. Start checks the meters, the derived
 * readings and the path, writes the header through a new outbox and starts the rows' thread.
 * Attach hooks a listener to each session whose calls end in Take, which queues the value with its
 * tick under the queue lock. RunRows wakes each interval and runs Step, which drains the queue
 * into CombinedRows, timed from the start, and hands the text of finished rows to the outbox. Stop
 * detaches, wakes the thread, joins it after one last Step and waits for the outbox.
 */
#include "session/CombinedRecording.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "files/CombinedFileFormat.h"
#include "files/DataFileAppender.h"
#include "session/MeterSession.h"

namespace corvane {

CombinedRecording::CombinedRecording(Notifier& notifier, CombinedRecordingOptions options)
    : notifier_(notifier), options_(std::move(options)), ticks_(options_.ticks ? *options_.ticks : SystemTicks()) {
    // At least 1 ms, so the thread's wait is never zero and every row has a width.
    options_.interval = std::max(options_.interval, std::chrono::milliseconds(1));
}

CombinedRecording::~CombinedRecording() { Stop(); }

Status CombinedRecording::Start(const std::string& path, std::vector<CombinedMeter> meters) {
    // Running means the thread is joinable; Stop joins it, so a stopped recording can start again.
    if (Running()) return Fail(Failure::CallerMistake, "The combined recording runs already.");
    if (meters.empty() || meters.size() > kMaxMeters) {
        return Fail(Failure::CallerMistake,
                    "A combined recording takes 1 to " + std::to_string(kMaxMeters) + " meters.");
    }
    // Every derived reading is checked against the given meters before any state changes, so a
    // refusal leaves the recording as it was.
    for (const DerivedReading& d : options_.derived) {
        if (d.a >= meters.size() || d.b >= meters.size()) {
            return Fail(Failure::CallerMistake, "A derived reading names a meter the recording does not have.");
        }
        if (!DerivedUnit(d.kind, meters[d.a].unit, meters[d.b].unit)) {
            return Fail(Failure::Refused, "The derived reading " +
                                              DerivedName(d.kind, meters[d.a].name, meters[d.b].name) +
                                              " would add watts to joules; a ratio of the two can be recorded.");
        }
    }
    const Status fit = CheckPath(path);
    if (!fit.ok()) return fit;

    std::vector<std::string> columns;
    for (const CombinedMeter& meter : meters) columns.push_back(CombinedMeterHeading(meter.name, meter.unit));
    for (const DerivedReading& d : options_.derived) {
        columns.push_back(DerivedName(d.kind, meters[d.a].name, meters[d.b].name));
    }
    path_ = path;
    // startWall_ anchors each row's local time; epochTick_ and epochElapsed_ make Elapsed count
    // from this tick.
    startWall_ = options_.clock ? options_.clock() : std::chrono::system_clock::now();
    epochTick_ = ticks_.Now();
    epochElapsed_ = 0;
    rows_ = std::make_unique<CombinedRows>(meters.size(), options_.derived, options_.interval.count());
    outbox_ = std::make_unique<DataFileOutbox>(notifier_, options_.outbox);
    outbox_->BeginRecording(path_);
    // The header goes to the outbox before the thread starts, so it comes before any row.
    outbox_->Append(path_, CombinedHeaderLine(columns));
    {
        std::lock_guard lock(attachMutex_);
        // One empty slot per meter; Attach and Detach ignore any place past these.
        attachments_.assign(meters.size(), Attachment{});
    }
    {
        std::lock_guard lock(queueMutex_);
        queue_.clear();
        rowsWritten_ = 0;
        dropped_ = 0;
        stopping_ = false;
        // accepting_ is set last; a Take before it returns without queueing or counting.
        accepting_ = true;
    }
    rowsThread_ = std::thread([this] { RunRows(); });
    return Success();
}

Status CombinedRecording::CheckPath(const std::string& path) {
    const Status fit = CheckDataFilePath(path);
    if (!fit.ok()) return fit;
    std::error_code error;
    // Refused only when both calls succeed and the size is above zero; an error from either lets
    // the path pass this check.
    if (std::filesystem::exists(path, error) && std::filesystem::file_size(path, error) > 0 && !error) {
        return Fail(Failure::Refused, "The combined file " + path +
                                          " holds data already; choose a file that does not exist or is empty.");
    }
    return Success();
}

void CombinedRecording::Attach(std::size_t meter, MeterSession& session) {
    std::lock_guard lock(attachMutex_);
    if (meter >= attachments_.size()) return;
    Attachment& a = attachments_[meter];
    // The previous session's listener is removed first, so a meter's column never has two
    // sessions.
    if (a.session) a.session->RemoveReadingListener(a.listener);
    a.session = &session;
    // The listener captures the meter's place and only queues, so the session's pump is held up no
    // longer than the queue lock.
    a.listener = session.AddReadingListener([this, meter](const TakenReading& reading) { Take(meter, reading.value); });
}

void CombinedRecording::Detach(std::size_t meter) {
    std::lock_guard lock(attachMutex_);
    if (meter >= attachments_.size()) return;
    Attachment& a = attachments_[meter];
    if (a.session) a.session->RemoveReadingListener(a.listener);
    a = Attachment{};
}

void CombinedRecording::Take(std::size_t meter, double value) {
    std::lock_guard lock(queueMutex_);
    if (!accepting_) return;
    // At the limit the reading is lost and counted; Fault reports the count.
    if (queue_.size() >= options_.queueLimit) {
        ++dropped_;
        return;
    }
    // Timed under the lock, so the queue is in the clock's order and the
    // rows' thread, which reads the clock before it takes the queue, never
    // finds a reading older than the rows it has given.
    queue_.push_back({meter, value, ticks_.Now()});
}

void CombinedRecording::Stop() {
    if (!Running()) return;
    // Every possible place is detached; places past attachments_ return at once.
    for (std::size_t meter = 0; meter < kMaxMeters; ++meter) Detach(meter);
    {
        std::lock_guard lock(queueMutex_);
        // Set under the queue lock so the thread's wait predicate sees it.
        stopping_ = true;
    }
    wake_.notify_all();
    rowsThread_.join();
    outbox_->WaitUntilWritten();
}

std::uint64_t CombinedRecording::Rows() const {
    std::lock_guard lock(queueMutex_);
    return rowsWritten_;
}

std::uint64_t CombinedRecording::DroppedReadings() const {
    std::lock_guard lock(queueMutex_);
    return dropped_;
}

Status CombinedRecording::Fault() const {
    if (outbox_) {
        const Status fault = outbox_->Fault();
        if (!fault.ok()) return fault;
    }
    // Dropped readings are told only when the writer has no fault of its own.
    if (const std::uint64_t dropped = DroppedReadings(); dropped > 0) {
        return Fail(Failure::BadData, "The combined file " + path_ + " lacks " + std::to_string(dropped) +
                                          " readings: they came faster than the rows were made.");
    }
    return Success();
}

void CombinedRecording::RunRows() {
    std::unique_lock lock(queueMutex_);
    for (bool finish = false; !finish;) {
        // Returns after one interval, or sooner when Stop sets stopping_.
        wake_.wait_for(lock, options_.interval, [this] { return stopping_; });
        finish = stopping_;
        // Cleared under the same lock as the last drain, so every reading accepted is in the queue
        // the final Step takes.
        if (finish) accepting_ = false;
        lock.unlock();
        // Run with the lock released, so Take is not held up while rows are made.
        Step(finish);  // at the end once more, however soon the end came
        lock.lock();
    }
}

std::int64_t CombinedRecording::Elapsed(std::uint32_t tick) const {
    // Signed: a reading timed a little before the last step's tick. The steps
    // come far more often than the 32-bit tick count wraps (49 days).
    return epochElapsed_ + static_cast<std::int32_t>(tick - epochTick_);
}

void CombinedRecording::Step(bool finish) {
    // The clock is read before the queue is taken, so every queued tick is at or before now.
    const std::uint32_t now = ticks_.Now();
    std::vector<Queued> taken;
    {
        std::lock_guard lock(queueMutex_);
        taken.swap(queue_);
    }
    for (const Queued& q : taken) rows_->Take(q.meter, q.value, Elapsed(q.tick));
    const std::int64_t nowMs = Elapsed(now);
    // The epoch moves each step, so the next differences stay small enough for the int32 cast.
    epochTick_ = now;
    epochElapsed_ = nowMs;
    // Finish also gives the interval still running; otherwise only the intervals that ended by
    // now.
    const std::vector<CombinedRow> rows = finish ? rows_->Finish(nowMs) : rows_->RowsEndedBy(nowMs);
    if (rows.empty()) return;
    std::string text;
    for (const CombinedRow& row : rows) {
        text += CombinedRowLine(row.startMs, startWall_ + std::chrono::milliseconds(row.startMs), row.cells);
    }
    outbox_->Append(path_, text);
    std::lock_guard lock(queueMutex_);
    // Counted under the queue lock, where Rows reads it.
    rowsWritten_ += rows.size();
}

}  // namespace corvane
