#include "files/DataFileOutbox.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "files/RecordingSidecarWriter.h"

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

// A step of the writer. Lines queued for one file one after another share a
// step, so a file that takes nothing for hours costs one text, not a step a line.
struct Job {
    enum Kind { Begin, Append, Retry, Lost, End };
    Kind kind = Append;
    std::string path;
    std::string text;                                 // Append; End: the time it ended
    std::size_t lines = 0;                            // Append: in text; Lost: dropped
    std::size_t bytes = 0;                            // Lost: dropped
    std::optional<RecordingDescription> description;  // Begin: for the sidecar
};

// Text a spare job keeps room for; a longer one (from a stall) is given back.
constexpr std::size_t kSpareText = 64 * 1024;

std::size_t CountLines(std::string_view text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')); }

std::string Duration(std::chrono::milliseconds time) {
    if (time.count() % 1000 == 0) return std::to_string(time.count() / 1000) + " s";
    return std::to_string(time.count()) + " ms";
}

}  // namespace

struct DataFileOutbox::Shared {
    Shared(Notifier& n, DataFileOutboxOptions o) : notifier(n), options(std::move(o)), appender(options.pendingLimit) {}

    Notifier& notifier;
    const DataFileOutboxOptions options;

    // What the state lock protects: every member down to `fault`.
    mutable std::mutex mutex;
    std::condition_variable work;              // the writer waits here for steps or the end
    mutable std::condition_variable progress;  // the waits wait here for the writer
    // The first `queued` jobs wait for the writer; the rest are spare, kept
    // with their capacity so that queueing a line allocates nothing once the
    // buffers have grown.
    std::vector<Job> queue;
    std::size_t queued = 0;
    std::uint64_t stepsQueued = 0;
    std::uint64_t stepsDone = 0;
    std::size_t waitingBytes = 0;  // text queued or being written, not yet done
    std::size_t waitingLines = 0;
    std::size_t droppedLines = 0;  // dropped from the queue, not yet counted by the appender
    std::string droppedPath;       // the file of the last line dropped
    bool stepRunning = false;
    Clock::time_point stepStart;
    std::string stepPath;           // the file of the step running, or of the last one
    bool overdue = false;           // a wait ran out, and the writer has not done what it waited for
    std::uint64_t overdueStep = 0;  // the step it waited for
    bool ending = false;
    bool ended = false;
    Status fault;

    std::mutex delivery;     // held while the writer calls the notifier
    bool abandoned = false;  //!< Under delivery: the outbox is gone, nothing more is told or written.

    // The writer's alone.
    DataFileAppender appender;
    RecordingSidecarWriter sidecar;
    std::vector<Job> batch;

    std::string Now() const { return LocalIsoTime(options.clock ? options.clock() : std::chrono::system_clock::now()); }

    // With mutex held: the next job, counted as a step.
    Job& Next(Job::Kind kind, const std::string& path) {
        if (queued == queue.size()) queue.emplace_back();
        Job& job = queue[queued++];
        ++stepsQueued;
        job.kind = kind;
        job.path.assign(path);
        job.text.clear();
        job.lines = 0;
        job.bytes = 0;
        job.description.reset();
        return job;
    }
    // With mutex held: text that does not fit, counted where it would have gone.
    void Drop(const std::string& path, std::size_t lines, std::size_t bytes) {
        droppedLines += lines;
        droppedPath = path;
        Job* lost = queued > 0 ? &queue[queued - 1] : nullptr;
        if (lost == nullptr || lost->kind != Job::Lost || lost->path != path) lost = &Next(Job::Lost, path);
        lost->lines += lines;
        lost->bytes += bytes;
    }

    bool Abandoned() {
        std::lock_guard lock(delivery);
        return abandoned;
    }
    void Tell(const std::string& text) {
        std::lock_guard lock(delivery);
        if (!abandoned) notifier.ShowMessage(text);
    }

    Status Run(Job& job) {
        switch (job.kind) {
            case Job::Begin: {
                Status begun = appender.BeginRecording(job.path);
                if (job.description) (void)sidecar.Begin(job.path, std::move(*job.description));  // told, if it fails
                return begun;
            }
            case Job::End:
                (void)sidecar.End(RecordingEnd{job.text, appender.LinesWritten(), appender.LinesLost(), 0});
                return Success();
            case Job::Retry: return appender.Retry();
            case Job::Lost: return appender.Lose(job.path, job.lines, job.bytes);
            case Job::Append: break;
        }
        return appender.Append(job.path, job.text);
    }

    // One step on the writer thread; false once the outbox is gone.
    bool RunStep(Job& job) {
        if (Abandoned()) return false;
        {
            std::lock_guard lock(mutex);
            stepRunning = true;
            stepStart = Clock::now();
            const std::string& path = job.kind == Job::Retry ? appender.PendingPath() : job.path;
            if (!path.empty()) stepPath = path;
        }
        if (options.beforeEachStep) options.beforeEachStep();
        // The appender says when the user has heard of a failure already.
        if (!Run(job).ok()) {
            if (std::optional<std::string> message = appender.TakeMessage()) Tell(*message);
        } else if (job.kind == Job::Append) {
            sidecar.DataFileWritten();
        }
        if (std::optional<std::string> message = sidecar.TakeMessage()) Tell(*message);
        {
            std::lock_guard lock(mutex);
            stepRunning = false;
            fault = appender.Fault();
            if (job.kind == Job::Append) {
                waitingBytes -= job.text.size();
                waitingLines -= job.lines;
            } else if (job.kind == Job::Lost) {
                droppedLines -= job.lines;
            }
            if (++stepsDone >= overdueStep) overdue = false;
        }
        progress.notify_all();
        if (job.text.capacity() > kSpareText) std::string().swap(job.text);
        return true;
    }

    // The text of Fault() while the file does not answer.
    Error Stalled() const {
        std::string text =
            "The data file " + stepPath + " does not answer; " + std::to_string(waitingLines) + " lines wait for it";
        if (droppedLines > 0) text += " and " + std::to_string(droppedLines) + " could not wait and are lost";
        return Fail(Failure::TimedOut, text + ".");
    }
};

DataFileOutbox::DataFileOutbox(Notifier& notifier, DataFileOutboxOptions options)
    : shared_(std::make_shared<Shared>(notifier, std::move(options))), writer_(&DataFileOutbox::Write, shared_) {}

DataFileOutbox::~DataFileOutbox() {
    Shared& s = *shared_;
    bool ended = false;
    {
        std::unique_lock lock(s.mutex);
        s.ending = true;
        s.work.notify_one();
        // A wait that ran out already has given the file its time.
        ended = s.progress.wait_for(lock, s.overdue ? std::chrono::milliseconds(0) : s.options.patience,
                                    [&] { return s.ended; });
    }
    if (ended) {
        writer_.join();
        return;
    }
    {
        std::lock_guard lock(s.delivery);
        s.abandoned = true;
    }
    std::size_t lines = 0;
    std::string path;
    {
        std::lock_guard lock(s.mutex);
        lines = s.waitingLines + s.droppedLines;
        path = s.stepPath;
    }
    const std::string missing = lines > 0 ? "its last " + std::to_string(lines) + " lines" : "some of its last lines";
    s.notifier.ShowMessage("The data file " + path + " did not answer within " + Duration(s.options.patience) + ": " +
                           missing + " may be missing.");
    writer_.detach();  // it owns what it uses, and ends when its write returns
}

void DataFileOutbox::BeginRecording(const std::string& path, std::optional<RecordingDescription> description) {
    if (description) description->start = shared_->Now();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->Next(Job::Begin, path).description = std::move(description);
    }
    shared_->work.notify_one();
}

void DataFileOutbox::EndRecording() {
    const std::string now = shared_->Now();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->Next(Job::End, {}).text = now;
    }
    shared_->work.notify_one();
}

void DataFileOutbox::Append(const std::string& path, std::string_view text) {
    Shared& s = *shared_;
    {
        std::lock_guard lock(s.mutex);
        const std::size_t lines = CountLines(text);
        if (s.waitingBytes + text.size() > s.options.queueLimit) {
            s.Drop(path, lines, text.size());
            return;
        }
        Job* job = s.queued > 0 ? &s.queue[s.queued - 1] : nullptr;
        if (job == nullptr || job->kind != Job::Append || job->path != path) job = &s.Next(Job::Append, path);
        job->text.append(text);
        job->lines += lines;
        s.waitingBytes += text.size();
        s.waitingLines += lines;
    }
    s.work.notify_one();
}

void DataFileOutbox::Retry() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->Next(Job::Retry, {});
    }
    shared_->work.notify_one();
}

bool DataFileOutbox::WaitUntilWritten() {
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    const std::uint64_t target = s.stepsQueued;
    if (s.progress.wait_for(lock, s.options.patience, [&] { return s.stepsDone >= target || s.ended; })) return true;
    s.overdue = true;
    s.overdueStep = std::max(s.overdueStep, target);
    return false;
}

void DataFileOutbox::WaitUntilIdle() const {
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    const std::uint64_t target = s.stepsQueued;
    s.progress.wait(lock, [&] { return s.stepsDone >= target || s.ended; });
}

Status DataFileOutbox::Fault() const {
    const Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    if (s.overdue || (s.stepRunning && Clock::now() - s.stepStart >= s.options.patience)) return s.Stalled();
    if (s.droppedLines > 0) {
        return Fail(Failure::BadData, std::to_string(s.droppedLines) + " lines could not wait for the data file " +
                                          s.droppedPath + " and are lost.");
    }
    return s.fault;
}

void DataFileOutbox::Write(const std::shared_ptr<Shared>& shared) {
    Shared& s = *shared;
    for (;;) {
        std::size_t count = 0;
        {
            std::unique_lock lock(s.mutex);
            s.work.wait(lock, [&] { return s.queued > 0 || s.ending; });
            if (s.queued == 0) break;  // the end, and everything written
            count = std::exchange(s.queued, 0);
            std::swap(s.queue, s.batch);
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (!s.RunStep(s.batch[i])) return;  // the outbox is gone
        }
    }
    {
        std::lock_guard lock(s.mutex);
        s.ended = true;
    }
    s.progress.notify_all();
}

}  // namespace corvane
