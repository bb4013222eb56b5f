/*
 * Builds the alarm's status-bar line, notification summary and title prefix, all starting from
 * Lead, which adds " on <name>" only when a meter name is given.
 */
#include "presentation/AlarmMessages.h"

#include "measure/AlarmText.h"

namespace corvane {

namespace {

// "Alarm", "Alarm on CV-30 204711"; lead is "Alarm" or "ALARM".
std::string Lead(std::string_view lead, std::string_view meterName) {
    std::string text(lead);
    if (!meterName.empty()) text += " on " + std::string(meterName);
    return text;
}

}  // namespace

std::string AlarmStatusText(const AlarmEvent& event, std::string_view unit, std::string_view meterName, std::time_t at,
                            std::time_t now) {
    return AlarmNotificationSummary(event, meterName) + ": " + AlarmAtText(event, unit, at, now);
}

std::string AlarmNotificationSummary(const AlarmEvent& event, std::string_view meterName) {
    // Every change other than Crossing reads as "Alarm cleared".
    return Lead(event.change == AlarmChange::Crossing ? "Alarm" : "Alarm cleared", meterName);
}

std::string AlarmTitlePrefix(std::string_view sinceText, std::string_view meterName) {
    return Lead("ALARM", meterName) + ": " + std::string(sinceText) + " - ";
}

}  // namespace corvane
