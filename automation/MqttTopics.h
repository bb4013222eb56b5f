#pragma once

#include <string>
#include <string_view>

namespace corvane {

// A meter's serial number (UTF-8) made fit to be one topic level: '/', '+',
// '#', control characters and NUL bytes become '_', spaces at either end go,
// and nothing left is "unknown".
std::string SafeTopicLevel(std::string_view serialNumber);

// The topics one meter publishes to, under PREFIX/<serial>/.
struct MqttTopics {
    std::string reading;  // every reading (or one per interval), not retained
    std::string status;   // the device state, retained
    std::string online;   // "online" or "offline", retained; the last will says "offline"
    std::string alarm;    // each alarm and its end (AlarmJson), retained
};

MqttTopics MqttTopicsFor(const std::string& prefix, std::string_view serialNumber);

}  // namespace corvane
