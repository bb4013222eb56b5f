#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace corvane {

// The thread that runs one session's exchanges with the meter, one after
// another in the order they were asked for, so that no caller ever waits
// for the meter: a front end posts a job and returns at once; the job tells
// its outcome through a completion of its own.
//
// A job is called with false when it is to run, or with true when it will
// never run (the worker stopped, or dropped what waited), so that it can
// tell its caller that it was cancelled. One job may also wait for a time
// (a reconnection try after the interval): it runs then, unless other jobs
// come first, which run before it.
//
// Thread-safe; the jobs run on the worker's own thread, never inside Post
// (the threads and their locks: docs/ARCHITECTURE.md, "Threads and locks").
class CommandWorker {
public:
    using Job = std::function<void(bool cancelled)>;

    CommandWorker();
    ~CommandWorker();  // Stop(), then joins the thread
    CommandWorker(const CommandWorker&) = delete;
    CommandWorker& operator=(const CommandWorker&) = delete;

    // Queues a job to run after those already waiting. Once stopped, the job
    // is called at once (on the caller's thread) as cancelled.
    void Post(Job job);
    // Keeps one job to run after `delay`, replacing one kept before (which
    // is cancelled); jobs posted meanwhile run first.
    void PostAfter(std::chrono::milliseconds delay, Job job);
    // Cancels every job that waits (posted or delayed), leaving the one that
    // runs to its end.
    void DropWaiting();
    // Cancels the delayed job, if one waits.
    void CancelDelayed();
    // DropWaiting, then the worker ends once the job that runs has ended,
    // running `last` before it ends (its final words to the meter). Posts
    // after this are cancelled at once. Does not wait.
    void Stop(Job last = {});
    // Waits until the thread has ended after Stop (at most `limit`); true
    // when it has.
    bool WaitUntilStopped(std::chrono::milliseconds limit);
    // Stop(), then waits for the thread to end, however long its job takes.
    void Join();

    // A job runs now; called from inside a job, true.
    bool Running() const;
    // A job runs or waits to run (a delayed one aside).
    bool Busy() const;
    // True on the worker's own thread.
    bool OnWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Delayed {
        Clock::time_point due;
        Job job;
    };

    void Loop();
    // The next job to run, or nothing when the worker is to end; waits for one.
    std::optional<Job> Next(std::unique_lock<std::mutex>& lock);
    // Takes every waiting job out, to be cancelled without the lock held.
    std::deque<Job> TakeWaiting();

    mutable std::mutex mutex_;  //!< Protects everything below but thread_.
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::optional<Delayed> delayed_;
    Job last_;
    bool stopping_ = false;
    bool stopped_ = false;
    bool running_ = false;
    std::condition_variable ended_;
    std::thread thread_;
};

}  // namespace corvane
