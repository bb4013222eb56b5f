/*
 * Checks the needle view's scale choices. NeedleScalePopupFor picks a popup from the mode and a
 * shifted head. WithNeedleScaleCommand maps a command id to a scale index while keeping the
 * display flag. NeedleScaleItemChecked decides which popup item is checked for an index, and
 * NeedleScaleIndexOf clamps a stored index.
 */
#include "presentation/NeedleChoices.h"

#include <optional>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Unlike the main view's, the needle's popup is the low-power one for any
// shifted head, in energy mode too.
TEST(NeedleChoicesTest, PopupFollowsTheHead) {
    struct Case {
        int mode;
        int scaleShifted;
        std::optional<ScalePopup> popup;
    };
    // An unshifted head with a mode outside 0 to 2 gets no popup, but a shifted head gets the
    // low-power popup whatever the mode, even -1.
    const Case cases[] = {
        {0, 0, ScalePopup::Power},    {1, 0, ScalePopup::Energy},   {2, 0, ScalePopup::LowPower},
        {0, 1, ScalePopup::LowPower}, {1, 1, ScalePopup::LowPower}, {-1, 1, ScalePopup::LowPower},
        {-1, 0, std::nullopt},        {3, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NeedleScalePopupFor(c.mode, c.scaleShifted), c.popup) << c.mode << " " << c.scaleShifted;
    }
}

TEST(NeedleChoicesTest, ScaleCommandsChooseTheScaleAndKeepTheDisplay) {
    const NeedleChoices symmetrical{-1, true};
    EXPECT_EQ(WithNeedleScaleCommand(symmetrical, 32899), (NeedleChoices{21, true}));   // "30 mJ"
    EXPECT_EQ(WithNeedleScaleCommand({24, false}, 32880), (NeedleChoices{-1, false}));  // "Auto"
    EXPECT_EQ(WithNeedleScaleCommand({-1, false}, 32900), (NeedleChoices{22, false}));  // "100 mJ"
    // An id outside the scale commands returns the choices unchanged, scale and display flag
    // alike.
    EXPECT_EQ(WithNeedleScaleCommand({24, true}, 32961), (NeedleChoices{24, true}));    // not a scale command
}

TEST(NeedleChoicesTest, CheckMarks) {
    struct Case {
        int commandId;
        int scaleIndex;
        bool checked;
    };
    // Both 32884 and 32927 are checked for index 24, so two items can share one scale; id 1 is
    // never checked.
    const Case cases[] = {
        {32880, -1, true}, {32880, 21, false}, {32881, -1, false}, {32884, 24, true},
        {32927, 24, true}, {32900, 22, true},  {32885, 24, false}, {1, -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NeedleScaleItemChecked(c.commandId, c.scaleIndex), c.checked) << c.commandId << " " << c.scaleIndex;
    }
}

TEST(NeedleChoicesTest, AnIndexThatNamesNoScaleIsAutomatic) {
    // Indices 0 through 41 pass through unchanged; anything below or above collapses to -1, the
    // automatic choice.
    EXPECT_EQ(NeedleScaleIndexOf(0), 0);
    EXPECT_EQ(NeedleScaleIndexOf(41), 41);
    EXPECT_EQ(NeedleScaleIndexOf(-1), -1);
    EXPECT_EQ(NeedleScaleIndexOf(42), -1);
    EXPECT_EQ(NeedleScaleIndexOf(-7), -1);
}

}  // namespace
}  // namespace corvane
