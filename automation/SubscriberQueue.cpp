/*
 * Keeps one subscriber's pending lines in a single deque, so alarms and readings stay in arrival
 * order, while two counters bound each kind apart. Push and PushAlarm both go through Add, which
 * evicts the oldest line of the same kind when that kind is full. TakeInto drains lines from the
 * front and puts the dropped notice first.
 */
#include "automation/SubscriberQueue.h"

#include <algorithm>

#include "automation/AutomationProtocol.h"

namespace corvane {

bool SubscriberQueue::Push(const std::string& line) { return Add(line, false); }

bool SubscriberQueue::PushAlarm(const std::string& line) { return Add(line, true); }

bool SubscriberQueue::Add(const std::string& line, bool alarm) {
    const bool wasEmpty = lines_.empty();
    std::size_t& count = alarm ? alarms_ : readings_;
    const std::size_t capacity = alarm ? alarmCapacity_ : capacity_;
    // A capacity of zero keeps nothing of that kind: each line is counted as dropped at once, and
    // false is returned.
    if (capacity == 0) {
        ++(alarm ? alarmsDropped_ : dropped_);
        return false;
    }
    if (count >= capacity) DropOldest(alarm);
    lines_.push_back({line, alarm});
    ++count;
    return wasEmpty;
}

void SubscriberQueue::DropOldest(bool alarm) {
    const auto oldest = std::find_if(lines_.begin(), lines_.end(), [alarm](const Line& l) { return l.alarm == alarm; });
    if (oldest == lines_.end()) return;
    lines_.erase(oldest);
    --(alarm ? alarms_ : readings_);
    ++(alarm ? alarmsDropped_ : dropped_);
}

void SubscriberQueue::TakeInto(std::string& out, std::size_t maxBytes) {
    // The notice waits until there is a line to send after it, so it is never sent alone.
    if (lines_.empty() || out.size() >= maxBytes) return;
    if (dropped_ > 0 || alarmsDropped_ > 0) {
        out += DroppedNotice(dropped_, alarmsDropped_);
        dropped_ = 0;
        alarmsDropped_ = 0;
    }
    while (!lines_.empty() && out.size() < maxBytes) {
        Line& line = lines_.front();
        out += line.text;
        --(line.alarm ? alarms_ : readings_);
        lines_.pop_front();
    }
}

}  // namespace corvane
