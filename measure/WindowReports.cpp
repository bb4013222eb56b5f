/*
 * Builds the Statistics and Status report texts line by line. Each line is formatted in the C
 * locale by AppendFormat and appended to the output. Values with units go through the shared scale
 * table from start 0, and percentages go through FormatByMagnitude. Both functions read only what
 * is passed in and return a new string.
 */
#include "measure/WindowReports.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "base/ClassicLocale.h"
#include "measure/ScaleTable.h"

namespace corvane {
namespace {

// Appends printf-formatted text in the C locale; the formats are our own.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string& out, const char* format, ...) {
    // vsnprintf cuts any formatted piece longer than 511 characters and always terminates the
    // buffer.
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    {
        // The locale guard's scope covers only the formatting call.
        ScopedClassicLocale cLocale;
        std::vsnprintf(line, sizeof line, format, arguments);
    }
    va_end(arguments);
    out += line;
}

std::string ScaledValue(double value, bool precise) {
    std::string text;
    // Start 0 lets the table pick the first fitting scale from the smallest; the value is narrowed
    // to float for it.
    MeasurementScales().FormatValue(text, 0, static_cast<float>(value), precise);
    return text;
}

std::string ByMagnitude(double value) {
    std::string text;
    ScaleTable::FormatByMagnitude(text, value);
    return text;
}

void AppendExtreme(std::string& out, const char* name, double value, const char* unit) {
    // Extremes still at their reset values (about plus or minus 3.4e38) fail this test and print
    // Out, as does NaN.
    if (std::fabs(value) < 3e8) {
        AppendFormat(out, "%s: %s%s\r\n", name, ScaledValue(value, true).c_str(), unit);
    } else {
        AppendFormat(out, "%s: Out\r\n", name);
    }
}

// A period of length 0 has no progress to show: it reads 0/0.
void AppendProgress(std::string& out, const EngineSnapshot& s) {
    const Statistics& st = s.statistics;
    const MonitorAcquisition& acquisition = s.acquisition;
    if (s.energyMode != 0) {
        const int pulses = acquisition.PulsesPerPeriod();
        // The first number is count modulo the pulses per period, and the second is pulsesShown.
        // Example: 10 pulses per period and a count of 23 print 3 first. A pulse count of 0 or
        // less prints 0/0.
        AppendFormat(out, "Pulses : %d/%d\r\n", pulses > 0 ? st.count % pulses : 0, pulses > 0 ? st.pulsesShown : 0);
    } else {
        const int period = acquisition.PeriodSeconds();
        // A period of 0 or less prints elapsed 0 over the period itself.
        AppendFormat(out, "Time: %d/%d sec\r\n", period > 0 ? st.elapsedShown : 0, period);
    }
}

const char* ModeLine(int mode) {
    switch (mode) {
        case 0: return "Mode: Power\r\n";
        case 1: return "Mode: Energy\r\n";
        case 2: return "Mode: Photodiode\r\n";
        // An unknown mode adds no line at all.
        default: return "";
    }
}

const char* OnOff(int flag) { return flag != 0 ? "On" : "Off"; }

}  // namespace

std::string StatisticsReport(const EngineSnapshot& s) {
    const Statistics& st = s.statistics;
    const char* unit = s.energyMode != 0 ? "J" : "W";
    std::string out;
    AppendFormat(out, "Value: %s%s\r\n", ScaledValue(st.lastValue, true).c_str(), unit);
    AppendExtreme(out, "Maximum", st.maximum, unit);
    AppendExtreme(out, "Minimum", st.minimum, unit);
    AppendFormat(out, "Average: %s%s\r\n", ScaledValue(st.average, true).c_str(), unit);
    AppendFormat(out, "Standard Deviation: %s%s\r\n", ScaledValue(st.stdDeviation, true).c_str(), unit);
    AppendFormat(out, "RMS stability: %s %%\r\n", ByMagnitude(st.rmsStability).c_str());
    AppendFormat(out, "PTP stability: %s %%\r\n", ByMagnitude(st.ptpStability).c_str());
    AppendProgress(out, s);
    return out;
}

std::string StatusReport(const DeviceState& state, const ViewChoices& view) {
    const char* unit = state.energyMode != 0 ? "J" : "W";
    std::string out;
    AppendFormat(out, "Detector Name : %s\r\n", state.detectorName.c_str());
    out += ModeLine(state.mode);
    // An index of -1 (automatic), or any index outside the table, prints Auto.
    if (MeasurementScales().IsValidIndex(view.viewScaleIndex)) {
        std::string label;
        MeasurementScales()[view.viewScaleIndex].Label(label);
        AppendFormat(out, "Scale: %s%s\r\n", label.c_str(), unit);
    } else {
        out += "Scale: Auto\r\n";
    }
    AppendFormat(out, "Lambda : %d nm\r\n", state.wavelength);
    // Two decimals below 10, one from 10 up: 2.5 prints 2.50 J, and 12.34 prints 12.3 J.
    AppendFormat(out, state.triggerLevel < 10 ? "Trig Level: %.2f J\r\n" : "Trig Level: %.1f J\r\n",
                 static_cast<double>(state.triggerLevel));
    out += "\r\n";
    // The multiplier and offset use the less precise format and carry no unit.
    AppendFormat(out, "Multiplier : %s\r\n", ScaledValue(state.userMultiplier, false).c_str());
    AppendFormat(out, "Offset : %s\r\n", ScaledValue(state.userOffset, false).c_str());
    out += "\r\n";
    AppendFormat(out, "Autoscale: %s\r\n", OnOff(view.viewAutoScale));
    // -1 marks a meter with no attenuator; any other value is read as a flag.
    if (state.attenuator == -1) {
        out += "Attenuator: N/A\r\n";
    } else {
        AppendFormat(out, "Attenuator: %s\r\n", OnOff(state.attenuator));
    }
    AppendFormat(out, "Anticipation: %s\r\n", OnOff(state.anticipation));
    out += "\r\n";
    // A delay of 0 or less prints N/A.
    if (state.analogOutDelay <= 0) {
        out += "Analog Out Delay : N/A sec\r\n";
    } else {
        AppendFormat(out, "Analog Out Delay : %i sec\r\n", state.analogOutDelay);
    }
    AppendFormat(out, "Max Analog Out Range: %s%s\r\n", ScaledValue(state.maxAnalogOutput, false).c_str(), unit);
    return out;
}

}  // namespace corvane
