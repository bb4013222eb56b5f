#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The statistics of a meter's running period, in the meter's base unit (the
// stabilities in %).
struct PeriodFigures {
    long readings = 0;
    double mean = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    double standardDeviation = 0.0;
    double rmsStabilityPercent = 0.0;
    double ptpStabilityPercent = 0.0;
};

// What a metrics endpoint tells of one meter. The labels say which meter it
// is; the reading is in base units (W or J, as unit says).
struct MeterMetrics {
    std::string serialNumber;
    std::string head;
    std::string port;
    std::string unit;                     // "W" or "J"
    bool connected = false;               // identified and not away
    std::optional<double> reading;        // the latest; none while no reading is live
    long readings = 0;                    // taken since the program started
    long droppedLines = 0;                // lines from the meter that were no reading and no reply
    int alarmsInForce = 0;                // measure/AlarmDetector's alarms in force
    std::optional<PeriodFigures> period;  // none while no statistics period runs or it has no reading
};

// The meters in the Prometheus text exposition format (version 0.0.4):
// per family a "# HELP" and a "# TYPE" line, then one sample per meter
// labelled serial, head, port and unit (label values escaped: backslash,
// double quote and line feed), numbers as the shortest text that reads back
// as the same double ("NaN", "+Inf", "-Inf"), every line ended by "\n".
// Families: corvane_reading (gauge, only meters with a live reading),
// corvane_readings_total and corvane_dropped_lines_total (counters),
// corvane_connected and corvane_alarm (gauges, 1 or 0), and the running
// period's corvane_period_readings, _mean, _minimum, _maximum,
// _standard_deviation, _rms_stability_percent and _ptp_stability_percent
// (gauges, only meters with a period).
std::string PrometheusText(const std::vector<MeterMetrics>& meters);

// The content type the endpoint answers with.
inline constexpr const char* kPrometheusContentType = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace corvane
