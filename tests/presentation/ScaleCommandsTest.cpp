/*
 * Tests the table that maps menu command ids to measurement scale indices and menu texts. Lookups
 * by id give a scale index, or an empty optional or null for ids outside the table. Each entry's
 * text is then parsed back and checked against the range and prefix of the scale it selects.
 */
#include "presentation/ScaleCommands.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "measure/ScaleTable.h"

namespace corvane {
namespace {

TEST(ScaleCommandsTest, CommandsSelectTheirScale) {
    struct Case {
        int commandId;
        // An empty optional means the id selects no scale; different ids, such as 32882 and 32900,
        // may select the same scale.
        std::optional<int> scaleIndex;
    };
    const Case cases[] = {
        {32880, -1},           {32907, 7},
        {32922, 13},           {32893, 16},
        {32882, 22},           {32900, 22},
        {32928, 25},           {32902, 30},
        {32905, 33},           {32892, 32},
        {0, std::nullopt},     {32906, std::nullopt},
        {32894, std::nullopt}, {32933, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleIndexForCommand(c.commandId), c.scaleIndex) << c.commandId;
    }
}

TEST(ScaleCommandsTest, MenuTextsAreKeptAsTheMenusShowThem) {
    const std::pair<int, std::string_view> cases[] = {
        {32880, "Auto"}, {32893, "100  \xB5J"}, {32928, "3J"}, {32921, "1 \xB5W"}, {32890, "1 KW"},
    };
    for (const auto& [commandId, text] : cases) {
        const ScaleCommand* command = FindScaleCommand(commandId);
        ASSERT_NE(command, nullptr) << commandId;
        EXPECT_EQ(command->menuText, text);
    }
    EXPECT_EQ(FindScaleCommand(1), nullptr);
}

// Each menu text names its scale: the number is the scale's range and the
// letters before the unit are its prefix ("K" standing for "k").
TEST(ScaleCommandsTest, EveryMenuTextNamesTheScaleItSelects) {
    // The table holds 45 commands; their ids must be unique, while their scale indices may repeat.
    EXPECT_EQ(ScaleCommands().size(), 45u);
    std::set<int> ids;
    for (const ScaleCommand& command : ScaleCommands()) {
        const std::string text(command.menuText);
        SCOPED_TRACE(text);
        EXPECT_TRUE(ids.insert(command.commandId).second) << "duplicate id " << command.commandId;
        // The auto command selects no entry of MeasurementScales, so only its index is checked.
        if (command.commandId == kAutoScaleCommandId) {
            EXPECT_EQ(command.scaleIndex, kAutoScaleIndex);
            continue;
        }
        const MeasurementScale* scale = MeasurementScales().At(command.scaleIndex);
        ASSERT_NE(scale, nullptr);

        char* rest = nullptr;
        // strtod reads the leading number and leaves rest just after it; for "3J" it gives 3 with
        // rest at "J".
        EXPECT_EQ(std::strtod(text.c_str(), &rest), scale->range);
        std::string prefix(rest);
        // The gap between number and prefix varies, none in "3J" and two spaces in other texts, so
        // leading spaces are stripped first.
        prefix.erase(0, prefix.find_first_not_of(' '));
        ASSERT_FALSE(prefix.empty());
        EXPECT_TRUE(prefix.back() == 'W' || prefix.back() == 'J');
        // Once the unit letter is dropped, what is left is the prefix, empty for "3J".
        prefix.pop_back();
        if (prefix == "K") {
            prefix = "k";
        }
        EXPECT_EQ(prefix, scale->prefix);
    }
}

}  // namespace
}  // namespace corvane
