#pragma once

#include <mosquitto.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "automation/MqttLibrary.h"

namespace corvane::test {

// One message a subscriber received.
struct MqttMessage {
    std::string topic;
    std::string payload;
    bool retained = false;  // sent by the broker from its store, not live
};

// A libmosquitto client that subscribes to a topic filter (again after each
// reconnection, every second while the broker is away) and keeps every
// message it receives, for the tests to wait on.
class MqttSubscriber {
public:
    MqttSubscriber(int port, std::string filter, const std::string& user = "", const std::string& password = "")
        : filter_(std::move(filter)) {
        UseMosquittoLibrary();
        client_ = mosquitto_new(nullptr, true, this);
        if (!user.empty()) mosquitto_username_pw_set(client_, user.c_str(), password.c_str());
        mosquitto_reconnect_delay_set(client_, 1, 1, false);
        mosquitto_connect_callback_set(client_, [](mosquitto* client, void* self, int code) {
            if (code == 0) mosquitto_subscribe(client, nullptr, static_cast<MqttSubscriber*>(self)->filter_.c_str(), 1);
        });
        mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
            static_cast<MqttSubscriber*>(self)->Change([](MqttSubscriber& s) { ++s.subscriptions_; });
        });
        mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* message) {
            MqttMessage kept{
                message->topic,
                std::string(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen)),
                message->retain};
            static_cast<MqttSubscriber*>(self)->Change([&](MqttSubscriber& s) { s.messages_.push_back(kept); });
        });
        mosquitto_connect_async(client_, "127.0.0.1", port, 10);
        mosquitto_loop_start(client_);
    }
    ~MqttSubscriber() {
        mosquitto_disconnect(client_);
        mosquitto_loop_stop(client_, false);
        mosquitto_destroy(client_);
    }
    MqttSubscriber(const MqttSubscriber&) = delete;
    MqttSubscriber& operator=(const MqttSubscriber&) = delete;

    // Waits until the subscription has been made `count` times (once per connection).
    bool WaitSubscribed(int count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return WaitUntil([&] { return subscriptions_ >= count; }, timeout);
    }
    // The messages received on `topic`, in order.
    std::vector<MqttMessage> On(const std::string& topic) const {
        std::lock_guard lock(mutex_);
        std::vector<MqttMessage> found;
        for (const MqttMessage& m : messages_) {
            if (m.topic == topic) found.push_back(m);
        }
        return found;
    }
    // Waits until `count` messages have come on `topic`.
    bool WaitForCount(const std::string& topic, std::size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return WaitUntil([&] { return CountLocked(topic) >= count; }, timeout);
    }
    // Waits until the last message on `topic` is `payload`.
    bool WaitForLast(const std::string& topic, const std::string& payload,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return WaitUntil(
            [&] {
                for (auto m = messages_.rbegin(); m != messages_.rend(); ++m) {
                    if (m->topic == topic) return m->payload == payload;
                }
                return false;
            },
            timeout);
    }

private:
    template <typename Edit>
    void Change(Edit edit) {
        {
            std::lock_guard lock(mutex_);
            edit(*this);
        }
        changed_.notify_all();
    }
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, done);
    }
    std::size_t CountLocked(const std::string& topic) const {
        std::size_t count = 0;
        for (const MqttMessage& m : messages_) count += m.topic == topic ? 1 : 0;
        return count;
    }

    const std::string filter_;
    mosquitto* client_ = nullptr;
    mutable std::mutex mutex_;  //!< Protects messages_ and subscriptions_.
    std::condition_variable changed_;
    std::vector<MqttMessage> messages_;
    int subscriptions_ = 0;
};

}  // namespace corvane::test
