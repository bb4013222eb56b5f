#include "presentation/MainViewGeometry.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(MainViewGeometry, FontSizesMultiplyBeforeTheyDivide) {
    EXPECT_EQ(MainViewFontSizesFor(300, 300), (MainViewFontSizes{200, 30, 60, 12}));
    EXPECT_EQ(MainViewFontSizesFor(499, 299), (MainViewFontSizes{199, 49, 59, 19}));
    EXPECT_EQ(MainViewFontSizesFor(9, 1), (MainViewFontSizes{0, 0, 0, 0}));
}

TEST(MainViewGeometry, NumberIsCentredAndTheUnitHangsAtTheNumbersHeight) {
    EXPECT_EQ(MainViewTextOrigins(400, 300, 130, 80), (MainViewOrigins{{135, 110}, {265, 80}}));
    // Each half is truncated on its own: 401 / 2 - 131 / 2 = 200 - 65.
    EXPECT_EQ(MainViewTextOrigins(401, 301, 131, 81), (MainViewOrigins{{135, 110}, {266, 81}}));
    // A number wider than the window starts left of it.
    EXPECT_EQ(MainViewTextOrigins(100, 60, 180, 40).number, (ViewPoint{-40, 10}));
}

TEST(MainViewGeometry, AbsenceWordsFitTheWidthAndTheLastReadingHangsBelowThem) {
    // 400 x 300: the number's cell is 200 high, 40 wide. "No meter" (8
    // characters) may be 360 / 8 = 45 wide a character, so the number's 40
    // holds; "Reconnecting..." (15) only 360 / 15 = 24. Both are 200 / 2 high.
    EXPECT_EQ(AbsenceWordsCellFor(400, 300, 8), (AbsenceWordsCell{100, 40}));
    EXPECT_EQ(AbsenceWordsCellFor(400, 300, 15), (AbsenceWordsCell{100, 24}));
    EXPECT_EQ(AbsenceWordsCellFor(400, 300, 0), (AbsenceWordsCell{100, 40}));
    // Words 300 x 90 centred: (200 - 150, 150 - 45); the last reading, 120
    // wide, centred below them: (200 - 60, 105 + 90).
    EXPECT_EQ(MainViewAbsenceTextOrigins(400, 300, 300, 90, 120), (MainViewAbsenceOrigins{{50, 105}, {140, 195}}));
}

TEST(MainViewGeometry, TheAlarmLineSitsCentredAtTheFoot) {
    // 600 / 12 = 50; a view 120 high keeps the font's 14.
    EXPECT_EQ(AlarmLineHeightFor(600, 14), 50);
    EXPECT_EQ(AlarmLineHeightFor(120, 14), 14);
    // x = 800 / 2 - 300 / 2 = 250; y = 600 - 4 - 50 = 546.
    EXPECT_EQ(AlarmLineOrigin(800, 600, 300, 50), (ViewPoint{250, 546}));
}

TEST(MainViewGeometry, FontFitting) {
    EXPECT_EQ(PixelSizeForCellHeight(200, 200, 233), 172);
    EXPECT_EQ(PixelSizeForCellHeight(0, 1, 2), 1);
    EXPECT_EQ(StretchForAverageWidth(30, 83), 36);
    EXPECT_EQ(StretchForAverageWidth(0, 57), 100);  // no width asked: the font's own
    EXPECT_EQ(StretchForAverageWidth(100000, 1), 4000);
    EXPECT_EQ(StretchForAverageWidth(1, 1000), 1);
}

}  // namespace
}  // namespace corvane
