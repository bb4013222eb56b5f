/*
 * Connects one meter session to the web server. Start copies the session's serial number and port
 * and registers a reading listener and an alarm listener. Take keeps each reading for the chart
 * and publishes it as a "reading" event, and Tell publishes alarms. Object and Metrics ask the
 * session under sessionMutex_ when a client wants them, while Recent reads only what Take kept.
 * Once Stop removes the listeners and clears the session pointer, Object and Metrics return
 * nothing.
 */
#include "automation/WebMeter.h"

#include <cmath>

#include "automation/AlarmJson.h"
#include "automation/DeviceStateJson.h"
#include "automation/MqttTopics.h"
#include "base/FloatWidening.h"
#include "base/Windows1252Text.h"
#include "session/MeterSession.h"

namespace corvane {
namespace {

// A nonzero energyMode means joules; any other state reports watts.
const char* UnitOf(const DeviceState& state) { return state.energyMode != 0 ? "J" : "W"; }

std::optional<PeriodFigures> FiguresOf(const Statistics& s) {
    // A period without readings has no figures: the JSON shows null and the metrics leave the
    // period unset.
    if (s.count <= 0) return std::nullopt;
    return PeriodFigures{s.count, s.average, s.minimum, s.maximum, s.stdDeviation, s.rmsStability, s.ptpStability};
}

nlohmann::ordered_json StatisticsObject(const Statistics& s) {
    const std::optional<PeriodFigures> figures = FiguresOf(s);
    if (!figures) return nullptr;
    nlohmann::ordered_json json;
    json["running"] = s.running != 0;
    json["readings"] = figures->readings;
    json["mean"] = figures->mean;
    json["minimum"] = figures->minimum;
    json["maximum"] = figures->maximum;
    json["standardDeviation"] = figures->standardDeviation;
    json["rmsStabilityPercent"] = figures->rmsStabilityPercent;
    json["ptpStabilityPercent"] = figures->ptpStabilityPercent;
    return json;
}

}  // namespace

WebMeter::WebMeter(MeterSession& session, WebEventHub& hub) : hub_(hub), session_(&session) {}

void WebMeter::Start() {
    MeterSession* session = nullptr;
    {
        const std::lock_guard lock(sessionMutex_);
        session = session_;
    }
    // A second Start while listening, or a Start after Stop has cleared the session, does nothing.
    if (session == nullptr || readingListener_ >= 0) return;
    // The serial and id are set before the listeners are added, so Take and Tell always find them.
    serial_ = ToUtf8FromWindows1252(session->State().serialNumber);
    id_ = SafeTopicLevel(serial_);
    port_ = session->PortName();
    readingListener_ = session->AddReadingListener([this](const TakenReading& reading) { Take(reading); });
    alarmListener_ = session->AddAlarmListener([this](const AlarmNews& news) { Tell(news); });
}

void WebMeter::Stop() {
    const std::lock_guard lock(sessionMutex_);
    if (session_ == nullptr) return;
    if (readingListener_ >= 0) session_->RemoveReadingListener(readingListener_);
    if (alarmListener_ >= 0) session_->RemoveAlarmListener(alarmListener_);
    readingListener_ = alarmListener_ = -1;
    session_ = nullptr;
}

void WebMeter::Take(const TakenReading& reading) {
    {
        const std::lock_guard lock(recentMutex_);
        recent_.Add(reading.secondsSinceConnect, WidenAsWritten(reading.value));
        latest_ = reading;
    }
    // The recent buffer is kept whether or not anyone listens; only the event is skipped when no
    // stream is open.
    if (hub_.Streams() == 0) return;
    nlohmann::ordered_json json;
    json["id"] = id_;
    json.update(ReadingObject(reading));
    hub_.Publish(id_, ServerSentEvent("reading", json.dump()));
}

void WebMeter::Tell(const AlarmNews& news) {
    nlohmann::ordered_json json;
    json["id"] = id_;
    json.update(AlarmObject(news));
    hub_.Publish(id_, ServerSentEvent("alarm", json.dump()));
}

std::optional<TakenReading> WebMeter::Latest() const {
    const std::lock_guard lock(recentMutex_);
    return latest_;
}

bool WebMeter::MeterThere() const { return session_->IsConnected() && !session_->AwaitingMeter(); }

std::optional<nlohmann::ordered_json> WebMeter::Object() const {
    // Latest takes recentMutex_ and releases it before sessionMutex_ is taken, so the two mutexes
    // are never held together.
    const std::optional<TakenReading> latest = Latest();
    const std::lock_guard lock(sessionMutex_);
    if (session_ == nullptr) return std::nullopt;
    const DeviceState state = session_->State();
    nlohmann::ordered_json json = DeviceStateObject(state, session_->DroppedLines());
    json["id"] = id_;
    json["port"] = port_;
    json["connected"] = MeterThere();
    json["unit"] = UnitOf(state);
    // A stored reading is shown only while the session says it has a live one; otherwise the field
    // is null.
    json["reading"] = latest && session_->HasLiveReading() ? ReadingObject(*latest) : nlohmann::ordered_json();
    json["readings"] = session_->Readings();
    json["statistics"] = StatisticsObject(session_->Snapshot().statistics);
    json["alarms"] = nlohmann::ordered_json::array();
    for (const AlarmNews& alarm : session_->ActiveAlarms()) json["alarms"].push_back(AlarmObject(alarm));
    return json;
}

std::optional<MeterMetrics> WebMeter::Metrics() const {
    const std::optional<TakenReading> latest = Latest();
    const std::lock_guard lock(sessionMutex_);
    if (session_ == nullptr) return std::nullopt;
    const DeviceState state = session_->State();
    MeterMetrics metrics;
    metrics.serialNumber = serial_;
    metrics.head = ToUtf8FromWindows1252(state.detectorName);
    metrics.port = port_;
    metrics.unit = UnitOf(state);
    metrics.connected = MeterThere();
    if (latest && session_->HasLiveReading()) metrics.reading = WidenAsWritten(latest->value);
    metrics.readings = session_->Readings();
    metrics.droppedLines = session_->DroppedLines();
    metrics.alarmsInForce = static_cast<int>(session_->ActiveAlarms().size());
    const Statistics statistics = session_->Snapshot().statistics;
    // Period figures appear only while a statistics period runs, whereas Object shows the last
    // period's figures even after it has stopped.
    if (statistics.running != 0) metrics.period = FiguresOf(statistics);
    return metrics;
}

nlohmann::ordered_json WebMeter::Recent() const {
    nlohmann::ordered_json json;
    json["id"] = id_;
    const std::lock_guard lock(recentMutex_);
    // The unit follows the latest reading's energy flag, and is "W" before any reading arrives.
    json["unit"] = latest_ && latest_->energy ? "J" : "W";
    json["readings"] = nlohmann::ordered_json::array();
    for (const RecentReadings::Point& point : recent_.Points()) {
        json["readings"].push_back({{"t", point.t}, {"value", point.value}});
    }
    return json;
}

}  // namespace corvane
