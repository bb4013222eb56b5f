/*
 * Keeps one sample period's running statistics. They are updated one value at a time while running
 * is set, and reset between periods with pulsesShown and running kept.
 */
#include "measure/Statistics.h"

#include <cmath>

namespace corvane {

void Statistics::AddStatistic(double v) {
    if (!running) {
        return;
    }

    lastValue = v;
    ++count;

    // Both strict, so a NaN changes neither extreme.
    if (v > maximum) {
        maximum = v;
    }
    if (v < minimum) {
        minimum = v;
    }

    const std::int32_t n = ++averageCount;
    // Cumulative average: with n = 3, a previous average of 2 and v = 5, this gives (2 x 2 + 5) /
    // 3 = 3. The mean square follows the same pattern.
    average = ((n - 1) * average + v) / n;

    const std::int32_t m = ++squareCount;
    meanSquare = ((m - 1) * meanSquare + v * v) / m;
    // The absolute value absorbs a slightly negative difference left by rounding.
    stdDeviation = std::sqrt(std::fabs(meanSquare - average * average));

    rmsStability = std::fabs(stdDeviation / average * 100.0);
    ptpStability = std::fabs((maximum - minimum) / average * 100.0);
}

void Statistics::ResetStatistics() {
    const std::int32_t keptPulsesShown = pulsesShown;
    const std::int32_t keptRunning = running;
    *this = Statistics{};
    pulsesShown = keptPulsesShown;
    running = keptRunning;
}

StatisticsBlockFigures DataFileFigures(const Statistics& s) {
    return {s.maximum, s.minimum, s.average, s.stdDeviation, s.rmsStability, s.ptpStability};
}

}  // namespace corvane
