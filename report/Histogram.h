#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace corvane {

// How the readings spread: counts in bins of equal width from low to high.
struct Histogram {
    static constexpr std::size_t kFewestBins = 10;
    static constexpr std::size_t kMostBins = 100;

    double low = 0;
    double high = 0;
    std::vector<std::size_t> counts;

    // The lower edge of bin (its upper edge is Edge(bin + 1)).
    double Edge(std::size_t bin) const;
};

// The bin count follows Freedman and Diaconis (bin width 2 IQR / cbrt(n)),
// held to 10 ... 100 bins; readings that are all equal make one bin, and no
// readings no bin. The highest reading falls in the last bin.
Histogram MakeHistogram(std::span<const double> values);

}  // namespace corvane
