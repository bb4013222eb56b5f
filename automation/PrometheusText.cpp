/*
 * Renders meter metrics as Prometheus text. A static list of families, each with a name, type,
 * help and a function picking a meter's value, is walked in order. For each family, every meter
 * that has a value adds one labelled sample line. Label values are escaped, and numbers are
 * written in shortest round-trip form.
 */
#include "automation/PrometheusText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <functional>

namespace corvane {
namespace {

// A label value between its double quotes.
std::string Escaped(const std::string& value) {
    std::string text;
    for (const char c : value) {
        if (c == '\\') {
            text += "\\\\";
        } else if (c == '"') {
            text += "\\\"";
        } else if (c == '\n') {
            text += "\\n";
        } else {
            text += c;
        }
    }
    return text;
}

std::string Number(double value) {
    // NaN and the infinities get these spellings explicitly, since to_chars would write "nan" and
    // "inf".
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    std::array<char, 32> buffer{};
    // to_chars without a format gives the shortest text that reads back as the same double, so 0.1
    // stays "0.1". Any conversion error falls back to "NaN".
    const auto [end, failure] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return failure == std::errc() ? std::string(buffer.data(), end) : std::string("NaN");
}

std::string Labels(const MeterMetrics& meter) {
    // Every sample carries the same four labels in a fixed order, so one meter's samples match
    // across families.
    return "{serial=\"" + Escaped(meter.serialNumber) + "\",head=\"" + Escaped(meter.head) + "\",port=\"" +
           Escaped(meter.port) + "\",unit=\"" + Escaped(meter.unit) + "\"}";
}

// One family: its help, its type and the sample of each meter that has one.
struct Family {
    const char* name;
    const char* type;
    const char* help;
    // Returns nullopt when the meter has no sample in this family, and that meter's line is then
    // left out.
    std::function<std::optional<double>(const MeterMetrics&)> value;
};

std::optional<double> OfPeriod(const MeterMetrics& meter, double PeriodFigures::*figure) {
    // Shared by the period families: a meter without a period has no sample. Otherwise the member
    // pointer picks the figure, such as &PeriodFigures::mean.
    if (!meter.period) return std::nullopt;
    return (*meter.period).*figure;
}

const std::vector<Family>& Families() {
    // Built once on first use. The order of this list is the order of the families in the output.
    static const std::vector<Family> families{
        {"corvane_reading", "gauge", "The meter's latest reading, in W or J as the unit label says.",
         [](const MeterMetrics& m) { return m.reading; }},
        {"corvane_readings_total", "counter", "Readings taken from the meter since the program started.",
         [](const MeterMetrics& m) { return std::optional<double>(static_cast<double>(m.readings)); }},
        {"corvane_dropped_lines_total", "counter", "Lines from the meter that were neither a reading nor a reply.",
         [](const MeterMetrics& m) { return std::optional<double>(static_cast<double>(m.droppedLines)); }},
        {"corvane_connected", "gauge", "1 while the meter is connected and identified, 0 otherwise.",
         [](const MeterMetrics& m) { return std::optional<double>(m.connected ? 1.0 : 0.0); }},
        {"corvane_alarm", "gauge", "1 while an alarm of the meter is in force, 0 otherwise.",
         [](const MeterMetrics& m) { return std::optional<double>(m.alarmsInForce > 0 ? 1.0 : 0.0); }},
        {"corvane_period_readings", "gauge", "Readings in the running statistics period.",
         [](const MeterMetrics& m) {
             return m.period ? std::optional<double>(static_cast<double>(m.period->readings)) : std::nullopt;
         }},
        {"corvane_period_mean", "gauge", "Mean of the running statistics period, in W or J.",
         [](const MeterMetrics& m) { return OfPeriod(m, &PeriodFigures::mean); }},
        {"corvane_period_minimum", "gauge", "Lowest reading of the running statistics period, in W or J.",
         [](const MeterMetrics& m) { return OfPeriod(m, &PeriodFigures::minimum); }},
        {"corvane_period_maximum", "gauge", "Highest reading of the running statistics period, in W or J.",
         [](const MeterMetrics& m) { return OfPeriod(m, &PeriodFigures::maximum); }},
        {"corvane_period_standard_deviation", "gauge",
         "Standard deviation of the running statistics period, in W or J.",
         [](const MeterMetrics& m) { return OfPeriod(m, &PeriodFigures::standardDeviation); }},
        {"corvane_period_rms_stability_percent", "gauge", "RMS stability of the running statistics period, in %.",
         [](const MeterMetrics& m) { return OfPeriod(m, &PeriodFigures::rmsStabilityPercent); }},
        {"corvane_period_ptp_stability_percent", "gauge", "PTP stability of the running statistics period, in %.",
         [](const MeterMetrics& m) { return OfPeriod(m, &PeriodFigures::ptpStabilityPercent); }},
    };
    return families;
}

}  // namespace

std::string PrometheusText(const std::vector<MeterMetrics>& meters) {
    std::string text;
    for (const Family& family : Families()) {
        // HELP and TYPE lines are written even when no meter has a sample. An empty meter list
        // gives 24 header lines, two for each of the 12 families, and no samples.
        text += std::string("# HELP ") + family.name + " " + family.help + "\n";
        text += std::string("# TYPE ") + family.name + " " + family.type + "\n";
        for (const MeterMetrics& meter : meters) {
            if (const std::optional<double> value = family.value(meter)) {
                // A sample is the name, the labels, a space and the number, e.g.
                // corvane_connected{serial="7",head="",port="",unit="W"} 1.
                text += family.name + Labels(meter) + " " + Number(*value) + "\n";
            }
        }
    }
    return text;
}

}  // namespace corvane
