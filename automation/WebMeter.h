#pragma once

#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "automation/PrometheusText.h"
#include "automation/RecentReadings.h"
#include "automation/WebEventHub.h"
#include "session/AlarmNews.h"
#include "session/TakenReading.h"

namespace corvane {

class MeterSession;

// One meter as the web server shows it, fed by its session: the readings
// (each to the event streams, the last minutes kept for the chart) and
// alarms as they come, the state asked of the session when a client wants
// it.
//
// Threads: the reading listener runs on the receive pump and the alarm
// listener wherever an alarm is told; both only copy under recentMutex_ or
// the hub's locks (leaves). The server's threads ask the session under
// sessionMutex_, which Stop takes to let go of the session: after Stop
// nothing here calls it. Start and Stop run on the session's worker.
class WebMeter {
public:
    WebMeter(MeterSession& session, WebEventHub& hub);
    ~WebMeter() { Stop(); }
    WebMeter(const WebMeter&) = delete;
    WebMeter& operator=(const WebMeter&) = delete;

    // Takes the serial number and port as the session knows them (start once
    // the meter is identified) and listens.
    void Start();
    void Stop();

    const std::string& Serial() const { return serial_; }
    // The serial number as one segment of a URL path (SafeTopicLevel: a
    // "/" in it becomes "_"): the meter's name in the API and its events.
    const std::string& Id() const { return id_; }

    // The meter's object for the JSON API and the page: every field of
    // `corvane-cli status --json`, then "id", "port", "connected", "unit",
    // "reading" (the latest, or null), "readings" (taken), "statistics" (the
    // latest period's figures, or null) and "alarms" (those in force).
    // Nothing once stopped.
    std::optional<nlohmann::ordered_json> Object() const;
    std::optional<MeterMetrics> Metrics() const;
    // {"id":ID,"unit":U,"readings":[{"t":T,"value":V},...]}: the last minutes.
    nlohmann::ordered_json Recent() const;

private:
    void Take(const TakenReading& reading);
    void Tell(const AlarmNews& news);
    std::optional<TakenReading> Latest() const;
    // Identified and not away; under sessionMutex_, with a session.
    bool MeterThere() const;

    WebEventHub& hub_;
    mutable std::mutex sessionMutex_;
    MeterSession* session_;  // under sessionMutex_; null once stopped
    std::string serial_;     // set by Start, before any listener runs
    std::string id_;
    std::string port_;
    int readingListener_ = -1;
    int alarmListener_ = -1;

    mutable std::mutex recentMutex_;
    RecentReadings recent_;
    std::optional<TakenReading> latest_;
};

}  // namespace corvane
