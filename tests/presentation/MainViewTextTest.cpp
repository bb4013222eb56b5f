/*
 * Checks FormatMainView against a table of readings: each case builds one MainViewInput, formats
 * it once, and compares the value text and the unit text separately. The table covers automatic
 * prefix choice, the dBm display, energy units, a fixed scale whose limit turns a larger reading
 * into "Out", and inputs whose correction, offset or out-of-table index lift that limit. NaN and
 * infinite readings also show "Out", with an empty unit.
 */
#include "presentation/MainViewText.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(MainViewText, WritesTheReadingAsTheViewShowsIt) {
    // Kept as a std::string so it can be joined with "J" inside a table entry; the expected unit
    // holds this byte as it stands.
    const std::string micro = "\xB5";
    struct Case {
        const char* what;
        // The dBm rows follow 10·log10 of the reading in mW: 1 W is 1000 mW and gives 30.00, 1 mW
        // gives 0.00, and zero or a negative reading has no logarithm and shows "Out".
        MainViewInput in;
        std::string value;
        std::string unit;
    } cases[] = {
        {"zero on the lowest scale", {0.0f, 0, 0, 1, -1, 1.0f, 0.0f}, "0.000 ", "pW"},
        {"automatic", {0.0123f, 0, 0, 1, -1, 1.0f, 0.0f}, "12.3 ", "mW"},
        {"1 W in dBm", {1.0f, 0, 1, 1, -1, 1.0f, 0.0f}, "30.00", "dBm"},
        {"1 mW in dBm", {0.001f, 0, 1, 1, -1, 1.0f, 0.0f}, "0.00", "dBm"},
        {"0 in dBm", {0.0f, 0, 1, 1, -1, 1.0f, 0.0f}, "Out", ""},
        {"negative in dBm", {-0.5f, 0, 1, 1, -1, 1.0f, 0.0f}, "Out", ""},
        {"energy ignores dBm", {0.0025f, 1, 1, 1, -1, 1.0f, 0.0f}, "2.50 ", "mJ"},
        {"micro joules", {2.5e-6f, 1, 0, 1, -1, 1.0f, 0.0f}, "2.500 ", micro + "J"},
        {"beyond the fixed 1 W", {1.5f, 0, 0, 0, 24, 1.0f, 0.0f}, "Out", ""},
        {"exactly the fixed 1 W", {1.0f, 0, 0, 0, 24, 1.0f, 0.0f}, "1.000 ", "W"},
        {"a correction ignores the fixed scale", {1.5f, 0, 0, 0, 24, 2.0f, 0.0f}, "1.50 ", "W"},
        {"an offset ignores the fixed scale", {1.5f, 0, 0, 0, 24, 1.0f, 0.1f}, "1.50 ", "W"},
        {"an invalid fixed index", {1.5f, 0, 0, 0, 99, 1.0f, 0.0f}, "1.50 ", "W"},
        {"beyond every scale", {4e8f, 0, 0, 1, -1, 1.0f, 0.0f}, "Out", ""},
        {"not a number", {std::nanf(""), 0, 0, 1, -1, 1.0f, 0.0f}, "Out", ""},
        {"not a number on a fixed scale", {std::nanf(""), 0, 0, 0, 24, 1.0f, 0.0f}, "Out", ""},
        {"infinite energy", {-std::numeric_limits<float>::infinity(), 1, 0, 1, -1, 1.0f, 0.0f}, "Out", ""},
    };
    for (const Case& c : cases) {
        // Names the failing row, since every row runs through the same two EXPECTs.
        SCOPED_TRACE(c.what);
        const MainViewText text = FormatMainView(c.in);
        EXPECT_EQ(text.value, c.value);
        EXPECT_EQ(text.unit, c.unit);
    }
}

}  // namespace
}  // namespace corvane
