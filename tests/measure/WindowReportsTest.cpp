/*
 * Checks the CRLF-terminated text reports built from engine state: the statistics report from
 * RefreshStatisticsProgress, and the status report from DeviceState and ViewChoices. Each test
 * builds its own EngineRig, sets sampling and the energy mode, starts statistics and then feeds
 * values, and the report reflects the state at the moment of the refresh.
 */
#include "measure/WindowReports.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/measure/EngineTestSupport.h"

namespace corvane {
namespace {

TEST(WindowReportsTest, StatisticsBeforeAnyRunShowOutAndZeros) {
    test::EngineRig rig;
    // Before a run the extremes still hold their reset values and show Out, the zeros show on the
    // smallest scale in precise form, and the progress shows the default 600 s period.
    EXPECT_EQ(StatisticsReport(rig.engine.RefreshStatisticsProgress()),
              "Value: 0.0000 pW\r\n"
              "Maximum: Out\r\n"
              "Minimum: Out\r\n"
              "Average: 0.0000 pW\r\n"
              "Standard Deviation: 0.0000 pW\r\n"
              "RMS stability: 0.0000 %\r\n"
              "PTP stability: 0.0000 %\r\n"
              "Time: 0/600 sec\r\n");
}

TEST(WindowReportsTest, StatisticsOfARunWithUnitsAndProgress) {
    test::EngineRig rig;
    // Rate index 0 with a period of 1 in unit 0, which is seconds.
    rig.Sample(0, 1, 0);  // 1-second periods
    rig.engine.StartStatistics();
    rig.Feed(1, 3);
    // Values 1 to 3 give the figures worked out in the Statistics tests, with the stabilities
    // printed by the magnitude rules (40.82, 100.0).
    EXPECT_EQ(StatisticsReport(rig.engine.RefreshStatisticsProgress()),
              "Value: 3.000 W\r\n"
              "Maximum: 3.000 W\r\n"
              "Minimum: 1.000 W\r\n"
              "Average: 2.000 W\r\n"
              "Standard Deviation: 0.8165 W\r\n"
              "RMS stability: 40.82 %\r\n"
              "PTP stability: 100.0 %\r\n"
              "Time: 0/1 sec\r\n");
}

// In energy mode the last line counts fed values against the period, here 3 of 10; in power mode a
// pulse unit has no seconds and reads 0/0, as does a zero period. The unit is J or W by the energy
// mode.
TEST(WindowReportsTest, ProgressLineFollowsTheModeAndAZeroPeriodReadsZero) {
    struct Case {
        int energyMode;
        int periodValue;
        int periodUnit;
        std::string lastLine;
    } cases[] = {
        {1, 10, 5, "Pulses : 3/10\r\n"},
        {1, 0, 5, "Pulses : 0/0\r\n"},
        {0, 0, 0, "Time: 0/0 sec\r\n"},
        {0, 10, 5, "Time: 0/0 sec\r\n"},  // pulses as the unit of a power period
    };
    for (const Case& c : cases) {
        test::EngineRig rig;
        rig.SetEnergyMode(c.energyMode);
        rig.Sample(0, c.periodValue, c.periodUnit);
        rig.engine.StartStatistics();
        rig.Feed(1, 3);
        const std::string report = StatisticsReport(rig.engine.RefreshStatisticsProgress());
        // The search for CRLF starts before the final CRLF, so the substring is the whole last
        // line.
        EXPECT_EQ(report.substr(report.rfind("\r\n", report.size() - 3) + 2), c.lastLine);
        EXPECT_NE(report.find(c.energyMode ? "Average: 2.000 J" : "Average: 2.000 W"), std::string::npos);
    }
}

TEST(WindowReportsTest, StatusOfAMeterNotYetIdentified) {
    // Unset numbers print their default -1, no Mode line appears, and the analog delay shows N/A.
    EXPECT_EQ(StatusReport(DeviceState{}, ViewChoices{}),
              "Detector Name : No Detector\r\n"
              "Scale: Auto\r\n"
              "Lambda : -1 nm\r\n"
              "Trig Level: -1.00 J\r\n"
              "\r\n"
              "Multiplier : -1.00 \r\n"
              "Offset : -1.00 \r\n"
              "\r\n"
              "Autoscale: On\r\n"
              "Attenuator: Off\r\n"
              "Anticipation: On\r\n"
              "\r\n"
              "Analog Out Delay : N/A sec\r\n"
              "Max Analog Out Range: -1.00 W\r\n");
}

TEST(WindowReportsTest, StatusOfAnEnergyHeadOnAFixedScale) {
    DeviceState state;
    state.detectorName = "XY-9";
    state.mode = 1;
    state.energyMode = 1;
    state.wavelength = 1064;
    state.triggerLevel = 12.5f;
    state.userMultiplier = 1.0f;
    state.userOffset = 0.0f;
    state.attenuator = -1;
    state.anticipation = 0;
    state.analogOutDelay = 5;
    state.maxAnalogOutput = 0.002f;
    ViewChoices view;
    view.viewScaleIndex = 21;
    view.viewAutoScale = 0;
    // Scale 21 with autoscale off prints its label with the unit, "30.0 mJ"; attenuator -1 prints
    // N/A, and the offset and maximum output are printed on a scale.
    EXPECT_EQ(StatusReport(state, view),
              "Detector Name : XY-9\r\n"
              "Mode: Energy\r\n"
              "Scale: 30.0 mJ\r\n"
              "Lambda : 1064 nm\r\n"
              "Trig Level: 12.5 J\r\n"
              "\r\n"
              "Multiplier : 1.00 \r\n"
              "Offset : 0.000 p\r\n"
              "\r\n"
              "Autoscale: Off\r\n"
              "Attenuator: N/A\r\n"
              "Anticipation: Off\r\n"
              "\r\n"
              "Analog Out Delay : 5 sec\r\n"
              "Max Analog Out Range: 2.00 mJ\r\n");
}

}  // namespace
}  // namespace corvane
