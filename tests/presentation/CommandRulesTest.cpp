/*
 * Checks the settings-command table and the helpers built on it. It covers menu captions, the
 * meter commands built from typed numbers, the number dialogs and their start values, the toggle
 * commands, zero offset plans and recording flags. It also checks each command's UI rule against
 * the meter state, the connection and the dBm display setting. Every command is compared as a
 * `MeterCommand` of text plus a second number, which is usually 3000.
 */
#include "presentation/CommandRules.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UiTestPrinters.h"

namespace corvane {
namespace {

using enum SettingsCommand;

// Stands for an empty second field in an expected `CommandUiState`: the rule returns no value for
// it.
constexpr std::optional<bool> kKept = std::nullopt;

// `ZeroOffsetMenu` and `ZeroOffsetToolBar` share one caption.
TEST(SettingsCommandsTest, MenuTextsAreTheMenusOwn) {
    const struct {
        SettingsCommand command;
        const char* text;
    } cases[] = {
        {None, "None"},
        {Offset, "Offset"},
        {Multiplier, "Multiplier"},
        {Watt, "Watt"},
        {Dbm, "dBm"},
        {EnergyMode, "Energy Mode"},
        {TrigLevel, "Trig Level..."},
        {Anticipation, "Anticipation"},
        {Attenuator, "Attenuator"},
        {MaxAnalogOut, "Max Analog Out Range..."},
        {AnalogOutDelay, "Analog Out Delay..."},
        {ZeroOffsetMenu, "Zero Offset"},
        {ZeroOffsetToolBar, "Zero Offset"},
        {AboutDevice, "About Device..."},
        {StartSavingRaw, "Start Saving Raw Data"},
        {StartSavingStat, "Start Saving Stat"},
        {StartSavingBoth, "Start Saving Both"},
        {StopSaving, "Stop Saving"},
        {StartStatistics, "Start"},
        {StopStatistics, "Stop"},
        {SendSerialCommand, "Send Serial Command..."},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(c.command).caption, c.text);
    // A command added to the table without a row here fails this size check.
    EXPECT_EQ(SettingsCommandTable().size(), std::size(cases));
}

// Each argument is exactly eight characters after the four-character prefix. The offset is sent
// negated: 0.5 becomes "-00000.5" and -2 becomes "00000002". Large and tiny values switch to
// exponent form, so 1064 becomes "001.06e3" and 0.00001 becomes "00001e-5".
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
    // Choosing None sends two commands, which set the offset to 0 and the multiplier to 1.
    EXPECT_EQ(NoneCommands(), (std::vector<MeterCommand>{{"*OFF00000000", 3000}, {"*MUL00000001", 3000}}));
}

// Each dialog starts from the matching field of `DeviceState`, except Analog Out Delay, which
// always starts at 0 and shows no wait cursor. Sending 2 from the Offset dialog produces
// "*OFF-0000002", the same negation seen above.
TEST(SettingsCommandsTest, NumberDialogsOpenWithTheMetersValue) {
    DeviceState state;
    state.userOffset = 0.25f;
    state.userMultiplier = 3.0f;
    state.triggerLevel = 0.1f;
    state.maxAnalogOutput = 2.0475f;
    const struct {
        SettingsCommand command;
        const char* caption;
        float start;
        bool waitCursor;
        const char* sentFor2;
    } cases[] = {
        {Offset, "User Offset", 0.25f, true, "*OFF-0000002"},
        {Multiplier, "User Multiplier", 3.0f, true, "*MUL00000002"},
        {TrigLevel, "Trig Level", 0.1f, true, "*TLC00000002"},
        {MaxAnalogOut, "2.0475V for a measurement of ...", 2.0475f, true, "*AOB00000002"},
        {AnalogOutDelay, "Analout Out Delay...", 0.0f, false, "*AOD00000002"},
    };
    for (const auto& c : cases) {
        const std::optional<NumberPrompt>& prompt = Describe(c.command).numberPrompt;
        ASSERT_TRUE(prompt.has_value()) << c.caption;
        EXPECT_EQ(prompt->caption, c.caption);
        EXPECT_EQ(prompt->StartValue(state), c.start) << c.caption;
        EXPECT_EQ(prompt->showsWaitCursor, c.waitCursor) << c.caption;
        EXPECT_EQ(prompt->command(2.0f), (MeterCommand{c.sentFor2, 3000}));
    }
    // Commands without a number dialog have an empty `numberPrompt`.
    EXPECT_FALSE(Describe(None).numberPrompt.has_value());
    EXPECT_FALSE(Describe(ZeroOffsetMenu).numberPrompt.has_value());
}

// Each toggle sends the opposite of the state's current flag. Both attenuator commands are
// followed by "*PWC" with the wavelength padded to five digits (1064 gives "01064") and a second
// field of 6000 instead of 3000.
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

// The plan depends on the mode. In energy mode it only sets the first flag and sends nothing. In
// mode 0 it sends "*SOU" with 3000. In mode 2 it sends the same text with 22000.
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

// Raw saving sets only the first flag. Stat and Both also set the third. `StopSaving` starts
// nothing.
TEST(SettingsCommandsTest, RecordingCommandsSetTheirFlags) {
    EXPECT_EQ(Describe(StartSavingRaw).recordingStart, (RecordingStart{true, false, false}));
    EXPECT_EQ(Describe(StartSavingStat).recordingStart, (RecordingStart{false, true, true}));
    EXPECT_EQ(Describe(StartSavingBoth).recordingStart, (RecordingStart{true, true, true}));
    EXPECT_FALSE(Describe(StopSaving).recordingStart.has_value());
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

// One row of the rule table. `name` is streamed on failure to identify the row.
struct RuleCase {
    const char* name;
    SettingsCommand command;
    DeviceState state;
    bool connected;
    bool powerInDbm;
    CommandUiState expected;
};

// Returns the power meter with one change applied, so each state below names only what differs.
template <typename Change>
DeviceState With(Change change) {
    DeviceState s = PowerMeter();
    change(s);
    return s;
}

// The rows pin down several rules. None is checked only at offset 0 and multiplier 1. The Watt/dBm
// check follows `powerInDbm`, and both are disabled in energy mode. Anticipation needs firmware
// 1.04; 1.03 disables it. The attenuator is enabled only for head 3003 in mode 2. Trig Level and
// Stop Statistics stay enabled while disconnected.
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
        {"None, neutral", None, power, true, false, {true, true}},
        {"Offset, neutral", Offset, power, true, false, {true, false}},
        {"Multiplier, neutral", Multiplier, power, true, false, {true, false}},
        {"None, offset set", None, offset, true, false, {true, false}},
        {"Offset, offset set", Offset, offset, true, false, {true, true}},
        {"None, multiplier set", None, multiplier, true, false, {true, false}},
        {"Multiplier, multiplier set", Multiplier, multiplier, true, false, {true, true}},
        {"None, disconnected", None, power, false, false, {false, kKept}},

        {"Watt in watts", Watt, power, true, false, {true, true}},
        {"dBm in watts", Dbm, power, true, false, {true, false}},
        {"Watt in dBm", Watt, power, true, true, {true, false}},
        {"dBm in dBm", Dbm, power, true, true, {true, true}},
        {"Watt in energy mode", Watt, energy, true, false, {false, kKept}},
        {"dBm in energy mode", Dbm, energy, true, true, {false, kKept}},
        {"Watt disconnected", Watt, power, false, false, {false, kKept}},

        {"Trig Level, energy, disconnected", TrigLevel, energy, false, false, {true, kKept}},
        {"Trig Level, power", TrigLevel, power, true, false, {false, kKept}},

        {"Energy Mode, energy", EnergyMode, energy, true, false, {true, true}},
        {"Energy Mode, power", EnergyMode, power, true, false, {true, false}},
        {"Energy Mode, photodiode", EnergyMode, photodiode, true, false, {false, false}},
        {"Energy Mode, disconnected", EnergyMode, energy, false, false, {false, false}},

        {"Anticipation, firmware 1.04", Anticipation, power, true, false, {true, true}},
        {"Anticipation off, firmware 1.04", Anticipation, noAnticipation, true, false, {true, false}},
        {"Anticipation, firmware 1.03", Anticipation, oldFirmware, true, false, {false, false}},
        {"Anticipation, photodiode", Anticipation, photodiode, true, false, {false, false}},
        {"Anticipation, disconnected", Anticipation, power, false, false, {false, false}},

        {"Attenuator, head 3003 in mode 2", Attenuator, attenuatorHead, true, false, {true, true}},
        {"Attenuator, head 3003 in mode 0", Attenuator, attenuatorHeadInPower, true, false, {false, false}},
        {"Attenuator, head 3002 in mode 2", Attenuator, otherPhotodiode, true, false, {false, false}},
        {"Attenuator, disconnected", Attenuator, attenuatorHead, false, false, {false, false}},

        {"Zero Offset", ZeroOffsetToolBar, power, true, false, {true, false}},
        {"Zero Offset, disconnected", ZeroOffsetMenu, power, false, false, {false, false}},
        {"Analog Out Delay, disconnected", AnalogOutDelay, energy, false, false, {false, false}},
        {"Statistics Stop, disconnected", StopStatistics, power, false, false, {true, false}},
        {"Statistics Start, disconnected", StartStatistics, power, false, false, {false, false}},
    };
    for (const RuleCase& c : cases) {
        // The rule takes the state, the connected flag and the dBm flag, and returns both fields
        // that are compared.
        EXPECT_EQ(Describe(c.command).rule(c.state, c.connected, c.powerInDbm), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace corvane
