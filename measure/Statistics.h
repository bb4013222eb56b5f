#pragma once

#include <cstdint>
#include <limits>

#include "files/DataFileLineWriter.h"

namespace corvane {

// Running statistics of the values of one sample period, computed one value at
// a time with no stored history. The acquisition engine embeds this struct as
// its first fields and guards it; the struct itself takes no lock.
struct Statistics {
    // The most negative and most positive single-precision numbers: the
    // extremes start beyond every reading, so an empty run shows "Out".
    static constexpr double kMaximumResetValue = -static_cast<double>(std::numeric_limits<float>::max());
    static constexpr double kMinimumResetValue = static_cast<double>(std::numeric_limits<float>::max());

    double lastValue = 0.0;
    double maximum = kMaximumResetValue;
    double minimum = kMinimumResetValue;
    double average = 0.0;
    double ptpStability = 0.0;  // percent
    double rmsStability = 0.0;  // percent
    double stdDeviation = 0.0;  // population standard deviation
    std::int32_t elapsedShown = 0;
    std::int32_t pulsesShown = 0;  // kept by ResetStatistics
    std::int32_t count = 0;
    std::int32_t running = 0;  // flag; kept by ResetStatistics
    std::int32_t averageCount = 0;
    std::int32_t squareCount = 0;
    double meanSquare = 0.0;

    // Adds one value while a run is active; does nothing otherwise. No division
    // is guarded: an average of 0 makes both stabilities NaN or infinite.
    void AddStatistic(double v);

    // Restores every field to its reset value except pulsesShown and running.
    void ResetStatistics();

    bool operator==(const Statistics&) const = default;
};

// The six figures its block in a data file shows.
StatisticsBlockFigures DataFileFigures(const Statistics& statistics);

}  // namespace corvane
