/*
 * Checks the command list ReloadCommands builds from a record to set a meter up again. It covers
 * the fixed order, the commands that depend on the mode, and dropping the wavelength command when
 * the wavelength is not known. Each MeterCommand pairs a text with a number, and whole commands
 * are compared.
 */
#include "files/LayoutRecord.h"

#include <vector>

#include <gtest/gtest.h>

#include "protocol/MeterCommand.h"

namespace corvane {
namespace {

TEST(LayoutRecordTest, ReloadSendsTheSettingsInOrder) {
    LayoutRecord energy;
    energy.maxAnalogOutput = 2.0f;
    energy.userOffset = 0.5f;
    energy.userMultiplier = 1.0f;
    energy.anticipation = 0;
    energy.attenuator = 1;
    energy.wavelength = 1064;
    energy.mode = 1;
    // Each value follows a four-character code, padded to eight characters, e.g. multiplier 1.0 as
    // 00000001; only the wavelength command carries 6000. Mode 1 sends no attenuator command and
    // ends with *CMW.
    EXPECT_EQ(ReloadCommands(energy), (std::vector<MeterCommand>{{"*AOB00000002", 3000},
                                                                 {"*OFF-00000.5", 3000},
                                                                 {"*MUL00000001", 3000},
                                                                 {"*ANF", 3000},
                                                                 {"*PWC01064", 6000},
                                                                 {"*CMW", 3000}}));

    LayoutRecord photodiode = energy;
    photodiode.mode = 2;
    photodiode.anticipation = 1;
    photodiode.userOffset = 0.0f;
    // In mode 2, anticipation 1 gives *ANT, and an attenuator command follows at index 4: *ATT for
    // 1, *ATF for 0.
    EXPECT_EQ(ReloadCommands(photodiode), (std::vector<MeterCommand>{{"*AOB00000002", 3000},
                                                                     {"*OFF00000000", 3000},
                                                                     {"*MUL00000001", 3000},
                                                                     {"*ANT", 3000},
                                                                     {"*ATT", 3000},
                                                                     {"*PWC01064", 6000},
                                                                     {"*CAU", 3000}}));
    photodiode.attenuator = 0;
    EXPECT_EQ(ReloadCommands(photodiode)[4].text, "*ATF");

    LayoutRecord power = energy;
    power.mode = 0;
    const std::vector<MeterCommand> powerCommands = ReloadCommands(power);
    // Mode 0 sends seven commands: no attenuator command, then *CMX and *CAU after the wavelength.
    ASSERT_EQ(powerCommands.size(), 7u);
    EXPECT_EQ(powerCommands[5].text, "*CMX");
    EXPECT_EQ(powerCommands[6].text, "*CAU");

    LayoutRecord unknownMode = energy;
    unknownMode.mode = 7;
    // For mode 7 the list ends with the wavelength command.
    EXPECT_EQ(ReloadCommands(unknownMode).back(), (MeterCommand{"*PWC01064", 6000}));

    // A wavelength not known is not sent: "*PWC-0001" is no wavelength.
    for (const int unknown : {0, -1}) {
        LayoutRecord noWavelength = energy;
        noWavelength.wavelength = unknown;
        // Both 0 and -1 drop exactly the one wavelength command and nothing else.
        for (const MeterCommand& command : ReloadCommands(noWavelength)) EXPECT_NE(command.text.substr(0, 4), "*PWC");
        EXPECT_EQ(ReloadCommands(noWavelength).size(), ReloadCommands(energy).size() - 1);
    }
}

}  // namespace
}  // namespace corvane
