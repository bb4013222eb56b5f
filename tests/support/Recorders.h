/*
 * Test doubles that collect, behind a mutex, what the code under test reports from any thread.
 * Each callback appends under the lock and then wakes waiters. The Wait methods block on the
 * condition variable until the list holds enough entries or the timeout passes. Readers get
 * copies, so a test can inspect them while recording goes on.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Notifier.h"
#include "protocol/ReadingSink.h"

namespace corvane::test {

// Records what the core tells the user, from any thread.
class RecordingNotifier : public Notifier {
public:
    void ShowMessage(const std::string& text) override { Add(messages_, text); }
    void ShowWarning(const std::string& text) override { Add(warnings_, text); }

    std::vector<std::string> Messages() const { return Copy(messages_); }
    std::vector<std::string> Warnings() const { return Copy(warnings_); }
    // False when the timeout passes with fewer than `count` messages; warnings never count. A
    // count of 0 succeeds at once.
    bool WaitForMessages(std::size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
    }

private:
    void Add(std::vector<std::string>& list, const std::string& text) {
        {
            std::lock_guard lock(mutex_);
            list.push_back(text);
        }
        // Notifying after the lock is released lets a woken waiter take the mutex without blocking
        // again at once.
        changed_.notify_all();
    }
    // Copies under the lock, so the caller can iterate while other threads keep adding.
    std::vector<std::string> Copy(const std::vector<std::string>& list) const {
        std::lock_guard lock(mutex_);
        return list;
    }

    // Mutable so that const readers and waiters can lock and wait.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> messages_;
    std::vector<std::string> warnings_;
};

// Records the readings that reach the engine's entry point.
class RecordingSink : public ReadingSink {
public:
    // May run on the reading thread while the test waits in WaitForCount.
    void NewValue(float value) override {
        {
            std::lock_guard lock(mutex_);
            values_.push_back(value);
        }
        changed_.notify_all();
    }
    std::vector<float> Values() const {
        std::lock_guard lock(mutex_);
        return values_;
    }
    // WaitForCount(3, ...) returns true as soon as at least three values are recorded, even if
    // more came.
    bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return values_.size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<float> values_;
};

}  // namespace corvane::test
