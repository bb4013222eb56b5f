/*
 * Builds the four topic names of one meter. SafeTopicLevel turns the serial number into one level,
 * and MqttTopicsFor joins the prefix, that level and each leaf with '/'.
 */
#include "automation/MqttTopics.h"

namespace corvane {

std::string SafeTopicLevel(std::string_view serialNumber) {
    const std::size_t first = serialNumber.find_first_not_of(' ');
    // An empty or all-space serial becomes "unknown", so the level is never empty.
    if (first == std::string_view::npos) return "unknown";
    const std::string_view trimmed = serialNumber.substr(first, serialNumber.find_last_not_of(' ') - first + 1);
    std::string level;
    level.reserve(trimmed.size());
    for (const char c : trimmed) {
        // The cast keeps bytes from 0x80 up, such as UTF-8 sequences, as they are. Example: "  A/B
        // " is trimmed to "A/B" and becomes "A_B".
        const bool unfit = c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < ' ' || c == '\x7F';
        level += unfit ? '_' : c;
    }
    return level;
}

MqttTopics MqttTopicsFor(const std::string& prefix, std::string_view serialNumber) {
    const std::string base = prefix + "/" + SafeTopicLevel(serialNumber) + "/";
    return {base + "reading", base + "status", base + "online", base + "alarm"};
}

}  // namespace corvane
