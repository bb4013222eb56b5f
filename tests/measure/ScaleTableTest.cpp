/*
 * Checks the table of 42 measurement scales and the text made from it. The scales run through the
 * prefixes p, n, µ-range, m, none, k and M, with six full scales per prefix (1, 3, 10, 30, 100,
 * 300), so index 24 is 1 unit and 41 is 300 M. FindIndex picks a scale for a value, Format and
 * FormatSplit write a value on one scale, and the table's FormatValue calls join the two.
 * FormatByMagnitude chooses decimals by size alone, and every formatter writes a decimal point
 * under any locale.
 */
#include "measure/ScaleTable.h"

#include <clocale>
#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/CommaDecimalLocale.h"

namespace corvane {
namespace {

const ScaleTable& Scales() { return MeasurementScales(); }

TEST(MonitorScalesTest, HoldsFortyTwoScalesFromOnePicoToThreeHundredMega) {
    EXPECT_EQ(Scales().size(), 42);
    EXPECT_EQ(Scales()[0].FullScale(), 1e-12f);
    EXPECT_EQ(Scales()[21].FullScale(), 30.0f * 1e-3f);
    EXPECT_EQ(Scales()[41].FullScale(), 3e8f);

    EXPECT_TRUE(Scales().IsValidIndex(0));
    EXPECT_TRUE(Scales().IsValidIndex(41));
    EXPECT_FALSE(Scales().IsValidIndex(-1));
    EXPECT_FALSE(Scales().IsValidIndex(42));
    // At returns a pointer into the table for a valid index and nullptr otherwise, which lets Find
    // be compared with At below.
    EXPECT_EQ(Scales().At(41), &Scales()[41]);
    EXPECT_EQ(Scales().At(42), nullptr);
    EXPECT_EQ(Scales().At(-1), nullptr);
}

TEST(MonitorScaleTest, DefaultBuiltScaleIsEmpty) {
    const MeasurementScale scale;
    EXPECT_EQ(scale.range, -1.0f);
    EXPECT_EQ(scale.multiplier, 1.0f);
    EXPECT_TRUE(scale.format.empty());
    EXPECT_TRUE(scale.preciseFormat.empty());
    EXPECT_TRUE(scale.prefix.empty());
}

TEST(MonitorScaleTest, LabelsNameEachScale) {
    const std::pair<int, std::string> cases[] = {
        {0, "1.000 p"}, {1, "3.00 p"},  {2, "10.00 p"},     {3, "30.0 p"},      {4, "100.0 p"},
        {5, "300 p"},   {7, "3.00 n"},  {12, "1.000 \xB5"}, {13, "3.000 \xB5"}, {19, "3.00 m"},
        {21, "30.0 m"}, {24, "1.000 "}, {35, "300 k"},      {41, "300 M"},
    };
    for (const auto& [index, label] : cases) {
        std::string out;
        Scales()[index].Label(out);
        EXPECT_EQ(out, label) << "index " << index;
    }
}

struct FindCase {
    int start;
    float value;
    int index;
};

// The search starts at max(start, 0) and takes the first scale whose full scale is above the
// value's magnitude; a magnitude past the last full scale stays on 41, and a start of 42 or more
// finds nothing (-1).
TEST(MonitorScalesTest, FindTakesTheFirstScaleAboveTheMagnitude) {
    const FindCase cases[] = {
        {0, 0.0f, 0},
        {0, -1e-16f, 0},
        {-7, 0.0f, 0},
        {0, 1e-12f, 1},  // exactly a full scale moves on
        {0, 1.0f, 25},
        {0, 300.0f, 30},
        {0, 0.03f, 21},  // the single-precision full scale lies just above 0.03
        {0, 0.0123f, 21},
        {0, -0.0123f, 21},
        {0, 2.5e-6f, 13},
        {25, 0.001f, 25},  // never below the start
        {41, 0.0f, 41},
        {0, 3e8f, 41},
        {0, 4e8f, 41},
        {0, -4e8f, 41},
        {0, std::numeric_limits<float>::infinity(), 41},
        {42, 0.0f, -1},
        {1000, 1.0f, -1},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << ", value " << c.value);
        EXPECT_EQ(Scales().FindIndex(c.start, c.value), c.index);
        // Find agrees with At(FindIndex), so a failed search gives nullptr.
        EXPECT_EQ(Scales().Find(c.start, c.value), Scales().At(c.index));
    }
}

struct FormatCase {
    float value;
    bool precise;
    std::string text;
};

// The scale is found from index 0, so 300 lands on the 1 k scale and prints "0.300 k"; 4e8 is Out
// while -4e8 prints on the last scale, since Format tests the signed value; precise output adds
// one decimal.
TEST(MonitorScalesTest, FormatValueWritesNumberAndPrefix) {
    const FormatCase cases[] = {
        {0.0123f, false, "12.3 m"},     {0.0123f, true, "12.30 m"},   {300.0f, false, "0.300 k"},
        {1.0f, false, "1.00 "},         {0.03f, false, "30.0 m"},     {0.0f, false, "0.000 p"},
        {0.0f, true, "0.0000 p"},       {-1e-16f, false, "-0.000 p"}, {2.5e-6f, false, "2.500 \xB5"},
        {2.5e-6f, true, "2.5000 \xB5"}, {2.5e-3f, false, "2.50 m"},   {2.5e-3f, true, "2.500 m"},
        {4e8f, false, "Out"},           {-4e8f, false, "-400 M"},     {-4e8f, true, "-400.0 M"},
    };
    for (const FormatCase& c : cases) {
        std::string out = "unchanged";
        Scales().FormatValue(out, 0, c.value, c.precise);
        EXPECT_EQ(out, c.text) << "value " << c.value << (c.precise ? " precise" : "");
    }
}

TEST(MonitorScalesTest, FormatValueSplitSeparatesThePrefix) {
    struct Case {
        float value;
        bool precise;
        std::string number;
        std::string prefix;
    };
    // The number keeps its trailing space and the prefix goes out alone; here -4e8 is Out as well,
    // because FormatSplit tests the magnitude.
    const Case cases[] = {
        {0.0123f, false, "12.3 ", "m"},     {0.0123f, true, "12.30 ", "m"}, {1.0f, false, "1.00 ", ""},
        {2.5e-6f, false, "2.500 ", "\xB5"}, {-4e8f, false, "Out", ""},      {4e8f, true, "Out", ""},
    };
    for (const Case& c : cases) {
        std::string number = "unchanged";
        std::string prefix = "unchanged";
        Scales().FormatValueSplit(number, prefix, 0, c.value, c.precise);
        EXPECT_EQ(number, c.number) << "value " << c.value;
        EXPECT_EQ(prefix, c.prefix) << "value " << c.value;
    }
}

// Format compares the signed value with the full scale, FormatSplit its
// magnitude, and a value equal to the full scale is still on the scale.
TEST(MonitorScaleTest, OnASelectedScaleOnlyValuesAboveTheFullScaleAreOut) {
    // Scale 24 has a full scale of 1 and an empty prefix.
    const MeasurementScale& oneUnit = Scales()[24];
    std::string out, number, prefix;

    oneUnit.Format(out, 1.0f, false);
    EXPECT_EQ(out, "1.000 ");
    oneUnit.Format(out, 1.5f, false);
    EXPECT_EQ(out, "Out");
    oneUnit.Format(out, -1.5f, false);
    EXPECT_EQ(out, "-1.500 ");

    oneUnit.FormatSplit(number, prefix, -1.0f, true);
    EXPECT_EQ(number, "-1.0000 ");
    EXPECT_EQ(prefix, "");
    // The prefix is preset so that the test shows an Out result clearing it.
    prefix = "m";
    oneUnit.FormatSplit(number, prefix, -1.5f, false);
    EXPECT_EQ(number, "Out");
    EXPECT_EQ(prefix, "");
}

TEST(MonitorScalesTest, NoScaleLeavesTheOutputsAsTheyWere) {
    std::string out = "12.3 m";
    std::string number = "12.3 ";
    std::string prefix = "m";
    // No scale exists at or past index 42, so neither formatter writes and the earlier texts
    // remain.
    for (const int start : {42, 43, 1000}) {
        Scales().FormatValue(out, start, 0.5f, false);
        Scales().FormatValueSplit(number, prefix, start, 0.5f, true);
        EXPECT_EQ(out, "12.3 m");
        EXPECT_EQ(number, "12.3 ");
        EXPECT_EQ(prefix, "m");
    }
}

// Decimals fall from four below 1 to none from 1000, one fewer per decade; negatives keep four
// whatever their size, NaN is Out, and the band is chosen before rounding, so 0.99994 gives
// "0.9999".
TEST(MonitorScalesTest, FormatByMagnitudeChoosesDecimalsBySize) {
    const std::pair<double, std::string> cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "Out"},
        {-12.5, "-12.5000"},
        {-5000.0, "-5000.0000"},
        {0.0, "0.0000"},
        {0.99994, "0.9999"},
        {1.0, "1.000"},
        {9.5, "9.500"},
        {10.0, "10.00"},
        {40.8248290464, "40.82"},
        {100.0, "100.0"},
        {999.94, "999.9"},
        {1000.0, "1000"},
        {123456.7, "123457"},
    };
    for (const auto& [value, text] : cases) {
        std::string out = "unchanged";
        ScaleTable::FormatByMagnitude(out, value);
        EXPECT_EQ(out, text) << value;
    }
}

TEST(MonitorScalesTest, FormatsWithADecimalPointWhateverTheProcessLocale) {
    const test::CommaDecimalLocale locale;
    // The test is skipped when the locale cannot be set, since the decimal-point checks would then
    // prove nothing.
    if (!locale.Active()) GTEST_SKIP() << "no comma-decimal locale is installed";
    std::string out, number, prefix;
    Scales().FormatValue(out, 0, 0.0123f, true);
    EXPECT_EQ(out, "12.30 m");
    Scales().FormatValueSplit(number, prefix, 0, 2.5e-6f, false);
    EXPECT_EQ(number, "2.500 ");
    Scales()[0].Label(out);
    EXPECT_EQ(out, "1.000 p");
    ScaleTable::FormatByMagnitude(out, 40.8248290464);
    EXPECT_EQ(out, "40.82");

    // The thread is back on the process locale afterwards.
    char printed[16];
    // snprintf follows the C locale, so the comma shows that the comma locale is still in force.
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    EXPECT_STREQ(printed, "1,5");
}

}  // namespace
}  // namespace corvane
