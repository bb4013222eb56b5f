/*
 * Checks how a derived value is written for the main view. Ratios are written as they are, percent
 * and dB with two decimals, and sums and differences with a scaled unit. A missing or non-finite
 * value becomes a dash with no unit.
 */
#include "presentation/DerivedText.h"

#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using K = DerivedKind;

TEST(DerivedText, WritesEachKindAsTheViewShowsIt) {
    // The dash is taken from the library's constant, so the test does not depend on its spelling.
    const std::string dash(kNoDerivedValue);
    struct Case {
        const char* what;
        K kind;
        std::optional<double> value;
        const char* unit;
        std::string text;
        std::string shownUnit;
    } cases[] = {
        {"a ratio has no unit", K::Ratio, 2.5, "", "2.5", ""},
        // Four significant digits: 1/810 = 0.0012345... is written 0.001235.
        {"a small ratio keeps its digits", K::Ratio, 1.0 / 810.0, "", "0.001235", ""},
        {"percent", K::RatioPercent, 250.0, "%", "250.00", "%"},
        {"dB", K::RatioDb, -3.979400086720376, "dB", "-3.98", "dB"},
        // 0.03 W: 30.0 mW, as a reading of that size is written.
        {"difference in W", K::Difference, 0.03, "W", "30.0 ", "mW"},
        {"sum in J", K::Sum, 0.0025, "J", "2.50 ", "mJ"},
        {"no value: a dash and no unit", K::RatioPercent, std::nullopt, "%", dash, ""},
        {"not finite: a dash", K::Ratio, std::nan(""), "", dash, ""},
    };
    for (const Case& c : cases) {
        // Labels each row's failures with its description.
        SCOPED_TRACE(c.what);
        const MainViewText text = FormatDerived(c.kind, c.value, c.unit);
        EXPECT_EQ(text.value, c.text);
        EXPECT_EQ(text.unit, c.shownUnit);
    }
}

}  // namespace
}  // namespace corvane
