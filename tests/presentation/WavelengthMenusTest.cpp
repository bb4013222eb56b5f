/*
 * Tests the wavelength menus. WavelengthMenuPosition maps a head version to one of three popups,
 * and WavelengthPresets and FindWavelengthItem give each popup's preset items. WavelengthItemRule
 * turns DeviceState into each item's enable and check state. The custom-entry functions either
 * build a "*PWC" command or refuse the value. Each preset has a mask bit in menu order and sends
 * the whole-number part of its label.
 */
#include "presentation/WavelengthMenus.h"

#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "UiTestPrinters.h"

namespace corvane {
namespace {

TEST(WavelengthMenusTest, HeadVersionChoosesThePopup) {
    const struct {
        int headVersion;
        int position;
        std::size_t presets;
        std::optional<int> customId;
    } cases[] = {
        {0, 0, 20, 32826}, {3001, 0, 20, 32826}, {3002, 1, 20, std::nullopt}, {3003, 2, 0, 32950}, {3004, 0, 20, 32826},
    };
    // Versions 0, 3001 and 3004 all fall to position 0, which has twenty presets and custom id
    // 32826. 3002 picks position 1, which has no custom item. 3003 picks position 2, which has no
    // presets and custom id 32950.
    for (const auto& c : cases) {
        const int position = WavelengthMenuPosition(c.headVersion);
        EXPECT_EQ(position, c.position) << c.headVersion;
        EXPECT_EQ(WavelengthPresets(position).size(), c.presets) << c.headVersion;
        EXPECT_EQ(CustomWavelengthCommandId(position), c.customId) << c.headVersion;
    }
}

// Every preset sends the whole number of its label, and the mask bits count
// the items in menu order.
TEST(WavelengthMenusTest, PresetsSendTheirLabelsWavelength) {
    // The id set spans both popups, so an id that appears in both of them fails the uniqueness
    // check.
    std::set<int> ids;
    for (int position : {0, 1}) {
        // The bit count restarts at zero for each popup, so a mask bit is a position within one
        // popup.
        int bit = 0;
        for (const WavelengthItem& item : WavelengthPresets(position)) {
            const std::string label(item.label);
            SCOPED_TRACE(label);
            EXPECT_TRUE(ids.insert(item.commandId).second) << "duplicate id " << item.commandId;
            EXPECT_EQ(item.maskBit, bit++);
            // atoi stops at the decimal point, so the label "514.5" expects 514 and "632.8"
            // expects 632.
            EXPECT_EQ(item.wavelengthNm, std::atoi(label.c_str()));
            // Comparing addresses checks that the lookup returns the table's own item, not a copy.
            EXPECT_EQ(FindWavelengthItem(item.commandId), &item);
        }
    }
    const struct {
        int commandId;
        const char* label;
        const char* sent;
    } cases[] = {
        {32806, "193", "*PWC00193"},   {32825, "10600", "*PWC10600"}, {32822, "1064", "*PWC01064"},
        {32857, "514.5", "*PWC00514"}, {32859, "632.8", "*PWC00632"}, {32853, "325", "*PWC00325"},
        {32869, "1620", "*PWC01620"},  {32876, "1064", "*PWC01064"},
    };
    for (const auto& c : cases) {
        const WavelengthItem* item = FindWavelengthItem(c.commandId);
        ASSERT_NE(item, nullptr) << c.commandId;
        EXPECT_EQ(item->label, c.label);
        // The wavelength is zero-padded to five digits after "*PWC", so 193 becomes "*PWC00193"
        // and 10600 fills all five. The 6000 is the same for every wavelength.
        EXPECT_EQ(WavelengthCommand(item->wavelengthNm), (MeterCommand{c.sent, 6000}));
    }
    // The two custom-entry ids are not presets, so the lookup finds neither of them.
    EXPECT_EQ(FindWavelengthItem(32826), nullptr);
    EXPECT_EQ(FindWavelengthItem(32950), nullptr);
}

bool EnabledById(int commandId, const DeviceState& state) {
    // The lookup result is dereferenced without a check, so callers pass only ids that are known
    // presets.
    return WavelengthItemRule(*FindWavelengthItem(commandId), state, true).enabled;
}

TEST(WavelengthMenusTest, MaskEnablesPresets) {
    DeviceState state;
    state.wavelengthMask = 0;
    for (int position : {0, 1}) {
        for (const WavelengthItem& item : WavelengthPresets(position)) {
            // With a zero mask, no preset in either popup is enabled, whatever its wavelength.
            EXPECT_FALSE(WavelengthItemRule(item, state, true).enabled) << item.commandId;
        }
    }
    // The single bit 12 enables "780" in the second popup and "694" in the first. This shows that
    // a bit selects a position within a popup, not a wavelength.
    state.wavelengthMask = 1 << 12;
    EXPECT_TRUE(EnabledById(32862, state));   // second popup "780"
    EXPECT_FALSE(EnabledById(32874, state));  // second popup "694"
    EXPECT_TRUE(EnabledById(32818, state));   // first popup "694"
    EXPECT_FALSE(EnabledById(32817, state));  // first popup "632"

    state.wavelengthMask = 1 << 19;  // the mask keeps the last meter's value
    // The third argument is false here, yet the item's mask bit alone still enables it.
    EXPECT_TRUE(WavelengthItemRule(*FindWavelengthItem(32825), state, false).enabled);
}

TEST(WavelengthMenusTest, MetersWavelengthChecksItsPresetsWhileConnected) {
    DeviceState state;
    // A mask of -1 sets every bit, so only the check state varies in this test.
    state.wavelengthMask = -1;
    state.wavelength = 514;
    const WavelengthItem& second514 = *FindWavelengthItem(32857);
    const WavelengthItem& first514 = *FindWavelengthItem(32814);
    const WavelengthItem& first532 = *FindWavelengthItem(32815);

    // Both popups' 514 items are checked, because the second popup's "514.5" also sends 514.
    EXPECT_EQ(WavelengthItemRule(second514, state, true), (CommandUiState{true, true}));
    EXPECT_EQ(WavelengthItemRule(first514, state, true), (CommandUiState{true, true}));
    EXPECT_EQ(WavelengthItemRule(first532, state, true), (CommandUiState{true, false}));
    // With false, the check comes back as nullopt, which PrintTo shows as "check kept".
    EXPECT_EQ(WavelengthItemRule(second514, state, false), (CommandUiState{true, std::nullopt}));

    // Only CustomWavelengthRule's argument decides whether the custom entry is enabled.
    EXPECT_TRUE(CustomWavelengthRule(true).enabled);
    EXPECT_FALSE(CustomWavelengthRule(false).enabled);
}

TEST(WavelengthMenusTest, CustomEntryOfTheFirstPopupChecksTheRange) {
    const struct {
        float typed;
        const char* sent;  // nullptr: refused
    } cases[] = {
        {1064.9f, "*PWC01064"}, {193.0f, "*PWC00193"}, {10600.0f, "*PWC10600"}, {10600.5f, "*PWC10600"},
        {192.5f, nullptr},      {10601.0f, nullptr},   {-1064.0f, nullptr},     {0.0f, nullptr},
    };
    // 1064.9 truncates to 1064, and 10600.5 passes and is sent as 10600. 192.5, 10601, zero and
    // negative values are all refused.
    for (const auto& c : cases) {
        const CustomWavelengthOutcome outcome = CustomWavelengthWithRangeCheck(c.typed);
        if (c.sent == nullptr) {
            EXPECT_FALSE(outcome.command.has_value()) << c.typed;
            // A refusal carries this message and no command, while an accepted value carries an
            // empty message.
            EXPECT_EQ(outcome.message, "This wavelength is not available!");
        } else {
            EXPECT_EQ(outcome.command, (MeterCommand{c.sent, 6000})) << c.typed;
            EXPECT_EQ(outcome.message, "");
        }
    }
}

TEST(WavelengthMenusTest, CustomEntryOfTheThirdPopupSendsAnyNumber) {
    // There is no range check and no width limit: 123456 takes six digits, while 12.7 still
    // truncates and pads to five.
    EXPECT_EQ(CustomWavelengthWithoutRangeCheck(50000.0f), (MeterCommand{"*PWC50000", 6000}));
    EXPECT_EQ(CustomWavelengthWithoutRangeCheck(123456.0f), (MeterCommand{"*PWC123456", 6000}));
    EXPECT_EQ(CustomWavelengthWithoutRangeCheck(12.7f), (MeterCommand{"*PWC00012", 6000}));

    DeviceState state;
    state.wavelength = 980;
    // Only the third popup's custom id starts from the meter's wavelength; the first popup's
    // starts from zero.
    EXPECT_EQ(CustomWavelengthStartValue(32950, state), 980.0f);
    EXPECT_EQ(CustomWavelengthStartValue(32826, state), 0.0f);
}

}  // namespace
}  // namespace corvane
