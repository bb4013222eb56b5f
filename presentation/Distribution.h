#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/PlotRect.h"

namespace corvane {

// ---- which readings -----------------------------------------------------------

// The readings a distribution is drawn from, as its window's menu offers
// them. The numbers are fixed: a layout record may store them.
enum class DistributionSpan : int {
    Last100 = 0,
    Last1000 = 1,
    Last10000 = 2,
    StatisticsRun = 3,
};

// A span as a layout record stores it; any other number gives Last1000.
DistributionSpan DistributionSpanFromInt(int value);

// Which readings of the reading history to take: those numbered since and
// later, at most maxCount of the newest.
struct ReadingSelection {
    std::uint64_t since = 0;
    std::size_t maxCount = 0;
    bool operator==(const ReadingSelection&) const = default;
};

// The last N readings, or those of the statistics run that began at
// runStart; never any numbered before clearedAt (the user's "Clear").
// capacity bounds a run's readings to what the history can hold.
ReadingSelection SelectReadings(DistributionSpan span, std::uint64_t runStart, std::uint64_t clearedAt,
                                std::size_t capacity);

// ---- the tally ----------------------------------------------------------------

// The readings counted into bins of equal width: bin i covers
// [low + i * binWidth, low + (i + 1) * binWidth), the last one also its
// right edge. Readings that are not finite numbers are left out of
// everything.
struct Distribution {
    std::vector<int> counts;  // empty when no reading was counted
    double low = 0.0;
    double binWidth = 0.0;
    int count = 0;       // readings counted
    double mean = 0.0;   // of the counted readings
    double sigma = 0.0;  // their population standard deviation, as the statistics give it

    double High() const { return low + binWidth * static_cast<double>(counts.size()); }
    // The first of the fullest bins; -1 when there is none.
    int TallestBin() const;
};

inline constexpr int kMinimumBins = 10;
inline constexpr int kMaximumBins = 100;

// The Freedman-Diaconis width (twice the interquartile range over the cube
// root of the count), or the square root of the count in bins when the
// quartiles coincide, held to 10 to 100 bins over the readings' range.
// Readings that come in steps (a meter's last digit) get bins a whole number
// of steps wide, centred on the steps, so that no bin catches one step more
// than its neighbour by where its edges fall; they may then be fewer than
// 10. Readings that are all equal give one bin centred on them, 1 % of their
// size wide (1 p when they are 0).
Distribution TallyReadings(std::span<const float> readings);

// ---- the picture --------------------------------------------------------------

// How a text sits on its anchor point.
enum class DistributionTextAnchor {
    TopLeft,      // the summary above the plot
    TopCentre,    // the value labels under the plot
    RightMiddle,  // the count labels left of the plot
};

// One text of the picture (8-bit; the micro prefix is the byte 0xB5).
struct DistributionText {
    std::string text;
    int x = 0;
    int y = 0;
    DistributionTextAnchor anchor = DistributionTextAnchor::TopLeft;
    bool operator==(const DistributionText&) const = default;
};

// Everything a painter draws. The plot is framed; each bin with readings
// is a bar standing on the plot's bottom edge, at least a pixel high and,
// from four pixels wide, a pixel narrower than its bin to set it off; the
// mean and the mean +- one sigma are vertical lines, absent when they fall
// outside the plot. The bin axis runs across the bins, and three bins'
// widths around a single bin.
struct DistributionPicture {
    PlotRect plot;
    std::vector<PlotRect> bars;
    std::optional<int> meanX;
    std::optional<int> lowSigmaX;
    std::optional<int> highSigmaX;
    std::vector<DistributionText> valueLabels;  // under the plot, left to right
    std::vector<DistributionText> countLabels;  // left of the plot, bottom to top
    DistributionText summary;
    bool operator==(const DistributionPicture&) const = default;
};

// The plot's margins in the client area: room for the count labels on the
// left, the summary on top and the value labels underneath.
inline constexpr int kDistributionLeftMargin = 60;
inline constexpr int kDistributionTopMargin = 28;
inline constexpr int kDistributionRightMargin = 40;
inline constexpr int kDistributionBottomMargin = 24;

// The picture of a distribution in a client area; unit is "W" or "J".
DistributionPicture DrawDistribution(const Distribution& distribution, const PlotRect& client, std::string_view unit);

// What differs between the picture on screen and the next one: everything
// (the plot moved), or the areas of the bars and lines that changed, as
// they were and as they will be, and which texts changed.
struct DistributionChange {
    bool whole = false;
    std::vector<PlotRect> areas;
    bool valueLabels = false;
    bool countLabels = false;
    bool summary = false;
    bool None() const { return !whole && areas.empty() && !valueLabels && !countLabels && !summary; }
};
// More than kMostDistributionAreas areas make one area around them all.
inline constexpr std::size_t kMostDistributionAreas = 8;
DistributionChange CompareDistributionPictures(const DistributionPicture& shown, const DistributionPicture& next);

// "1000 readings   mean 1.2345 W   sigma 1.234 mW (0.1000 %)", mean and
// sigma written as value labels, the percentage of the mean left out when
// the mean is 0; "No readings".
std::string DistributionSummary(const Distribution& distribution, std::string_view unit);

}  // namespace corvane
