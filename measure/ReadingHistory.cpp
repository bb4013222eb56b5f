/*
 * Keeps the newest readings in a fixed ring under one mutex. Push writes reading next_ into slot
 * next_ % size and then counts it. Copy hands a reader a numbered run of what the ring still
 * holds, so the reader can ask again from the copy's End() without missing or repeating a reading.
 */
#include "measure/ReadingHistory.h"

#include <algorithm>

namespace corvane {

// A capacity of 0 becomes 1, so SlotOf never divides by zero.
ReadingHistory::ReadingHistory(std::size_t capacity) : ring_(std::max<std::size_t>(capacity, 1)) {}

void ReadingHistory::Push(float value) {
    std::lock_guard lock(mutex_);
    ring_[SlotOf(next_)] = value;
    ++next_;
}

std::uint64_t ReadingHistory::NextSequence() const {
    std::lock_guard lock(mutex_);
    return next_;
}

ReadingCopy ReadingHistory::Copy(std::uint64_t since, std::size_t maxCount) const {
    std::lock_guard lock(mutex_);
    const std::uint64_t held = std::min<std::uint64_t>(next_, ring_.size());
    const std::uint64_t wanted = std::min<std::uint64_t>(held, maxCount);
    ReadingCopy copy;
    // Example with a ring of 4 after 10 pushes and maxCount 3: held is 4 and wanted is 3. A since
    // of 2 rises to 7, giving readings 7 to 9. A since of 12 falls to 10, giving an empty copy.
    copy.first = std::min(std::max(since, next_ - wanted), next_);
    copy.values.resize(static_cast<std::size_t>(next_ - copy.first));
    // At most two pieces: from the first slot to the ring's end, then from its start.
    const std::size_t start = SlotOf(copy.first);
    const std::size_t firstPiece = std::min(copy.values.size(), ring_.size() - start);
    std::copy_n(ring_.begin() + static_cast<std::ptrdiff_t>(start), firstPiece, copy.values.begin());
    std::copy_n(ring_.begin(), copy.values.size() - firstPiece,
                copy.values.begin() + static_cast<std::ptrdiff_t>(firstPiece));
    return copy;
}

}  // namespace corvane
