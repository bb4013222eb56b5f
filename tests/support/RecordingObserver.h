/*
 * Turns each SessionObserver callback into a short text event in one shared list, kept in order
 * behind a mutex. Tests can then compare the sequence as strings or wait for one event. Connected
 * keeps the port after a blank, DeviceLost drops its argument, and alarms use AlarmWhat's text.
 * Clear empties the list so a later WaitFor ignores what happened before.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "measure/AlarmText.h"
#include "session/SessionObserver.h"

namespace corvane::test {

// Records what the session tells its front end, from any thread.
class RecordingObserver : public SessionObserver {
public:
    void Connected(const std::string& port) override { Add("connected " + port); }
    void Disconnected() override { Add("disconnected"); }
    void DeviceLost(const std::string&) override { Add("lost"); }
    // A rebuild is recorded as "settings+menus", so it is told apart from a plain settings change.
    void SettingsChanged(bool rebuild) override { Add(rebuild ? "settings+menus" : "settings"); }
    void Message(const std::string& text) override { Add("message " + text); }
    void Warning(const std::string& text) override { Add("warning " + text); }
    void Alarm(const AlarmNews& news) override { Add("alarm " + AlarmWhat(news.event, news.unit)); }

    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Waits for the event, or for one that starts with it and a blank
    // ("connected" for "connected /dev/pts/3").
    bool WaitFor(const std::string& event, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            for (const std::string& e : events_) {
                // The rfind at 0 is a prefix test. The added blank keeps WaitFor("settings") from
                // matching "settings+menus". Events already recorded before the call match at
                // once.
                if (e == event || e.rfind(event + " ", 0) == 0) return true;
            }
            return false;
        });
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    // Taken by value and moved into the list under the lock.
    void Add(std::string event) {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;
};

}  // namespace corvane::test
