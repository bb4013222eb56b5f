#include "presentation/NumberEntry.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/CommaDecimalLocale.h"

namespace corvane {
namespace {

// Only a whole number is a number: text after it would otherwise be dropped
// without a word ("1,5" taken as 1).
TEST(NumberEntry, ReadsOnlyAWholeNumber) {
    struct Case {
        std::string text;
        std::optional<float> number;
    } cases[] = {
        {"  -3.5 ", -3.5f},        {"+.5", 0.5f},           {"1e-05", 1e-5f},      {"1064", 1064.0f},
        {"7 volts", std::nullopt}, {"12abc", std::nullopt}, {"1,5", std::nullopt}, {"0x10", std::nullopt},
        {"1e3x", std::nullopt},    {"1.5.", std::nullopt},  {"abc", std::nullopt}, {"", std::nullopt},
        {"   ", std::nullopt},     {"nan", std::nullopt},   {"inf", std::nullopt}, {"-Infinity", std::nullopt},
        {"1e300", std::nullopt},  // beyond a float: not a usable number
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseNumberEntry(c.text), c.number) << '"' << c.text << '"';
    }
}

// OK takes only a number the meter's commands can carry.
TEST(NumberEntry, TakesANumberTheMeterCanBeSent) {
    const std::string notANumber = "Please enter a number.";
    const std::string tooLarge = "Please enter a number between -1e10 and 1e10.";
    struct Case {
        std::string text;
        std::optional<float> number;  // nothing: refused with the message
        std::string message;
    } cases[] = {
        {"2.5", 2.5f, ""},
        {"-9.99e9", -9.99e9f, ""},
        {"4.93668e14", std::nullopt, tooLarge},
        {"1e10", std::nullopt, tooLarge},
        {"-1e10", std::nullopt, tooLarge},
        {"-1e10 W", std::nullopt, notANumber},
        {"abc", std::nullopt, notANumber},
        {"1e300", std::nullopt, notANumber},
        {"1,5", std::nullopt, "Please enter a number; the decimal sign is a point (1.5, not 1,5)."},
        {"-2,5e3", std::nullopt, "Please enter a number; the decimal sign is a point (1.5, not 1,5)."},
        {"1,5,0", std::nullopt, notANumber},
    };
    for (const Case& c : cases) {
        const Result<float> taken = TakeNumberEntry(c.text);
        if (c.number) {
            ASSERT_TRUE(taken.ok()) << c.text << ": " << taken.error().text;
            EXPECT_EQ(taken.value(), *c.number) << c.text;
        } else {
            ASSERT_FALSE(taken.ok()) << c.text;
            EXPECT_EQ(taken.error().text, c.message) << c.text;
        }
    }
}

// A desktop in a locale that writes 1,5 changes nothing: a point is the
// decimal sign, a comma is refused.
TEST(NumberEntry, APointIsTheDecimalSignInEveryLocale) {
    test::CommaDecimalLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(ParseNumberEntry("1.5"), 1.5f);
    EXPECT_EQ(ParseNumberEntry("1,5"), std::nullopt);
}

TEST(NumberEntry, ShowsSixSignificantDigitsAndReadsThemBack) {
    EXPECT_EQ(FormatNumberEntry(0.0f), "0");
    EXPECT_EQ(FormatNumberEntry(1064.0f), "1064");
    EXPECT_EQ(FormatNumberEntry(2.0475f), "2.0475");
    EXPECT_EQ(FormatNumberEntry(1e-5f), "1e-05");
    EXPECT_EQ(ParseNumberEntry(FormatNumberEntry(1e-5f)), 1e-5f);
}

}  // namespace
}  // namespace corvane
