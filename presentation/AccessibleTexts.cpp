/*
 * Builds the spoken descriptions of the main view, the time graph, the together graph, the needle
 * and the distribution from the same label texts those views show. Parts are trimmed of spaces,
 * and empty ones are dropped before joining, so a missing unit or serial number leaves no stray
 * separator. The time graph, together graph and distribution each say No readings when they have
 * no data.
 */
#include "presentation/AccessibleTexts.h"

#include "base/ClassicLocaleFormat.h"
#include "presentation/TogetherGraphGeometry.h"
#include "presentation/ValueLabel.h"

namespace corvane {

namespace {

constexpr std::string_view kNoReadings = "No readings";

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    // Only spaces are trimmed. Example: "  W " has its first and last non-space at index 2, so the
    // substring is "W".
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The non-empty parts, trimmed, separator between each two.
std::string Joined(std::initializer_list<std::string_view> parts, std::string_view separator) {
    std::string text;
    for (const std::string_view part : parts) {
        const std::string_view trimmed = Trimmed(part);
        if (trimmed.empty()) continue;
        if (!text.empty()) text += separator;
        text += trimmed;
    }
    return text;
}

// A number of the needle's arc as its label writes it.
std::string DialNumber(float value) {
    std::string text;
    FormatInClassicLocale(text, "%.1f", static_cast<double>(value));
    // Rounding a small negative value such as -0.04 prints -0.0, which is read as 0.0.
    return text == "-0.0" ? "0.0" : text;
}

}  // namespace

std::string MainViewAccessibleText(const MainViewText& text, std::string_view detectorName,
                                   std::string_view serialNumber) {
    const std::string reading = Joined({text.value, text.unit}, " ");
    // Example: value 12.5 and unit mW with a detector name and serial give "12.5 mW, name serial";
    // with neither, the text is just "12.5 mW".
    return Joined({reading, Joined({detectorName, serialNumber}, " ")}, ", ");
}

std::string TimeGraphDescription(std::span<const GraphPoint> points, const ValueRange& range, std::string_view unit) {
    if (points.empty()) return std::string(kNoReadings);
    std::string seconds;
    // The seconds are the last point's time less the first point's, rounded to a whole number.
    FormatInClassicLocale(seconds, "%.0f", static_cast<double>(points.back().time - points.front().time));
    return "Last value " + ValueLabelText(points.back().value, unit) + "; range " + ValueLabelText(range.min, unit) +
           " to " + ValueLabelText(range.max, unit) + " over " + seconds + " s";
}

std::string TogetherGraphDescription(const TogetherHistory& history) {
    if (history.Curves().empty()) return std::string(kNoReadings);
    std::string text;
    for (const CurveHistory& curve : history.Curves()) {
        // A curve whose latest entry holds no value is read as "no reading"; curves are separated
        // by "; ".
        const std::optional<double> latest = curve.values.back();
        if (!text.empty()) text += "; ";
        text += curve.name + ": " + (latest ? CurveValueText(*latest, curve.unit) : "no reading");
    }
    return text;
}

std::string NeedleDescription(const NeedleFace& face) {
    // Out is read without a unit after it.
    const std::string reading = Joined({face.valueText, face.valueText == "Out" ? "" : face.unitText}, " ");
    const std::string dial = reading + " on a dial from " + DialNumber(face.rangeMin) + " to " +
                             DialNumber(face.rangeMax) + " " + face.unitText;
    // With an absence text, the dial is given after it as the last known reading.
    return face.absenceText.empty() ? dial : face.absenceText + "; last " + dial;
}

std::string DistributionDescription(const Distribution& distribution, std::string_view unit) {
    if (distribution.count == 0) return std::string(kNoReadings);
    // The count decides between "reading" and "readings"; the high end comes from High(), not a
    // stored field.
    return std::to_string(distribution.count) + (distribution.count == 1 ? " reading" : " readings") + " from " +
           ValueLabelText(distribution.low, unit) + " to " + ValueLabelText(distribution.High(), unit) + "; mean " +
           ValueLabelText(distribution.mean, unit) + ", sigma " + ValueLabelText(distribution.sigma, unit);
}

}  // namespace corvane
