#include "automation/SubscriberQueue.h"

#include "automation/AutomationProtocol.h"

namespace corvane {

bool SubscriberQueue::Push(const std::string& line) {
    const bool wasEmpty = lines_.empty();
    if (capacity_ == 0) {
        ++dropped_;
        return false;
    }
    if (lines_.size() >= capacity_) {
        lines_.pop_front();
        ++dropped_;
    }
    lines_.push_back(line);
    return wasEmpty;
}

void SubscriberQueue::TakeInto(std::string& out, std::size_t maxBytes) {
    if (lines_.empty() || out.size() >= maxBytes) return;
    if (dropped_ > 0) {
        out += DroppedNotice(dropped_);
        dropped_ = 0;
    }
    while (!lines_.empty() && out.size() < maxBytes) {
        out += lines_.front();
        lines_.pop_front();
    }
}

}  // namespace corvane
