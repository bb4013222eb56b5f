/*
 * Integer geometry for the main view: font cells as fixed fractions of the client area, centred
 * origins for measured texts, and the size and stretch that fit a font to a wanted cell. The
 * origin functions take extents that the caller has measured with fonts built from these sizes.
 */
#include "presentation/MainViewGeometry.h"

#include <algorithm>
#include <cstdint>

namespace corvane {

namespace {

// Multiplies before the truncating division, as the sizes are meant.
int Part(int length, int numerator, int denominator) {
    // Example: Part(450, 200, 300) is 90000 / 300 = 300, whereas dividing first would give 0; the
    // 64-bit product cannot overflow.
    return static_cast<int>(static_cast<std::int64_t>(length) * numerator / denominator);
}

int RoundedRatio(std::int64_t numerator, std::int64_t denominator) {
    // Rounds half up for positive operands: 7 / 2 gives (14 + 2) / 4 = 4.
    return static_cast<int>((2 * numerator + denominator) / (2 * denominator));
}

}  // namespace

MainViewFontSizes MainViewFontSizesFor(int clientWidth, int clientHeight) {
    // Example: an 800 x 600 client gives a number cell 400 high and 80 wide, and a unit cell 120
    // high and 32 wide.
    return {Part(clientHeight, 200, 300), Part(clientWidth, 50, 500), Part(clientHeight, 60, 300),
            Part(clientWidth, 20, 500)};
}

MainViewOrigins MainViewTextOrigins(int clientWidth, int clientHeight, int numberWidth, int numberHeight) {
    const ViewPoint number{clientWidth / 2 - numberWidth / 2, clientHeight / 2 - numberHeight / 2};
    return {number, {number.x + numberWidth, numberHeight}};
}

AbsenceWordsCell AbsenceWordsCellFor(int clientWidth, int clientHeight, int characters) {
    const MainViewFontSizes sizes = MainViewFontSizesFor(clientWidth, clientHeight);
    // With no characters the fit falls back to the number's width, so only that bound applies.
    const int fitting = characters > 0 ? Part(clientWidth, 9, 10) / characters : sizes.numberWidth;
    return {sizes.numberHeight / 2, std::min(sizes.numberWidth, fitting)};
}

MainViewAbsenceOrigins MainViewAbsenceTextOrigins(int clientWidth, int clientHeight, int wordsWidth, int wordsHeight,
                                                  int lastReadingWidth) {
    const ViewPoint words{clientWidth / 2 - wordsWidth / 2, clientHeight / 2 - wordsHeight / 2};
    return {words, {clientWidth / 2 - lastReadingWidth / 2, words.y + wordsHeight}};
}

int AlarmLineHeightFor(int clientHeight, int minimumHeight) { return std::max(clientHeight / 12, minimumHeight); }

ViewPoint AlarmLineOrigin(int clientWidth, int clientHeight, int lineWidth, int lineHeight) {
    constexpr int kMargin = 4;
    return {clientWidth / 2 - lineWidth / 2, clientHeight - kMargin - lineHeight};
}

int PixelSizeForCellHeight(int wantedHeight, int triedPixelSize, int measuredHeight) {
    if (wantedHeight <= 0 || triedPixelSize <= 0) return 1;
    if (measuredHeight <= 0) return std::max(triedPixelSize, 1);
    // Scales the tried size by the wanted over the measured height: wanting 40 where size 30
    // measured 36 gives round(1200 / 36) = 33. A font that measured nothing keeps the tried size.
    return std::max(RoundedRatio(std::int64_t{wantedHeight} * triedPixelSize, measuredHeight), 1);
}

int StretchForAverageWidth(int wantedWidth, int naturalWidth) {
    if (wantedWidth <= 0 || naturalWidth <= 0) return 100;
    // Example: wanting 80 from a natural 32 gives (16000 + 32) / 64 = 250 %.
    return std::clamp(RoundedRatio(std::int64_t{wantedWidth} * 100, naturalWidth), 1, 4000);
}

}  // namespace corvane
