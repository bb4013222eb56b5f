#include "presentation/SamplingFaces.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "measure/SamplingSettings.h"

namespace corvane {
namespace {

std::vector<std::string_view> Items(std::span<const std::string_view> items) { return {items.begin(), items.end()}; }

// Every field differs from its neighbours and from its initial value, so a
// field stored in the wrong place shows.
SamplingSettings Distinct() {
    SamplingSettings s;
    s.sampleRateValue = 37;
    s.sampleRate = 3;
    s.periodValue = 250;
    s.periodUnit = 2;
    s.totalValue = 12;
    s.totalMode = 1;
    s.timeStamp = 1;
    return s;
}

TEST(SamplingFacesTest, OnlyEnergyModeOneGivesTheEnergyFace) {
    for (const int energyMode : {0, 2, -1}) {
        const SamplingFace face = SamplingFaceFor(energyMode, Distinct());
        EXPECT_FALSE(face.rateValueShown) << energyMode;
        EXPECT_TRUE(face.choicesEnabled) << energyMode;
        EXPECT_EQ(Items(face.rateItems).back(), "1 per hour") << energyMode;
    }
    const SamplingFace energy = SamplingFaceFor(1, Distinct());
    EXPECT_TRUE(energy.rateValueShown);
    EXPECT_FALSE(energy.choicesEnabled);
    EXPECT_EQ(Items(energy.rateItems).back(), "% of pulses");
    EXPECT_EQ(Items(energy.unitItems).back(), "Pulses");
}

// Loaded and applied unchanged, the power face gives back what it was loaded from.
TEST(SamplingFacesTest, PowerFaceAppliesWhatItLoaded) {
    const SamplingSettings settings = Distinct();
    EXPECT_EQ(SettingsFromFields(SamplingFaceFor(0, settings).fields), settings);
}

// The energy face fixes the rate and the unit and keeps the rest.
TEST(SamplingFacesTest, EnergyFaceAppliesAHundredPercentOfPulses) {
    const SamplingFace face = SamplingFaceFor(1, Distinct());
    EXPECT_EQ(face.fields.rateValue, "100");
    EXPECT_EQ(Items(face.rateItems).at(static_cast<std::size_t>(face.fields.rate)), "% of pulses");
    EXPECT_EQ(Items(face.unitItems).at(static_cast<std::size_t>(face.fields.periodUnit)), "Pulses");

    SamplingSettings expected = Distinct();
    expected.sampleRateValue = 100;
    expected.sampleRate = 4;
    expected.periodUnit = 5;
    EXPECT_EQ(SettingsFromFields(face.fields), expected);
}

// A face opens on choices its lists offer, so that "Apply" stores nothing
// a saved layout would be refused for: the power face has no "Pulses" (the
// energy face stores 5) and takes a fresh program's "Minutes" instead.
TEST(SamplingFacesTest, AFaceOpensOnlyOnChoicesItsListsOffer) {
    struct Case {
        int rate, periodUnit, totalMode;
        int shownRate, shownUnit, shownTotalMode;
    } cases[] = {
        {3, 2, 1, 3, 2, 1},     // offered: kept
        {4, 5, 0, 4, 1, 0},     // the energy face's "Pulses"
        {-1, -1, -1, 0, 1, 0},  // nothing chosen
        {6, 9, 2, 0, 1, 0},     // past the lists' ends
    };
    for (const Case& c : cases) {
        SamplingSettings settings;
        settings.sampleRate = c.rate;
        settings.periodUnit = c.periodUnit;
        settings.totalMode = c.totalMode;
        const SamplingFace face = SamplingFaceFor(0, settings);
        EXPECT_EQ(face.fields.rate, c.shownRate) << c.rate;
        EXPECT_EQ(face.fields.periodUnit, c.shownUnit) << c.periodUnit;
        EXPECT_EQ(face.fields.totalMode, c.shownTotalMode) << c.totalMode;
    }
}

TEST(SamplingFacesTest, TimeStampAndTotalFieldFollowTheSettings) {
    struct Case {
        int timeStamp;
        int totalMode;
        int timeStampIndex;
        bool totalEnabled;
    } cases[] = {
        {0, 0, 0, false},
        {1, 1, 1, true},
        {-3, 0, 1, false},
        {7, 2, 1, false},  // a mode the list lacks opens on a fresh program's "Continuous"
    };
    for (const Case& c : cases) {
        SamplingSettings settings;
        settings.timeStamp = c.timeStamp;
        settings.totalMode = c.totalMode;
        for (const int energyMode : {0, 1}) {
            const SamplingFace face = SamplingFaceFor(energyMode, settings);
            EXPECT_EQ(face.fields.timeStamp, c.timeStampIndex) << c.timeStamp;
            EXPECT_EQ(face.totalEnabled, c.totalEnabled) << c.totalMode;
        }
    }
    EXPECT_FALSE(TotalFieldEnabled("Continuous"));
    EXPECT_TRUE(TotalFieldEnabled("Periods"));
}

TEST(SamplingFacesTest, NumbersAreReadAsTheyAreTyped) {
    const struct {
        std::string text;
        std::int32_t number;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"0", 0},
        {"250", 250},
        {"007", 7},
        {"  -12", -12},
        {"42x", 42},
        {"2147483647", 2147483647},
        {"99999999999999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        SamplingFields fields;
        fields.rateValue = fields.period = fields.total = c.text;
        const SamplingSettings settings = SettingsFromFields(fields);
        EXPECT_EQ(settings.sampleRateValue, c.number) << '"' << c.text << '"';
        EXPECT_EQ(settings.periodValue, c.number) << '"' << c.text << '"';
        EXPECT_EQ(settings.totalValue, c.number) << '"' << c.text << '"';
    }
}

TEST(SamplingFacesTest, ArrowKeysStepWithinZeroToAHundred) {
    const struct {
        std::int32_t number;
        int step;
        std::int32_t wrapping;
        std::int32_t stopping;
    } cases[] = {
        {5, +1, 6, 6}, {5, -1, 4, 4},     {100, +1, 0, 100}, {0, -1, 100, 0},   {99, +1, 100, 100},
        {1, -1, 0, 0}, {250, +1, 0, 100}, {250, -1, 99, 99}, {-40, -1, 100, 0}, {-40, +1, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StepSamplingNumber(c.number, c.step, true), c.wrapping) << c.number << ' ' << c.step;
        EXPECT_EQ(StepSamplingNumber(c.number, c.step, false), c.stopping) << c.number << ' ' << c.step;
    }
}

// What "Apply" says is in the words of the face the window showed: the
// power face's rate and unit items, the energy face's fixed 100 % of
// pulses and periods in pulses; one of a unit is singular.
TEST(SamplingFacesTest, ApplySaysWhatNowAppliesInTheFacesWords) {
    const struct {
        int energyMode;
        SamplingSettings settings;
        const char* said;
    } cases[] = {
        {0, SamplingSettings{}, "Sampling: 10 per second, periods of 10 minutes, continuous, no time stamps"},
        {0, Distinct(), "Sampling: 1 per minute, periods of 250 hours, 12 periods, time stamps"},
        {0, {10, 5, 1, 0, 1, 1, 0}, "Sampling: 1 per hour, periods of 1 second, 1 period, no time stamps"},
        {1, {100, 4, 50, 5, 1, 0, 1}, "Sampling: 100 % of pulses, periods of 50 pulses, continuous, time stamps"},
    };
    for (const auto& c : cases) EXPECT_EQ(SamplingAppliedText(c.energyMode, c.settings), c.said);
}

}  // namespace
}  // namespace corvane
