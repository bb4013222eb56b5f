/*
 * Checks the number dialog's parsing against a table of typed texts and their expected results. It
 * also checks formatting, and that a formatted value reads back unchanged.
 */
#include "ui/NumberEntry.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(NumberEntry, ReadsTheLeadingNumber) {
    struct Case {
        std::string text;
        std::optional<float> number;
    } cases[] = {
        {"  -3.5", -3.5f},
        {"7 volts", 7.0f},
        {"12abc", 12.0f},
        {"1e-05", 1e-5f},
        {"1064", 1064.0f},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-Infinity", std::nullopt},
        {"1e300", std::nullopt},  // beyond a float: not a usable number
    };
    // The failure message quotes the text, so the empty and blank cases can be told apart.
    for (const Case& c : cases) {
        EXPECT_EQ(ParseNumberEntry(c.text), c.number) << '"' << c.text << '"';
    }
}

TEST(NumberEntry, ShowsSixSignificantDigitsAndReadsThemBack) {
    EXPECT_EQ(FormatNumberEntry(0.0f), "0");
    EXPECT_EQ(FormatNumberEntry(1064.0f), "1064");
    EXPECT_EQ(FormatNumberEntry(2.0475f), "2.0475");
    EXPECT_EQ(FormatNumberEntry(1e-5f), "1e-05");
    // The exponent form "1e-05" parses back to exactly the float it came from.
    EXPECT_EQ(ParseNumberEntry(FormatNumberEntry(1e-5f)), 1e-5f);
}

}  // namespace
}  // namespace corvane
