/*
 * Checks the conversion between alarm limit text fields and AlarmLimits in both directions. Text
 * is parsed with units and percentages, hold and hysteresis give a damping that the band and drift
 * limits share, and fields shown again from limits read back as the same limits.
 */
#include "presentation/AlarmLimitFields.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(AlarmLimitFieldsTest, WhatTheUserTypesBecomesLimitsAndShowsAgain) {
    AlarmLimitFields typed;
    typed.band = "12 mW +- 5%";
    typed.drift = "2 %/h : 30 min";
    typed.hold = "2 s";
    typed.hysteresis = "1 %";
    const Result<std::optional<AlarmLimits>> limits = LimitsOfFields(typed);
    ASSERT_TRUE(limits.ok()) << limits.error().text;
    ASSERT_TRUE(limits.value());
    const AlarmLimits& set = *limits.value();
    // 12 mW - 5 % = 11.4 mW; 12 mW + 5 % = 12.6 mW.
    EXPECT_NEAR(*set.band.low, 0.0114, 1e-12);
    EXPECT_NEAR(*set.band.high, 0.0126, 1e-12);
    EXPECT_EQ(set.band.unit, "W");
    // The hold of 2 s and hysteresis of 1 % become the damping {2.0, 0.01}, and drift shares it.
    EXPECT_EQ(set.bandDamping, (AlarmDamping{2.0, 0.01}));
    ASSERT_TRUE(set.drift);
    EXPECT_EQ(set.drift->windowSeconds, 1800.0);
    EXPECT_EQ(set.drift->damping, set.bandDamping);

    // Shown again, the fields read back as the same limits.
    const AlarmLimitFields shown = FieldsOfLimits(set);
    // The 30 min window is shown as 1800 s with the spaces removed, and it parses back to equal
    // limits.
    EXPECT_EQ(shown.drift, "2%/h:1800s");
    EXPECT_EQ(shown.hold, "2s");
    EXPECT_EQ(shown.rms, "");
    EXPECT_EQ(LimitsOfFields(shown).value(), limits.value());
}

TEST(AlarmLimitFieldsTest, NoLimitFieldIsNoLimitsAndABadOneIsRefused) {
    EXPECT_FALSE(LimitsOfFields({}).value());
    // Damping fields alone make no limits.
    EXPECT_FALSE(LimitsOfFields({.hold = "2s", .hysteresis = "1%"}).value());
    EXPECT_EQ(FieldsOfLimits(std::nullopt), AlarmLimitFields{});

    // A band with its low end above its high end is refused, and the error names the value.
    const Result<std::optional<AlarmLimits>> upsideDown = LimitsOfFields({.band = "13mW:11mW"});
    ASSERT_FALSE(upsideDown.ok());
    EXPECT_NE(upsideDown.error().text.find("13"), std::string::npos) << upsideDown.error().text;
    EXPECT_FALSE(LimitsOfFields({.rms = "0%"}).ok());
    // An RMS of 0 % or a hysteresis of 100 % is refused, even on an open-ended band.
    EXPECT_FALSE(LimitsOfFields({.band = ":13mW", .hysteresis = "100%"}).ok());
}

}  // namespace
}  // namespace corvane
