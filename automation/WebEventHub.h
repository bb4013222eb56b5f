#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane {

// The web server's event streams: each event (already in Server-Sent
// Events form, "event: NAME\ndata: JSON\n\n") goes to every stream that
// follows its meter, into that stream's own bounded queue. Publishing only
// copies under two short locks (the hub's, then the stream's: leaves both),
// so the receive pump never waits for a client. A stream whose queue
// overflows (a client that does not read) is marked dropped; its writer
// ends it.
class WebEventHub {
public:
    class Stream {
    public:
        Stream(std::string meter, std::size_t capacity) : serial_(std::move(meter)), capacity_(capacity) {}

        // Moves the waiting events into out (up to about maxBytes). False
        // when the stream was dropped: the writer ends it.
        bool TakeInto(std::string& out, std::size_t maxBytes);
        const std::string& Serial() const { return serial_; }  // empty: every meter

    private:
        friend class WebEventHub;
        void Add(const std::shared_ptr<const std::string>& event);

        const std::string serial_;
        const std::size_t capacity_;
        std::mutex mutex_;
        std::deque<std::shared_ptr<const std::string>> events_;  // shared by every stream: made once
        bool dropped_ = false;
    };

    // capacity: the events a stream may let wait.
    explicit WebEventHub(std::size_t capacity = 8192) : capacity_(capacity) {}

    // A stream of one meter's events (its WebMeter::Id), or of every meter's (empty).
    std::shared_ptr<Stream> Open(const std::string& serial);
    void Close(const std::shared_ptr<Stream>& stream);
    std::size_t Streams() const { return streamCount_.load(); }

    // Any thread. A reading's event goes nowhere while no stream is open:
    // the caller may skip making it (Streams() == 0).
    void Publish(const std::string& serial, std::string event);

private:
    std::size_t capacity_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Stream>> streams_;
    std::atomic<std::size_t> streamCount_{0};
};

// An event in Server-Sent Events form.
std::string ServerSentEvent(const std::string& name, const std::string& data);

}  // namespace corvane
