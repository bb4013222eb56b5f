#include "automation/WebEventHub.h"

#include <algorithm>

namespace corvane {

bool WebEventHub::Stream::TakeInto(std::string& out, std::size_t maxBytes) {
    const std::lock_guard lock(mutex_);
    if (dropped_) return false;
    queue_.TakeInto(out, maxBytes);
    return true;
}

void WebEventHub::Stream::Add(const std::string& event, bool alarm) {
    const std::lock_guard lock(mutex_);
    if (dropped_) return;
    if (alarm) {
        queue_.PushAlarm(event);
    } else {
        queue_.Push(event);
    }
    // An event lost is a stream that lies: it ends, and the client (a page
    // reconnects by itself) starts again from the meters' state.
    if (queue_.Dropped() > 0 || queue_.AlarmsDropped() > 0) dropped_ = true;
}

std::shared_ptr<WebEventHub::Stream> WebEventHub::Open(const std::string& serial) {
    auto stream = std::make_shared<Stream>(serial, capacity_);
    const std::lock_guard lock(mutex_);
    streams_.push_back(stream);
    streamCount_.store(streams_.size());
    return stream;
}

void WebEventHub::Close(const std::shared_ptr<Stream>& stream) {
    const std::lock_guard lock(mutex_);
    std::erase(streams_, stream);
    streamCount_.store(streams_.size());
}

void WebEventHub::Publish(const std::string& serial, const std::string& event, bool alarm) {
    const std::lock_guard lock(mutex_);
    for (const std::shared_ptr<Stream>& stream : streams_) {
        if (stream->Serial().empty() || stream->Serial() == serial) stream->Add(event, alarm);
    }
}

std::string ServerSentEvent(const std::string& name, const std::string& data) {
    return "event: " + name + "\ndata: " + data + "\n\n";
}

}  // namespace corvane
