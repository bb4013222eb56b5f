/*
 * Turns an AlarmEvent into text for the user and the data file. AlarmWhat builds the core phrase
 * from the event's kind, change and side, with Amount formatting the value and the limit.
 * AlarmAtText and AlarmSinceText add a local wall-clock time, with the date only when it falls on
 * another day than now. AlarmNoteLine passes the phrase to DataFileLineWriter, which writes the
 * file's note.
 */
#include "measure/AlarmText.h"

#include <cmath>

#include "files/DataFileLineWriter.h"
#include "measure/ScaleTable.h"

namespace corvane {

namespace {

// The value or limit with its unit: "12.90 mW", "1.400 %", "-2.300 %/h".
std::string Amount(const AlarmEvent& event, double amount, std::string_view unit) {
    std::string text;
    // Readings go through the measurement scale table as a float, and the unit is appended after
    // its prefix.
    if (event.kind == AlarmKind::Reading) {
        MeasurementScales().FormatValue(text, 0, static_cast<float>(amount), true);
        return text + std::string(unit);
    }
    // A statistic is formatted by its magnitude, and any minus sign is put back in front, so a
    // falling drift reads "-2.300 %/h".
    ScaleTable::FormatByMagnitude(text, std::fabs(amount));
    if (amount < 0.0) text.insert(0, 1, '-');
    return text + (event.kind == AlarmKind::Drift ? " %/h" : " %");
}

const char* SideWord(AlarmSide side) { return side == AlarmSide::Above ? "above" : "below"; }

// Back inside a limit is on its other side.
const char* BackWord(AlarmSide side) { return side == AlarmSide::Above ? "back below" : "back above"; }

std::string LocalTime(std::time_t at, bool withDate) {
    std::tm local{};
    localtime_r(&at, &local);
    char text[32];
    // The buffer of 32 holds the dated form of 19 characters. strftime returns 0 when the text
    // does not fit, which would give an empty string here.
    const std::size_t length = std::strftime(text, sizeof text, withDate ? "%Y-%m-%d %H:%M:%S" : "%H:%M:%S", &local);
    return std::string(text, length);
}

bool SameDay(std::time_t a, std::time_t b) {
    std::tm first{};
    std::tm second{};
    localtime_r(&a, &first);
    localtime_r(&b, &second);
    // Two times fall on the same day when their local year and day of the year both match.
    return first.tm_year == second.tm_year && first.tm_yday == second.tm_yday;
}

}  // namespace

std::string AlarmWhat(const AlarmEvent& event, std::string_view unit) {
    if (event.kind == AlarmKind::MeterAway) {
        return event.change == AlarmChange::Crossing ? "meter away" : "meter back";
    }
    // A crossing names the side that was passed; a clearing names the way back in, its opposite.
    const char* relation = event.change == AlarmChange::Crossing ? SideWord(event.side) : BackWord(event.side);
    return std::string(AlarmKindName(event.kind)) + " " + Amount(event, event.value, unit) + " " + relation + " " +
           Amount(event, event.limit, unit);
}

std::string AlarmAtText(const AlarmEvent& event, std::string_view unit, std::time_t at, std::time_t now) {
    return AlarmWhat(event, unit) + " at " + LocalTime(at, !SameDay(at, now));
}

std::string AlarmNoteLine(const AlarmEvent& event, std::string_view unit, std::time_t at) {
    DataFileLineWriter writer;
    return writer.AlarmLine(event.change == AlarmChange::Cleared, AlarmWhat(event, unit), at);
}

std::string AlarmSinceText(const AlarmEvent& crossing, std::string_view unit, std::time_t since, std::time_t now) {
    std::string what;
    if (crossing.kind == AlarmKind::MeterAway) {
        what = "meter away";
    } else {
        // A reading alarm's line leaves out the kind's name, giving "above 12.90 mW since ..." for
        // it.
        if (crossing.kind != AlarmKind::Reading) what = std::string(AlarmKindName(crossing.kind)) + " ";
        what += std::string(SideWord(crossing.side)) + " " + Amount(crossing, crossing.limit, unit);
    }
    return what + " since " + LocalTime(since, !SameDay(since, now));
}

}  // namespace corvane
