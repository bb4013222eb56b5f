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
