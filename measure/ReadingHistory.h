#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace corvane {

// A run of consecutive readings taken out of a ReadingHistory, oldest first.
struct ReadingCopy {
    std::uint64_t first = 0;  // the sequence number of values[0]
    std::vector<float> values;

    // The sequence number the reading after the last one copied has.
    std::uint64_t End() const { return first + values.size(); }
};

// The most recent readings, each numbered in the order it came: the first
// reading is number 0, and numbers never repeat. The ring is allocated once;
// when it is full a new reading takes the oldest one's place.
//
// Threads: one writer (the receive pump) and any number of readers. Every
// operation takes the history's own mutex for a copy of at most the ring's
// size and nothing else; it is a leaf lock, never held across I/O or while
// another lock is taken.
class ReadingHistory {
public:
    // Close to three hours of power readings at ten a second; 400 kB.
    static constexpr std::size_t kDefaultCapacity = 100000;

    explicit ReadingHistory(std::size_t capacity = kDefaultCapacity);
    ReadingHistory(const ReadingHistory&) = delete;
    ReadingHistory& operator=(const ReadingHistory&) = delete;

    std::size_t Capacity() const { return ring_.size(); }

    void Push(float value);

    // The number the next reading will have: the count of readings so far.
    std::uint64_t NextSequence() const;

    // The readings numbered since and later that the ring still holds, at
    // most maxCount of them (the newest), oldest first. A since in the future
    // gives an empty copy that starts at the next number.
    ReadingCopy Copy(std::uint64_t since, std::size_t maxCount) const;

private:
    std::size_t SlotOf(std::uint64_t sequence) const { return static_cast<std::size_t>(sequence % ring_.size()); }

    mutable std::mutex mutex_;  //!< Protects ring_'s values and next_.
    std::vector<float> ring_;   //!< Reading n lives in slot n % capacity.
    std::uint64_t next_ = 0;
};

}  // namespace corvane
