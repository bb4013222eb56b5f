#pragma once

namespace corvane {

// A point in the main view's client area, in pixels from its top-left corner.
struct ViewPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ViewPoint&) const = default;
};

// Where the two identification lines start, in the view's default font.
inline constexpr ViewPoint kDetectorNameOrigin{5, 5};
inline constexpr ViewPoint kSerialNumberOrigin{5, 20};

// The cell heights and average character widths of the number's and the
// unit's fonts for a client area: the number takes two thirds of the height,
// the unit one fifth, and both widen with the window.
struct MainViewFontSizes {
    int numberHeight = 0;
    int numberWidth = 0;
    int unitHeight = 0;
    int unitWidth = 0;
    bool operator==(const MainViewFontSizes&) const = default;
};

MainViewFontSizes MainViewFontSizesFor(int clientWidth, int clientHeight);

// Top-left corners of the number and of the unit. The number (measured as
// numberWidth x numberHeight) is centred; the unit starts where the number
// ends, at the height of the number's measured extent (not below the
// number's top), so it hangs near the number's lower part.
struct MainViewOrigins {
    ViewPoint number;
    ViewPoint unit;
    bool operator==(const MainViewOrigins&) const = default;
};

MainViewOrigins MainViewTextOrigins(int clientWidth, int clientHeight, int numberWidth, int numberHeight);

// While no reading is live (presentation/ReadingPresence): the words, such
// as "No meter", in large type where the number is, and the last reading
// (number and unit in the unit's font, dimmed) centred below them. The
// words' cell is a third of the view's height high, and its average
// character no wider than the number's nor than leaves the words nine
// tenths of the width.
struct AbsenceWordsCell {
    int height = 0;
    int averageWidth = 0;
    bool operator==(const AbsenceWordsCell&) const = default;
};
AbsenceWordsCell AbsenceWordsCellFor(int clientWidth, int clientHeight, int characters);

struct MainViewAbsenceOrigins {
    ViewPoint words;
    ViewPoint lastReading;
    bool operator==(const MainViewAbsenceOrigins&) const = default;
};
MainViewAbsenceOrigins MainViewAbsenceTextOrigins(int clientWidth, int clientHeight, int wordsWidth, int wordsHeight,
                                                  int lastReadingWidth);

// While an alarm lasts, its line ("above 12.90 mW since 10:31:02") under the
// number, in the lowest sixth of the view that the number leaves: its cell a
// twelfth of the view's height high but never below minimumHeight (the
// view's own font, so that a small view stays legible), centred, its bottom
// a margin of 4 pixels above the view's.
int AlarmLineHeightFor(int clientHeight, int minimumHeight);
ViewPoint AlarmLineOrigin(int clientWidth, int clientHeight, int lineWidth, int lineHeight);

// Font fitting. A font asked for at triedPixelSize measured measuredHeight
// (ascent + descent); the pixel size that gives wantedHeight, at least 1.
int PixelSizeForCellHeight(int wantedHeight, int triedPixelSize, int measuredHeight);
// The horizontal stretch in percent (1 to 4000) that turns a font whose
// average character is naturalWidth wide into one whose average is
// wantedWidth; 100 when either width is not positive.
int StretchForAverageWidth(int wantedWidth, int naturalWidth);

}  // namespace corvane
