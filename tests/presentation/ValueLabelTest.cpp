/*
 * Checks ValueLabelText, which scales a value to a metric prefix and appends the unit, or gives
 * "Out" when the value lies beyond its largest scale.
 */
#include "presentation/ValueLabel.h"

#include <string>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ValueLabel, PrefixOfItsScaleOneDecimalMoreThanAReadingAndTheUnit) {
    struct Case {
        double value;
        const char* unit;
        std::string text;
    } const cases[] = {
        {0.0123, "W", "12.30 mW"},     {-0.0123, "W", "-12.30 mW"}, {0.0, "W", "0.0000 pW"},
        {2.5e-6, "J", "2.5000 \xB5J"}, {1.0, "J", "1.000 J"},
    };
    // In these cases 0.0123 W reads as 12.30 mW and keeps its minus sign when negative, while zero
    // falls to pW and shows four decimals.
    for (const Case& c : cases) EXPECT_EQ(ValueLabelText(c.value, c.unit), c.text) << c.value;
}

TEST(ValueLabel, OutWithoutUnitBeyondTheLargestScaleEitherSign) {
    EXPECT_EQ(ValueLabelText(4e8, "W"), "Out");
    EXPECT_EQ(ValueLabelText(-4e8, "J"), "Out");
}

}  // namespace
}  // namespace corvane
