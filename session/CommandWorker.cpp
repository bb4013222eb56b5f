/*
 * Runs posted jobs one at a time and in order on its own thread, with at most one delayed job that
 * runs when due and no posted job waits. A job is called with false when it runs, or with true
 * when it is cancelled: by Stop, DropWaiting, CancelDelayed, a replacing PostAfter or a Post after
 * stopping. Cancelled jobs are always called after the lock is released, so they may call back
 * into the worker. After Stop the loop ends and runs last_ before marking itself stopped.
 */
#include "session/CommandWorker.h"

#include <utility>

namespace corvane {

// thread_ is the last member, so everything the loop uses exists before it starts.
CommandWorker::CommandWorker() : thread_([this] { Loop(); }) {}

CommandWorker::~CommandWorker() { Join(); }

void CommandWorker::Join() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

void CommandWorker::Post(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            jobs_.push_back(std::move(job));
            wake_.notify_all();
            return;
        }
    }
    // Called outside the lock, so the cancelled job may post or stop without deadlock.
    job(true);
}

void CommandWorker::PostAfter(std::chrono::milliseconds delay, Job job) {
    Job replaced;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            replaced = std::move(job);
        } else {
            // The delayed job replaced is cancelled after the lock is released.
            if (delayed_) replaced = std::move(delayed_->job);
            delayed_ = Delayed{Clock::now() + delay, std::move(job)};
            wake_.notify_all();
        }
    }
    if (replaced) replaced(true);
}

std::deque<CommandWorker::Job> CommandWorker::TakeWaiting() {
    std::deque<Job> waiting;
    // Called with the lock held by the caller; the jobs taken are cancelled outside it.
    waiting.swap(jobs_);
    if (delayed_) {
        waiting.push_back(std::move(delayed_->job));
        delayed_.reset();
    }
    return waiting;
}

void CommandWorker::DropWaiting() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped = TakeWaiting();
    }
    for (Job& job : dropped) job(true);
}

void CommandWorker::CancelDelayed() {
    Job cancelled;
    {
        std::lock_guard lock(mutex_);
        if (!delayed_) return;
        cancelled = std::move(delayed_->job);
        delayed_.reset();
    }
    cancelled(true);
}

void CommandWorker::Stop(Job last) {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        // Stopping twice keeps the first last_; this call's last is cancelled instead.
        if (stopping_) {
            if (last) dropped.push_back(std::move(last));
        } else {
            stopping_ = true;
            last_ = std::move(last);
            dropped = TakeWaiting();
            wake_.notify_all();
        }
    }
    for (Job& job : dropped) job(true);
}

bool CommandWorker::WaitUntilStopped(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, limit, [this] { return stopped_; });
}

bool CommandWorker::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

bool CommandWorker::Busy() const {
    std::lock_guard lock(mutex_);
    return running_ || !jobs_.empty();
}

std::optional<CommandWorker::Job> CommandWorker::Next(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        // Posted jobs run before the delayed one; Stop empties jobs_, so once stopping this
        // returns nothing and the delayed job never runs.
        if (!jobs_.empty()) {
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            return job;
        }
        if (stopping_) return std::nullopt;
        if (delayed_ && Clock::now() >= delayed_->due) {
            Job job = std::move(delayed_->job);
            delayed_.reset();
            return job;
        }
        if (delayed_) {
            // A Post, PostAfter or Stop wakes the wait early and the loop checks again.
            wake_.wait_until(lock, delayed_->due);
        } else {
            wake_.wait(lock);
        }
    }
}

void CommandWorker::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::optional<Job> job = Next(lock);
        if (!job) break;
        running_ = true;
        lock.unlock();
        (*job)(false);
        job.reset();  // whatever it holds goes on this thread, not under the lock
        lock.lock();
        running_ = false;
    }
    // last_ runs after the loop, called with false like any job.
    Job last = std::move(last_);
    if (last) {
        running_ = true;
        lock.unlock();
        last(false);
        lock.lock();
        running_ = false;
    }
    // Set under the lock and then notified, for WaitUntilStopped's predicate.
    stopped_ = true;
    ended_.notify_all();
}

}  // namespace corvane
