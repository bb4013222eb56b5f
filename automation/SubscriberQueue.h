#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace corvane {

// The reading lines waiting for one subscriber of the automation socket:
// bounded, so a client that does not read costs a fixed amount of memory and
// never holds up the receive pump. When it is full the oldest line goes and
// is counted; the count is told ({"dropped":N}) ahead of the next line the
// client gets. Not locked: its owner locks.
class SubscriberQueue {
public:
    explicit SubscriberQueue(std::size_t capacity) : capacity_(capacity) {}

    // Adds a line (ending in "\n"), dropping the oldest when full. True when
    // the queue was empty: the writer may be waiting for something to send.
    bool Push(const std::string& line);
    // Moves lines into out, the dropped notice first when lines were
    // dropped, while out holds fewer than maxBytes.
    void TakeInto(std::string& out, std::size_t maxBytes);
    bool Empty() const { return lines_.empty(); }
    // Dropped lines not told yet.
    long Dropped() const { return dropped_; }

private:
    std::size_t capacity_;
    std::deque<std::string> lines_;
    long dropped_ = 0;
};

}  // namespace corvane
