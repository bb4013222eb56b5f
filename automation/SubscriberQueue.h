#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace corvane {

// The lines waiting for one subscriber of the automation socket: bounded,
// so a client that does not read costs a fixed amount of memory and never
// holds up the receive pump. When its readings are full the oldest reading
// goes and is counted; the count is told ({"dropped":N}) ahead of the next
// line the client gets. Alarm lines are bounded apart and never pushed out
// by readings: only a client that lets more than alarmCapacity of them wait
// loses the oldest, counted and told with the readings' count. Not locked:
// its owner locks.
class SubscriberQueue {
public:
    static constexpr std::size_t kAlarmCapacity = 256;

    explicit SubscriberQueue(std::size_t capacity, std::size_t alarmCapacity = kAlarmCapacity)
        : capacity_(capacity), alarmCapacity_(alarmCapacity) {}

    // Adds a reading line (ending in "\n"), dropping the oldest reading when
    // full. True when the queue was empty: the writer may be waiting for
    // something to send.
    bool Push(const std::string& line);
    // Adds an alarm line, in order among the readings; the same but for its
    // own bound.
    bool PushAlarm(const std::string& line);
    // Moves lines into out, the dropped notice first when lines were
    // dropped, while out holds fewer than maxBytes.
    void TakeInto(std::string& out, std::size_t maxBytes);
    bool Empty() const { return lines_.empty(); }
    // Dropped readings and alarm lines not told yet.
    long Dropped() const { return dropped_; }
    long AlarmsDropped() const { return alarmsDropped_; }

private:
    struct Line {
        std::string text;
        bool alarm = false;
    };

    bool Add(const std::string& line, bool alarm);
    // Drops the oldest line of its kind: alarms are few, so it lies near the front.
    void DropOldest(bool alarm);

    std::size_t capacity_;
    std::size_t alarmCapacity_;
    std::deque<Line> lines_;
    std::size_t readings_ = 0;  // reading lines in lines_
    std::size_t alarms_ = 0;    // alarm lines in lines_
    long dropped_ = 0;
    long alarmsDropped_ = 0;
};

}  // namespace corvane
