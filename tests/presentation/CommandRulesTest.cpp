#include "presentation/CommandRules.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UiTestPrinters.h"

namespace corvane {
namespace {

namespace id = settings_command;

constexpr std::optional<bool> kKept = std::nullopt;

TEST(SettingsCommandsTest, MenuTextsAreTheMenusOwn) {
    const struct {
        int commandId;
        const char* text;
    } cases[] = {
        {32837, "None"},
        {32835, "Offset"},
        {32836, "Multiplier"},
        {32878, "Watt"},
        {32879, "dBm"},
        {32940, "Energy Mode"},
        {32827, "Trig Level..."},
        {32949, "Anticipation"},
        {32951, "Attenuator"},
        {32832, "Max Analog Out Range..."},
        {32960, "Analog Out Delay..."},
        {32939, "Zero Offset"},
        {32957, "Zero Offset"},
        {32933, "About Device..."},
        {32828, "Start Saving Raw Data"},
        {32829, "Start Saving Stat"},
        {32830, "Start Saving Both"},
        {32831, "Stop Saving"},
        {32936, "Start"},
        {32802, "Stop"},
        {32938, "Send Serial Command..."},
    };
    for (const auto& c : cases) {
        const SettingsCommandInfo* info = FindSettingsCommand(c.commandId);
        ASSERT_NE(info, nullptr) << c.commandId;
        EXPECT_EQ(info->menuText, c.text);
    }
    EXPECT_EQ(SettingsCommandTable().size(), std::size(cases));
    EXPECT_EQ(FindSettingsCommand(32826), nullptr);
}

TEST(SettingsCommandsTest, NumbersTypedBecomeCommandArguments) {
    const struct {
        MeterCommand built;
        const char* text;
    } cases[] = {
        {OffsetCommand(0.5f), "*OFF-00000.5"},         {OffsetCommand(-2.0f), "*OFF00000002"},
        {OffsetCommand(0.0f), "*OFF00000000"},         {MultiplierCommand(1064.0f), "*MUL001.06e3"},
        {TrigLevelCommand(0.00001f), "*TLC00001e-5"},  {MaxAnalogOutCommand(2.0f), "*AOB00000002"},
        {AnalogOutDelayCommand(5.0f), "*AOD00000005"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.built, (MeterCommand{c.text, 3000}));
    }
    EXPECT_EQ(NoneCommands(), (std::vector<MeterCommand>{{"*OFF00000000", 3000}, {"*MUL00000001", 3000}}));
}

TEST(SettingsCommandsTest, NumberDialogsOpenWithTheMetersValue) {
    DeviceState state;
    state.userOffset = 0.25f;
    state.userMultiplier = 3.0f;
    state.triggerLevel = 0.1f;
    state.maxAnalogOutput = 2.0475f;
    const struct {
        int commandId;
        const char* caption;
        float start;
        bool waitCursor;
        const char* sentFor2;
    } cases[] = {
        {id::kOffset, "User Offset", 0.25f, true, "*OFF-0000002"},
        {id::kMultiplier, "User Multiplier", 3.0f, true, "*MUL00000002"},
        {id::kTrigLevel, "Trig Level", 0.1f, true, "*TLC00000002"},
        {id::kMaxAnalogOut, "2.0475V for a measurement of ...", 2.0475f, true, "*AOB00000002"},
        {id::kAnalogOutDelay, "Analout Out Delay...", 0.0f, false, "*AOD00000002"},
    };
    for (const auto& c : cases) {
        const std::optional<NumberPrompt> prompt = NumberPromptFor(c.commandId, state);
        ASSERT_TRUE(prompt.has_value()) << c.commandId;
        EXPECT_EQ(prompt->caption, c.caption);
        EXPECT_EQ(prompt->startValue, c.start) << c.caption;
        EXPECT_EQ(prompt->showsWaitCursor, c.waitCursor) << c.caption;
        EXPECT_EQ(NumberCommandFor(c.commandId, 2.0f), (MeterCommand{c.sentFor2, 3000}));
    }
    EXPECT_FALSE(NumberPromptFor(id::kNone, state).has_value());
    EXPECT_FALSE(NumberCommandFor(id::kZeroOffsetMenu, 2.0f).has_value());
}

TEST(SettingsCommandsTest, TogglesSendTheOtherState) {
    DeviceState off;
    off.energyMode = 0;
    off.anticipation = 0;
    off.attenuator = 0;
    off.wavelength = 1064;
    DeviceState on = off;
    on.energyMode = 1;
    on.anticipation = 1;
    on.attenuator = 1;

    EXPECT_EQ(EnergyModeToggleCommand(off).text, "*CMW");
    EXPECT_EQ(EnergyModeToggleCommand(on).text, "*CMX");
    EXPECT_EQ(AnticipationToggleCommand(off).text, "*ANT");
    EXPECT_EQ(AnticipationToggleCommand(on).text, "*ANF");
    EXPECT_EQ(AttenuatorToggleCommands(off), (std::vector<MeterCommand>{{"*ATT", 3000}, {"*PWC01064", 6000}}));
    EXPECT_EQ(AttenuatorToggleCommands(on), (std::vector<MeterCommand>{{"*ATF", 3000}, {"*PWC01064", 6000}}));
}

TEST(SettingsCommandsTest, ZeroOffsetDependsOnTheMeasurement) {
    DeviceState energy;
    energy.energyMode = 1;
    energy.mode = 1;
    DeviceState power;
    power.mode = 0;
    DeviceState photodiode;
    photodiode.mode = 2;

    EXPECT_EQ(ZeroOffsetAction(energy), (ZeroOffsetPlan{true, std::nullopt}));
    EXPECT_EQ(ZeroOffsetAction(power), (ZeroOffsetPlan{false, MeterCommand{"*SOU", 3000}}));
    EXPECT_EQ(ZeroOffsetAction(photodiode), (ZeroOffsetPlan{false, MeterCommand{"*SOU", 22000}}));
}

TEST(SettingsCommandsTest, RecordingCommandsSetTheirFlags) {
    EXPECT_EQ(RecordingStartFor(id::kStartSavingRaw), (RecordingStart{true, false, false}));
    EXPECT_EQ(RecordingStartFor(id::kStartSavingStat), (RecordingStart{false, true, true}));
    EXPECT_EQ(RecordingStartFor(id::kStartSavingBoth), (RecordingStart{true, true, true}));
    EXPECT_FALSE(RecordingStartFor(id::kStopSaving).has_value());
}

// A meter in power mode on a head without attenuator, firmware 1.04, offset 0
// and multiplier 1: each case changes what it needs.
DeviceState PowerMeter() {
    DeviceState s;
    s.mode = 0;
    s.energyMode = 0;
    s.firmwareVersion = 1.04f;
    s.headVersion = 3000;
    s.userOffset = 0.0f;
    s.userMultiplier = 1.0f;
    s.anticipation = 1;
    s.attenuator = 0;
    return s;
}

struct RuleCase {
    const char* name;
    int commandId;
    DeviceState state;
    bool connected;
    bool powerInDbm;
    CommandUiState expected;
};

template <typename Change>
DeviceState With(Change change) {
    DeviceState s = PowerMeter();
    change(s);
    return s;
}

TEST(SettingsCommandsTest, UpdateRulesFollowTheMeter) {
    const DeviceState power = PowerMeter();
    const DeviceState energy = With([](DeviceState& s) {
        s.mode = 1;
        s.energyMode = 1;
    });
    const DeviceState photodiode = With([](DeviceState& s) {
        s.mode = 2;
        s.energyMode = 1;
    });
    const DeviceState offset = With([](DeviceState& s) { s.userOffset = 0.5f; });
    const DeviceState multiplier = With([](DeviceState& s) { s.userMultiplier = 2.0f; });
    const DeviceState oldFirmware = With([](DeviceState& s) { s.firmwareVersion = 1.03f; });
    const DeviceState noAnticipation = With([](DeviceState& s) { s.anticipation = 0; });
    const DeviceState attenuatorHead = With([](DeviceState& s) {
        s.mode = 2;
        s.headVersion = 3003;
        s.attenuator = 1;
    });
    const DeviceState attenuatorHeadInPower = With([](DeviceState& s) {
        s.headVersion = 3003;
        s.attenuator = 1;
    });
    const DeviceState otherPhotodiode = With([](DeviceState& s) {
        s.mode = 2;
        s.headVersion = 3002;
        s.attenuator = 1;
    });

    const RuleCase cases[] = {
        {"None, neutral", id::kNone, power, true, false, {true, true}},
        {"Offset, neutral", id::kOffset, power, true, false, {true, false}},
        {"Multiplier, neutral", id::kMultiplier, power, true, false, {true, false}},
        {"None, offset set", id::kNone, offset, true, false, {true, false}},
        {"Offset, offset set", id::kOffset, offset, true, false, {true, true}},
        {"None, multiplier set", id::kNone, multiplier, true, false, {true, false}},
        {"Multiplier, multiplier set", id::kMultiplier, multiplier, true, false, {true, true}},
        {"None, disconnected", id::kNone, power, false, false, {false, kKept}},

        {"Watt in watts", id::kWatt, power, true, false, {true, true}},
        {"dBm in watts", id::kDbm, power, true, false, {true, false}},
        {"Watt in dBm", id::kWatt, power, true, true, {true, false}},
        {"dBm in dBm", id::kDbm, power, true, true, {true, true}},
        {"Watt in energy mode", id::kWatt, energy, true, false, {false, kKept}},
        {"dBm in energy mode", id::kDbm, energy, true, true, {false, kKept}},
        {"Watt disconnected", id::kWatt, power, false, false, {false, kKept}},

        {"Trig Level, energy, disconnected", id::kTrigLevel, energy, false, false, {true, kKept}},
        {"Trig Level, power", id::kTrigLevel, power, true, false, {false, kKept}},

        {"Energy Mode, energy", id::kEnergyMode, energy, true, false, {true, true}},
        {"Energy Mode, power", id::kEnergyMode, power, true, false, {true, false}},
        {"Energy Mode, photodiode", id::kEnergyMode, photodiode, true, false, {false, false}},
        {"Energy Mode, disconnected", id::kEnergyMode, energy, false, false, {false, false}},

        {"Anticipation, firmware 1.04", id::kAnticipation, power, true, false, {true, true}},
        {"Anticipation off, firmware 1.04", id::kAnticipation, noAnticipation, true, false, {true, false}},
        {"Anticipation, firmware 1.03", id::kAnticipation, oldFirmware, true, false, {false, false}},
        {"Anticipation, photodiode", id::kAnticipation, photodiode, true, false, {false, false}},
        {"Anticipation, disconnected", id::kAnticipation, power, false, false, {false, false}},

        {"Attenuator, head 3003 in mode 2", id::kAttenuator, attenuatorHead, true, false, {true, true}},
        {"Attenuator, head 3003 in mode 0", id::kAttenuator, attenuatorHeadInPower, true, false, {false, false}},
        {"Attenuator, head 3002 in mode 2", id::kAttenuator, otherPhotodiode, true, false, {false, false}},
        {"Attenuator, disconnected", id::kAttenuator, attenuatorHead, false, false, {false, false}},

        {"Zero Offset", id::kZeroOffsetToolBar, power, true, false, {true, false}},
        {"Zero Offset, disconnected", id::kZeroOffsetMenu, power, false, false, {false, false}},
        {"Analog Out Delay, disconnected", id::kAnalogOutDelay, energy, false, false, {false, false}},
        {"Statistics Stop, disconnected", id::kStopStatistics, power, false, false, {true, false}},
        {"Statistics Start, disconnected", id::kStartStatistics, power, false, false, {false, false}},
    };
    for (const RuleCase& c : cases) {
        EXPECT_EQ(RuleFor(c.commandId, c.state, c.connected, c.powerInDbm), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace corvane
