#include "protocol/FormatCommandValue.h"

#include <clocale>
#include <cstdio>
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
        EXPECT_EQ(FormatCommandValue(c.value), c.text) << c.value;
    }
}

// A desktop session may set LC_NUMERIC to a locale with a decimal comma.
TEST(FormatCommandValueTest, UsesADecimalPointInAnyLocale) {
    const test::CommaDecimalLocale locale;
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(FormatCommandValue(2.5f), "000002.5");
}

}  // namespace
}  // namespace corvane
