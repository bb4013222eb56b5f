#include "files/DerivedChoice.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using K = DerivedKind;

// The text a command line's --derive takes, among `meters` meters: the kind
// and which two meters (B against A, numbered from 1), or a refusal.
TEST(DerivedChoiceTest, ReadsKindAndMetersFromCommandLineText) {
    struct Case {
        std::string_view text;
        std::size_t meters;
        std::optional<DerivedReading> expected;
    } cases[] = {
        {"ratio", 2, DerivedReading{K::Ratio, 0, 1}},
        {"percent", 8, DerivedReading{K::RatioPercent, 0, 1}},
        {"db:3/1", 3, DerivedReading{K::RatioDb, 0, 2}},
        {"difference:1/2", 2, DerivedReading{K::Difference, 1, 0}},
        {"sum:8/7", 8, DerivedReading{K::Sum, 6, 7}},
        {"ratio", 1, std::nullopt},       // no second meter
        {"db:3/1", 2, std::nullopt},      // a meter beyond those given
        {"ratio:2/2", 2, std::nullopt},   // one meter twice
        {"ratio:0/1", 2, std::nullopt},   // numbered from 1
        {"ratio:21", 2, std::nullopt},    // no slash
        {"ratio:2/", 2, std::nullopt},    // A missing
        {"ratio:12/1", 8, std::nullopt},  // no such meter number
        {"Ratio", 2, std::nullopt},       // the words are lower case
        {"quotient", 2, std::nullopt},    // no such kind
        {"", 2, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DerivedReadingOfText(c.text, c.meters), c.expected) << c.text << " among " << c.meters;
    }
}

}  // namespace
}  // namespace corvane
