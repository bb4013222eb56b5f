/*
 * Writes a report's numbers as text: values on the meter's scales with prefix and unit,
 * percentages, durations, lengths on the axis and counts. Each format runs in the C locale. Texts
 * that can carry a scale prefix are converted from Windows-1252 to UTF-8.
 */
#include "report/ValueText.h"

#include <algorithm>
#include <cmath>

#include "base/ClassicLocaleFormat.h"
#include "base/Windows1252Text.h"
#include "measure/ScaleTable.h"

namespace corvane {

std::string ValueText(double value, std::string_view unit) {
    // For 0, the text is written directly, with no scale lookup.
    if (value == 0) return "0 " + std::string(unit);
    std::string text;
    // The scale table is given a float, so digits beyond float precision are lost here.
    // PreciseValueText formats the double itself.
    MeasurementScales().FormatValue(text, 0, static_cast<float>(value), true);
    // "Out" is returned without the unit.
    if (text == "Out") return text;
    return ToUtf8FromWindows1252(text) + std::string(unit);
}

std::string PreciseValueText(double value, std::string_view unit, double spread) {
    const MeasurementScale* scale = MeasurementScales().Find(0, static_cast<float>(value));
    if (value == 0 || scale == nullptr) return ValueText(value, unit);
    // More digits are used as value grows against spread. 12.3 mW with a spread of 1 nW gives
    // ceil(log10(1.23e7)) + 3 = 11 digits. With a spread of 0 the result is infinite, and 7 digits
    // are used.
    const double needed = std::ceil(std::log10(std::fabs(value) / spread)) + 3;
    const int digits = std::isfinite(needed) ? static_cast<int>(std::clamp(needed, 7.0, 15.0)) : 7;
    // The # keeps trailing zeros, so a round value still shows all its digits.
    const std::string format = "%#." + std::to_string(digits) + "g %s";
    std::string text;
    FormatInClassicLocale(text, format.c_str(), value / static_cast<double>(scale->multiplier), scale->prefix.c_str());
    return ToUtf8FromWindows1252(text) + std::string(unit);
}

std::string TickValueText(double value, std::string_view unit) {
    const MeasurementScale* scale = MeasurementScales().Find(0, static_cast<float>(value));
    if (value == 0 || scale == nullptr) return ValueText(value, unit);
    std::string text;
    FormatInClassicLocale(text, "%.6g %s", value / static_cast<double>(scale->multiplier), scale->prefix.c_str());
    return ToUtf8FromWindows1252(text) + std::string(unit);
}

std::string PercentText(std::optional<double> percent) {
    if (!percent) return "n/a";
    std::string text;
    // From 0.001 % upward, and for 0, the magnitude is formatted by the scale table and the sign
    // put back in front. Smaller nonzero values get three significant digits.
    if (std::fabs(*percent) >= 0.001 || *percent == 0) {
        ScaleTable::FormatByMagnitude(text, std::fabs(*percent));
        if (*percent < 0) text.insert(0, "-");
    } else {
        FormatInClassicLocale(text, "%.3g", *percent);
    }
    return text + " %";
}

std::string NumberText(double number, const char* format) {
    std::string text;
    FormatInClassicLocale(text, format, number);
    return text;
}

std::string DurationText(double seconds) {
    if (std::fabs(seconds) < 120) return NumberText(seconds, "%.4g") + " s";
    if (std::fabs(seconds) < 7200) return NumberText(seconds / 60, "%.4g") + " min";
    // From 100 hours (360000 s) on, whole hours are written.
    return NumberText(seconds / 3600, std::fabs(seconds) < 360000 ? "%.4g" : "%.0f") + " h";
}

std::string AxisLengthText(double length, const TimeAxis& axis, std::string_view unit) {
    if (axis.InSeconds()) return DurationText(length);
    const std::string word = ReadingWord(unit);
    // Only exactly 1 takes the singular; 0 and 1.5 both take the plural.
    return NumberText(length, "%.0f") + " " + word + (length == 1 ? "" : "s");
}

std::string CountText(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string ReadingWord(std::string_view unit) { return unit == "J" ? "pulse" : "reading"; }

}  // namespace corvane
