/*
 * Builds the JSON object for one alarm event, and AlarmJson turns that object into a single
 * compact line. The null values are placed first and filled in only for kinds other than the meter
 * going away.
 */
#include "automation/AlarmJson.h"

#include "base/FloatWidening.h"
#include "base/Windows1252Text.h"
#include "files/RecordingSidecar.h"
#include "measure/AlarmText.h"

namespace corvane {

nlohmann::ordered_json AlarmObject(const AlarmNews& news) {
    const AlarmEvent& event = news.event;
    nlohmann::ordered_json json;
    json["state"] = event.change == AlarmChange::Crossing ? "alarm" : "cleared";
    json["kind"] = AlarmKindKey(event.kind);
    // These keys are inserted before any is filled, so the ordered JSON keeps one key order
    // whether or not the branch below runs.
    json["side"] = nullptr;
    json["value"] = nullptr;
    json["limit"] = nullptr;
    json["unit"] = nullptr;
    if (event.kind != AlarmKind::MeterAway) {
        json["side"] = event.side == AlarmSide::Above ? "above" : "below";
        // A reading's value is the meter's float, shown as the meter wrote it.
        json["value"] =
            event.kind == AlarmKind::Reading ? WidenAsWritten(static_cast<float>(event.value)) : event.value;
        json["limit"] = event.limit;
        json["unit"] = std::string(AlarmValueUnit(event.kind, news.unit));
    }
    json["text"] = ToUtf8FromWindows1252(AlarmWhat(event, news.unit));
    json["time"] = LocalIsoTime(news.at);
    return json;
}

std::string AlarmJson(const AlarmNews& news) { return AlarmObject(news).dump(); }

}  // namespace corvane
