/*
 * Checks the Prometheus text exposition that PrometheusText builds from a list of MeterMetrics.
 * The first test compares the whole output for two meters, which pins the order of the families,
 * that each family's HELP and TYPE lines appear once, and the label escaping. Families with an
 * optional value list only the meters that have one. The second test looks for one sample line per
 * value, to check how doubles are written, including NaN and the infinities.
 */
#include "automation/PrometheusText.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Two meters: one connected, in alarm, its period running; one away, with
// no live reading and no period, whose port and head need escaping.
TEST(PrometheusTextTest, EveryFamilyOnceWithASamplePerMeterThatHasOne) {
    MeterMetrics live;
    live.serialNumber = "204711";
    live.head = "CV-30";
    live.port = "/dev/ttyUSB0";
    live.unit = "W";
    live.connected = true;
    live.reading = 0.0123;
    live.readings = 7200;
    live.droppedLines = 2;
    live.alarmsInForce = 1;
    // Only `live` gets a period, so each corvane_period_* family below has a single sample. `away`
    // keeps the default period and reading, so its only samples are in the counter and 0/1 gauge
    // families.
    live.period = PeriodFigures{.readings = 600,
                                .mean = 0.01225,
                                .minimum = 0.0121,
                                .maximum = 0.0124,
                                .standardDeviation = 5e-05,
                                .rmsStabilityPercent = 0.41,
                                .ptpStabilityPercent = 2.45};
    MeterMetrics away;
    away.serialNumber = "204712";
    // A quote and a backslash in a label value must come out escaped: the expected text `b` shows
    // the quote as \" and the backslash doubled.
    away.head = "Head \"B\"\\2";
    // A newline inside a label value must come out as the two characters \n, so that it cannot end
    // the sample line.
    away.port = "/dev/odd\nport";
    away.unit = "J";
    away.readings = 15;

    // Raw strings hold the exact label sets: serial, head, port and unit in that order, with the
    // escapes written literally.
    const std::string a = R"({serial="204711",head="CV-30",port="/dev/ttyUSB0",unit="W"})";
    const std::string b = R"({serial="204712",head="Head \"B\"\\2",port="/dev/odd\nport",unit="J"})";
    // The expected text goes family by family in a fixed order, and each sample follows its own
    // family's HELP and TYPE lines.
    const std::string expected =
        "# HELP corvane_reading The meter's latest reading, in W or J as the unit label says.\n"
        "# TYPE corvane_reading gauge\n"
        "corvane_reading" +
        a +
        " 0.0123\n"
        "# HELP corvane_readings_total Readings taken from the meter since the program started.\n"
        "# TYPE corvane_readings_total counter\n"
        "corvane_readings_total" +
        a +
        " 7200\n"
        "corvane_readings_total" +
        b +
        " 15\n"
        "# HELP corvane_dropped_lines_total Lines from the meter that were neither a reading nor a reply.\n"
        "# TYPE corvane_dropped_lines_total counter\n"
        "corvane_dropped_lines_total" +
        a +
        " 2\n"
        "corvane_dropped_lines_total" +
        b +
        " 0\n"
        "# HELP corvane_connected 1 while the meter is connected and identified, 0 otherwise.\n"
        "# TYPE corvane_connected gauge\n"
        "corvane_connected" +
        a +
        " 1\n"
        "corvane_connected" +
        b +
        " 0\n"
        "# HELP corvane_alarm 1 while an alarm of the meter is in force, 0 otherwise.\n"
        "# TYPE corvane_alarm gauge\n"
        "corvane_alarm" +
        a +
        " 1\n"
        "corvane_alarm" +
        b +
        " 0\n"
        "# HELP corvane_period_readings Readings in the running statistics period.\n"
        "# TYPE corvane_period_readings gauge\n"
        "corvane_period_readings" +
        a +
        " 600\n"
        "# HELP corvane_period_mean Mean of the running statistics period, in W or J.\n"
        "# TYPE corvane_period_mean gauge\n"
        "corvane_period_mean" +
        a +
        " 0.01225\n"
        "# HELP corvane_period_minimum Lowest reading of the running statistics period, in W or J.\n"
        "# TYPE corvane_period_minimum gauge\n"
        "corvane_period_minimum" +
        a +
        " 0.0121\n"
        "# HELP corvane_period_maximum Highest reading of the running statistics period, in W or J.\n"
        "# TYPE corvane_period_maximum gauge\n"
        "corvane_period_maximum" +
        a +
        " 0.0124\n"
        "# HELP corvane_period_standard_deviation Standard deviation of the running statistics period, in W or J.\n"
        "# TYPE corvane_period_standard_deviation gauge\n"
        "corvane_period_standard_deviation" +
        a +
        " 5e-05\n"
        "# HELP corvane_period_rms_stability_percent RMS stability of the running statistics period, in %.\n"
        "# TYPE corvane_period_rms_stability_percent gauge\n"
        "corvane_period_rms_stability_percent" +
        a +
        " 0.41\n"
        "# HELP corvane_period_ptp_stability_percent PTP stability of the running statistics period, in %.\n"
        "# TYPE corvane_period_ptp_stability_percent gauge\n"
        "corvane_period_ptp_stability_percent" +
        a + " 2.45\n";
    // An exact comparison, so any extra line, reordering or different spacing fails, not only a
    // wrong value.
    EXPECT_EQ(PrometheusText({live, away}), expected);
}

// Numbers read back as the same double; what is no finite number is written
// as the format names it.
TEST(PrometheusTextTest, NumbersAreExactAndTheSpecialValuesNamed) {
    // Each case pairs a double with the exact text its sample line must end with.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1 + 0.2, "0.30000000000000004"},
        {-2.5e-7, "-2.5e-07"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
    };
    // Only the reading changes from case to case, so the only sample whose text can differ is
    // corvane_reading's.
    for (const auto& c : cases) {
        // Only the serial and the reading are set. The other labels are expected to be written as
        // empty strings rather than left out.
        MeterMetrics meter;
        meter.serialNumber = "1";
        meter.reading = c.value;
        const std::string text = PrometheusText({meter});
        const std::string sample =
            std::string(R"(corvane_reading{serial="1",head="",port="",unit=""} )") + c.text + "\n";
        // A substring search, since only this one sample matters here. On failure the whole output
        // is printed to show what was written.
        EXPECT_NE(text.find(sample), std::string::npos) << c.text << "\n" << text;
    }
}

}  // namespace
}  // namespace corvane
