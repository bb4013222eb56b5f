/*
 * Fans each published event out to the open streams that follow its meter. Publish wraps the event
 * once in a shared pointer and, under the hub's lock, hands it to each matching stream's bounded
 * queue. A stream whose queue is full clears that queue and is marked dropped. Each stream's
 * writer drains it with TakeInto, which reports false once the stream is dropped.
 */
#include "automation/WebEventHub.h"

#include <algorithm>

namespace corvane {

bool WebEventHub::Stream::TakeInto(std::string& out, std::size_t maxBytes) {
    // Events are moved out under the stream's lock and appended to out after it is released, so
    // Add waits only for the pointer moves, not for the string copies.
    std::deque<std::shared_ptr<const std::string>> taken;
    {
        const std::lock_guard lock(mutex_);
        if (dropped_) return false;
        std::size_t bytes = out.size();
        // The bound is checked before each event is taken, so the last one taken may carry out
        // past maxBytes.
        while (!events_.empty() && bytes < maxBytes) {
            bytes += events_.front()->size();
            taken.push_back(std::move(events_.front()));
            events_.pop_front();
        }
    }
    std::size_t bytes = out.size();
    for (const auto& event : taken) bytes += event->size();
    out.reserve(bytes);
    for (const auto& event : taken) out += *event;
    return true;
}

void WebEventHub::Stream::Add(const std::shared_ptr<const std::string>& event) {
    const std::lock_guard lock(mutex_);
    if (dropped_) return;
    // An event lost is a stream that lies: it ends, and the client (a page
    // reconnects by itself) starts again from the meters' state.
    if (events_.size() >= capacity_) {
        dropped_ = true;
        events_.clear();
        return;
    }
    events_.push_back(event);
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

void WebEventHub::Publish(const std::string& serial, std::string event) {
    const auto shared = std::make_shared<const std::string>(std::move(event));
    const std::lock_guard lock(mutex_);
    for (const std::shared_ptr<Stream>& stream : streams_) {
        // An empty serial follows every meter; otherwise the ids must match exactly.
        if (stream->Serial().empty() || stream->Serial() == serial) stream->Add(shared);
    }
}

std::string ServerSentEvent(const std::string& name, const std::string& data) {
    return "event: " + name + "\ndata: " + data + "\n\n";
}

}  // namespace corvane
