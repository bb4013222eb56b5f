/*
 * Tests FormatCommandValue, which writes a float as a command argument exactly eight characters
 * wide, and CheckCommandValue, which refuses a value whose text would not mean it. Whole numbers
 * are zero-padded and small fractions keep a plain decimal point. Larger and tinier values switch
 * to a mantissa with an exponent, rounded to fit the eight characters.
 */
#include "protocol/FormatCommandValue.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/CommaDecimalLocale.h"

namespace corvane {
namespace {

TEST(FormatCommandValueTest, MakesEightCharacterArguments) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "00000000"},      {1.0f, "00000001"},       {2.0f, "00000002"},    {-2.0f, "-0000002"},
        {2.5f, "000002.5"},      {-0.5f, "-00000.5"},      {1064.0f, "001.06e3"}, {123456.0f, "001.23e5"},
        {0.00001f, "00001e-5"},  {1.23e-5f, "01.23e-5"},   {1e-10f, "0001e-10"},  {1.23e-12f, "0001e-12"},
        {0.000123f, "0.000123"}, {-0.000123f, "-0.00012"}, {-0.0f, "00000000"},
    };
    for (const auto& c : cases) {
        // 1064 becomes "001.06e3", rounded to three significant digits. 2.5 becomes "000002.5".
        // -0.000123 gives up a digit to its sign as "-0.00012". -0.0 comes out as plain zeros with
        // no sign.
        EXPECT_EQ(FormatCommandValue(c.value), c.text) << c.value;
    }
}

// A value is sent only when its eight characters read back as the value, to
// three significant digits; from 1e10 on the exponent no longer fits.
TEST(FormatCommandValueTest, RefusesValuesWhoseTextWouldNotMeanThem) {
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        bool sent;
    } cases[] = {
        {0.0f, true},      {9.99e9f, true},    {-9.99e9f, true},       {1.5e9f, true},
        {1e-30f, true},    {1e10f, false},     {-1e10f, false},        {4.93668e14f, false},
        {infinity, false}, {-infinity, false}, {std::nanf(""), false},
    };
    for (const auto& c : cases) {
        // ±9.99e9 is accepted, but ±1e10, the infinities and NaN are refused with Failure::Refused
        // and the range message.
        const Status checked = CheckCommandValue(c.value);
        EXPECT_EQ(checked.ok(), c.sent) << c.value;
        if (!checked.ok()) {
            EXPECT_EQ(checked.error().kind, Failure::Refused);
            EXPECT_EQ(checked.error().text, "Please enter a number between -1e10 and 1e10.");
        } else if (std::fabs(c.value) >= 1.0f) {
            const double readBack = std::strtod(FormatCommandValue(c.value).c_str(), nullptr);
            EXPECT_NEAR(readBack, c.value, std::fabs(c.value) * 0.005) << FormatCommandValue(c.value);
        }
    }
}

// A desktop session may set LC_NUMERIC to a locale with a decimal comma.
TEST(FormatCommandValueTest, UsesADecimalPointInAnyLocale) {
    const test::CommaDecimalLocale locale;
    // The test is skipped when the guard reports no comma-decimal locale in effect; otherwise 2.5
    // must still come out with a point.
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(FormatCommandValue(2.5f), "000002.5");
}

}  // namespace
}  // namespace corvane
