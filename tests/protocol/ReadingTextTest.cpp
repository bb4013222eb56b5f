/*
 * Checks ParseReading against a table of meter lines. Only a whole decimal number that stays
 * finite as a float yields a reading. Special values, overflow, trailing text, hex, commas, blanks
 * and reply lines yield none. A second test checks that a point is still read and a comma still
 * refused under a comma-decimal process locale.
 */
#include "protocol/ReadingText.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/CommaDecimalLocale.h"

namespace corvane {
namespace {

constexpr std::optional<float> kNoReading = std::nullopt;

struct ReadingCase {
    std::string line;
    std::optional<float> reading;
};

const ReadingCase kReadingCases[] = {
    {"0.0123", 0.0123f},
    {"-1.5E-03", -1.5e-3f},
    {"12", 12.0f},
    {".5", 0.5f},
    {"5.", 5.0f},
    {"+7e2", 700.0f},
    {" \t0.25 \t", 0.25f},
    {"nan", kNoReading},
    {"inf", kNoReading},
    {"-infinity", kNoReading},
    {"1e999", kNoReading},  // overflows to infinity
    {"1e39", kNoReading},   // finite as a double, infinite as a float
    {"12.3.4", kNoReading},
    {"0x10", kNoReading},
    {"1,5", kNoReading},
    {"12 mW", kNoReading},
    {"1e", kNoReading},
    {"1e+", kNoReading},
    {".", kNoReading},
    {"-", kNoReading},
    {"", kNoReading},
    {"   ", kNoReading},
    {"ACK", kNoReading},
    {"E04", kNoReading},
    {"Version 1.10", kNoReading},
    {":0000400BB9", kNoReading},
};

TEST(ParseReading, TakesOnlyAWholeFiniteDecimalNumber) {
    for (const ReadingCase& c : kReadingCases) {
        // The line is printed in quotes on failure, so empty and blank inputs stay visible.
        EXPECT_EQ(ParseReading(c.line), c.reading) << '"' << c.line << '"';
    }
}

TEST(ParseReading, ReadsAPointWhateverTheProcessLocale) {
    const test::CommaDecimalLocale locale;
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(ParseReading("0.5"), 0.5f);
    EXPECT_EQ(ParseReading("0,5"), kNoReading);
}

}  // namespace
}  // namespace corvane
