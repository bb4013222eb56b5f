/*
 * Checks the spoken texts for the main reading, the time graph, the needle dial and the
 * distribution. Values are formatted on the measurement scales with a unit added, trailing spaces
 * are trimmed, and empty parts are dropped along with their separators; an empty input reads "No
 * readings".
 */
#include "presentation/AccessibleTexts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(AccessibleTexts, MainViewSaysTheReadingWithItsUnitThenTheMeter) {
    struct Case {
        MainViewText text;
        const char* detectorName;
        const char* serialNumber;
        std::string said;
    } const cases[] = {
        {{"12.3 ", "mW"}, "CV-30", "204711", "12.3 mW, CV-30 204711"},
        {{"30.00", "dBm"}, "CV-30", "204711", "30.00 dBm, CV-30 204711"},
        {{"Out", ""}, "CV-30", "204711", "Out, CV-30 204711"},
        {{"2.50 ", "\xB5J"}, "CV-30 ", "", "2.50 \xB5J, CV-30"},
        {{"12.3 ", "mW"}, "", "204711", "12.3 mW, 204711"},
        {{"12.3 ", "mW"}, "", "", "12.3 mW"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MainViewAccessibleText(c.text, c.detectorName, c.serialNumber), c.said) << c.said;
    }
}

TEST(AccessibleTexts, TimeGraphSaysTheNewestValueTheRangeAndTheSpan) {
    // The span runs from the first point's time to the last's, 37 - 2 = 35 s; the last point's
    // value prints in precise form, and the range prints low end first even when given high first.
    const std::vector<GraphPoint> points{{2.0f, 1.0f}, {20.0f, 0.5f}, {37.0f, 0.0123f}};
    EXPECT_EQ(TimeGraphDescription(points, {1.0f, -1.0f}, "W"),
              "Last value 12.30 mW; range -1.000 W to 1.000 W over 35 s");
    EXPECT_EQ(TimeGraphDescription(std::span(points).first(1), {1.0f, 1.0f}, "J"),
              "Last value 1.000 J; range 1.000 J to 1.000 J over 0 s");
    EXPECT_EQ(TimeGraphDescription({}, {1.0f, 0.0f}, "W"), "No readings");
}

TEST(AccessibleTexts, NeedleSaysTheReadingAndTheDialsEnds) {
    struct Case {
        const char* value;
        float rangeMin;
        std::string said;
    } const cases[] = {
        {"12.3 ", 0.0f, "12.3 mW on a dial from 0.0 to 30.0 mW"},
        {"-12.3 ", -30.0f, "-12.3 mW on a dial from -30.0 to 30.0 mW"},
        {"Out", 0.0f, "Out on a dial from 0.0 to 30.0 mW"},
    };
    for (const Case& c : cases) {
        NeedleFace face;
        face.valueText = c.value;
        face.rangeMin = c.rangeMin;
        face.rangeMax = 30.0f;
        face.unitText = "mW";
        EXPECT_EQ(NeedleDescription(face), c.said);
    }
    // What the dial shows of a reading, as the window has it.
    EXPECT_EQ(NeedleDescription(NeedleFaceFor({0.0123f, -1, "W", ""}, {})), "12.3 mW on a dial from 0.0 to 30.0 mW");
    // A reading that is not live says so first.
    EXPECT_EQ(NeedleDescription(NeedleFaceFor({0.0123f, -1, "W", "No meter"}, {})),
              "No meter; last 12.3 mW on a dial from 0.0 to 30.0 mW");
}

TEST(AccessibleTexts, DistributionSaysItsCountItsEdgesMeanAndSigma) {
    Distribution distribution;
    // The upper edge is low + bins x width = -1 + 2 x 1 = 1.
    distribution.counts = {1, 2};
    distribution.low = -1.0;
    distribution.binWidth = 1.0;
    distribution.count = 3;
    distribution.mean = 0.0123;
    distribution.sigma = 2.5e-6;
    EXPECT_EQ(DistributionDescription(distribution, "J"),
              "3 readings from -1.000 J to 1.000 J; mean 12.30 mJ, sigma 2.5000 \xB5J");
    distribution.count = 1;
    // A count of 1 takes the singular "reading".
    EXPECT_EQ(DistributionDescription(distribution, "W").substr(0, 15), "1 reading from ");
    EXPECT_EQ(DistributionDescription(Distribution{}, "W"), "No readings");
}

}  // namespace
}  // namespace corvane
