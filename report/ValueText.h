#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "report/TimeAxis.h"

namespace corvane {

// The texts of a stability report's numbers, in UTF-8 and the C locale.

// A reading with its prefix and unit as the meter's scales show it, such as
// "12.30 mW" or "3.000 µJ"; "0 W" for 0; "Out" beyond the largest scale.
std::string ValueText(double value, std::string_view unit);

// The same with more significant digits on the scale's prefix, such as
// "12.30339 mW", for figures whose digits matter (the mean, the extremes):
// seven, or enough (up to 15) to show `spread` (a standard deviation) in
// its third digit, so the extremes of a very stable signal differ.
std::string PreciseValueText(double value, std::string_view unit, double spread = 0);

// A chart's tick: the scale's prefix and no more digits than the value has
// (up to six), such as "12.35 mW", "100 nW".
std::string TickValueText(double value, std::string_view unit);

// "0.0123 %"; three significant digits below 0.001 ("4.56e-06 %"); "n/a" when absent.
std::string PercentText(std::optional<double> percent);

// A plain number, "%.6g" unless told otherwise.
std::string NumberText(double number, const char* format = "%.6g");

// A length of time: "12.5 s", "35.2 min", "7.25 h".
std::string DurationText(double seconds);

// A length on the axis: a duration in seconds, or "1200 readings" ("pulses" for energy).
std::string AxisLengthText(double length, const TimeAxis& axis, std::string_view unit);

// "1 note", "2 notes".
std::string CountText(std::size_t count, std::string_view one, std::string_view many);

// What one step of the reading-number axis is called: "pulse" for energy (unit "J"), else "reading".
std::string ReadingWord(std::string_view unit);

}  // namespace corvane
