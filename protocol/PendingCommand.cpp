/*
 * Holds the one command awaiting its reply under one lock. Begin numbers it, the pump calls
 * Complete with the number it saw, Abort wakes the sender, and WaitUntil lets the sender block
 * until one of these happens or its deadline passes.
 */
#include "protocol/PendingCommand.h"

namespace corvane {

std::uint64_t PendingCommand::Begin(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
    // Numbers start at 1, so 0 in completed_ and aborted_ means nothing has happened yet.
    return ++sequence_;
}

PendingCommand::Entry PendingCommand::Snapshot() const {
    std::lock_guard lock(mutex_);
    return {text_, sequence_};
}

void PendingCommand::Complete(std::uint64_t sequence) {
    {
        std::lock_guard lock(mutex_);
        // A stale number, or a command already emptied by Clear or an earlier Complete, changes
        // nothing and wakes no one.
        if (sequence != sequence_ || text_.empty()) return;
        text_.clear();
        completed_ = sequence;
    }
    changed_.notify_all();
}

void PendingCommand::Clear() {
    std::lock_guard lock(mutex_);
    text_.clear();
}

void PendingCommand::Abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = sequence_;
    }
    changed_.notify_all();
}

PendingCommand::Outcome PendingCommand::OutcomeLocked(std::uint64_t sequence) const {
    if (completed_ >= sequence) return Outcome::Completed;
    if (aborted_ >= sequence) return Outcome::Aborted;
    return Outcome::TimedOut;
}

PendingCommand::Outcome PendingCommand::WaitUntil(std::uint64_t sequence,
                                                  std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [&] { return OutcomeLocked(sequence) != Outcome::TimedOut; });
    return OutcomeLocked(sequence);
}

}  // namespace corvane
