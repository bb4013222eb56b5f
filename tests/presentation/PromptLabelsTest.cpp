#include "presentation/PromptLabels.h"

#include <string>

#include <gtest/gtest.h>

#include "presentation/CommandIds.h"
#include "presentation/CommandRules.h"
#include "presentation/NumberEntry.h"

namespace corvane {
namespace {

using enum SettingsCommand;

DeviceState Head(int energyMode, int wavelengthMask, std::string name = "CV-30") {
    DeviceState state;
    state.energyMode = energyMode;
    state.wavelengthMask = wavelengthMask;
    state.detectorName = std::move(name);
    return state;
}

// Every number command's label names its quantity, the unit the "Status"
// window shows it in (the readings' own unit following the mode), and the
// range the number entry takes.
TEST(PromptLabelsTest, NumberCommandsSayUnitAndRange) {
    const struct {
        SettingsCommand command;
        int energyMode;
        const char* label;
    } cases[] = {
        {Offset, 0, "The user offset in W: a number between -1e10 and 1e10."},
        {Offset, 1, "The user offset in J: a number between -1e10 and 1e10."},
        {Multiplier, 0, "The user multiplier (no unit): a number between -1e10 and 1e10."},
        {TrigLevel, 1, "The trigger level in J: a number between -1e10 and 1e10."},
        {MaxAnalogOut, 0,
         "The measurement that gives 2.0475 V on the analog output in W: a number between -1e10 and 1e10."},
        {MaxAnalogOut, 1,
         "The measurement that gives 2.0475 V on the analog output in J: a number between -1e10 and 1e10."},
        {AnalogOutDelay, 0, "The analog output delay in seconds: a number between -1e10 and 1e10."},
    };
    for (const auto& c : cases) {
        const auto& prompt = Describe(c.command).numberPrompt;
        ASSERT_TRUE(prompt.has_value()) << c.label;
        EXPECT_EQ(NumberPromptLabel(*prompt, Head(c.energyMode, 0)), c.label);
    }
}

// The range in the labels is the one the entry holds a number to: its ends
// are refused, just inside them taken.
TEST(PromptLabelsTest, TheRangeShownIsTheOneTheEntryTakes) {
    EXPECT_FALSE(TakeNumberEntry("1e10").ok());
    EXPECT_FALSE(TakeNumberEntry("-1e10").ok());
    EXPECT_TRUE(TakeNumberEntry("9.99e9").ok());
    EXPECT_TRUE(TakeNumberEntry("-9.99e9").ok());
}

// The checked custom entry says its range and the presets the head offers
// (bits 2 to 16 of the first popup: 248 to 1064 nm); the unchecked one only
// the entry's range; a head without presets adds nothing.
TEST(PromptLabelsTest, CustomWavelengthSaysItsRangeAndTheHeadsPresets) {
    const int bits2To16 = 0x1FFFC;
    const struct {
        int commandId;
        DeviceState state;
        const char* label;
    } cases[] = {
        {kCustomWavelengthCommandId, Head(0, bits2To16),
         "The wavelength in nm: from 193 to 10600, decimals dropped. The head CV-30 offers presets from 248 to 1064 "
         "nm."},
        {kCustomWavelengthCommandId, Head(0, 1 << 19, "\xB5-head"),
         "The wavelength in nm: from 193 to 10600, decimals dropped. The head \xC2\xB5-head offers presets from 10600 "
         "to 10600 nm."},
        {kCustomWavelengthCommandId, Head(0, 0), "The wavelength in nm: from 193 to 10600, decimals dropped."},
        {kOpenCustomWavelengthCommandId, Head(0, bits2To16),
         "The wavelength in nm: a number between -1e10 and 1e10, decimals dropped."},
    };
    for (const auto& c : cases) EXPECT_EQ(CustomWavelengthLabel(c.commandId, c.state), c.label) << c.commandId;
}

TEST(PromptLabelsTest, TextEntriesSayWhatTheyTake) {
    EXPECT_EQ(TimeGraphSpanLabel(), "The span of the X axis in seconds: a number between -1e10 and 1e10.");
    EXPECT_EQ(SendCommandLabel(),
              "Text for the meter, sent as typed: at most 64 characters (\"*VER\" asks for its version). What the "
              "meter sends within 1 s shows below.");
}

}  // namespace
}  // namespace corvane
