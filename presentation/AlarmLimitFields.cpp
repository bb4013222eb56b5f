/*
 * Converts alarm limits to and from the dialog's six text fields by passing through the limits'
 * one-line text form. FieldsOfLimits splits AlarmLimitsText's output at spaces into key=value
 * words and fills the field whose key matches. LimitsOfFields joins the filled fields back into
 * such a line and hands it to ParseAlarmLimitsText. Words() is the one key-to-member table both
 * directions share.
 */
#include "presentation/AlarmLimitFields.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

namespace {

// Each field with its word in the limits' line.
std::array<std::pair<std::string_view, std::string AlarmLimitFields::*>, 6> Words() {
    return {{{"band", &AlarmLimitFields::band},
             {"rms", &AlarmLimitFields::rms},
             {"p2p", &AlarmLimitFields::peakToPeak},
             {"drift", &AlarmLimitFields::drift},
             {"hold", &AlarmLimitFields::hold},
             {"hysteresis", &AlarmLimitFields::hysteresis}}};
}

// A field's text as one word: its blanks add nothing to its meaning
// ("12 mW" is "12mW", "1.5 min" is "1.5min").
std::string WithoutBlanks(std::string_view text) {
    std::string word;
    for (const char c : text) {
        if (c != ' ' && c != '\t') word += c;
    }
    return word;
}

}  // namespace

AlarmLimitFields FieldsOfLimits(const std::optional<AlarmLimits>& limits) {
    AlarmLimitFields fields;
    if (!limits) return fields;
    const std::string line = AlarmLimitsText(*limits);
    std::size_t at = 0;
    while (at < line.size()) {
        // find returns npos when no space follows; min clamps it to the line's end so the last
        // word is taken whole.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        const std::string_view word = std::string_view(line).substr(at, end - at);
        const std::size_t equals = word.find('=');
        for (const auto& [key, field] : Words()) {
            if (word.substr(0, equals) == key) fields.*field = word.substr(equals + 1);
        }
        at = end + 1;
    }
    return fields;
}

Result<std::optional<AlarmLimits>> LimitsOfFields(const AlarmLimitFields& fields) {
    std::string line;
    bool anyLimit = false;
    for (const auto& [key, field] : Words()) {
        const std::string value = WithoutBlanks(fields.*field);
        if (value.empty()) continue;
        // Hold and hysteresis only qualify other limits, so fields holding just those two count as
        // no limit and give none.
        anyLimit = anyLimit || (key != "hold" && key != "hysteresis");
        // Each pair ends with a space, e.g. "band=11mW:13mW hold=2s ", so the line handed to the
        // parser keeps a trailing space.
        line += std::string(key) + "=" + value + " ";
    }
    if (!anyLimit) return std::optional<AlarmLimits>();
    Result<AlarmLimits> limits = ParseAlarmLimitsText(line);
    // A text the parser refuses passes its error on unchanged.
    if (!limits.ok()) return limits.error();
    return std::optional<AlarmLimits>(limits.value());
}

}  // namespace corvane
