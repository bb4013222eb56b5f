#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace corvane {

// The command whose reply is not yet complete, and the signal that completes
// it. Each command carries a sequence number, so a reply that completes
// after its sender stopped waiting can never complete the next command.
//
// Thread safety: every operation takes the one internal lock briefly; no
// lock is held while a caller handles a reply or shows anything.
class PendingCommand {
public:
    struct Entry {
        std::string text;  // empty when no command is pending
        std::uint64_t sequence = 0;
    };
    enum class Outcome { Completed, TimedOut, Aborted };

    // Records a new command; returns its sequence number.
    std::uint64_t Begin(std::string text);
    Entry Snapshot() const;
    // Completes the command with this sequence number if it is still the
    // pending one: empties the text and wakes its sender.
    void Complete(std::uint64_t sequence);
    // Empties the text without completing anything (a new connection).
    void Clear();
    // Wakes the sender of the pending command without completing it (the
    // device went away); the text stays.
    void Abort();
    // Waits until the command completes or is aborted, or the deadline.
    Outcome WaitUntil(std::uint64_t sequence, std::chrono::steady_clock::time_point deadline) const;

private:
    Outcome OutcomeLocked(std::uint64_t sequence) const;

    mutable std::mutex mutex_;  //!< Protects every field below.
    mutable std::condition_variable changed_;
    std::string text_;
    std::uint64_t sequence_ = 0;
    std::uint64_t completed_ = 0;
    std::uint64_t aborted_ = 0;
};

}  // namespace corvane
