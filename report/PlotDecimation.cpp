/*
 * Thins a run of readings to what a time plot of a given pixel width can draw. When there are more
 * than two readings per column, ColumnCutter maps each reading's place on the time axis to a
 * column. Each unbroken stretch of readings in one column then gives its lowest and highest
 * reading, in the order they came. A stretch starts a new line when a column was skipped before
 * it.
 */
#include "report/PlotDecimation.h"

#include <algorithm>
#include <cmath>

namespace corvane {
namespace {

std::vector<PlotPoint> EveryReading(const ReadingRun& run, const TimeAxis& axis) {
    std::vector<PlotPoint> points;
    points.reserve(run.size());
    // Only the first point starts the line, so with every reading kept no gap is marked.
    for (std::size_t i = 0; i < run.size(); ++i) points.push_back(PlotPoint{axis.At(run, i), run.values[i], i == 0});
    return points;
}

class ColumnCutter {
public:
    ColumnCutter(double first, double last, std::size_t columns)
        : first_(first), span_(last - first), columns_(columns) {}

    std::size_t ColumnOf(double place) const {
        // When the first and last place are equal, or the span is not a number, every reading
        // falls in column 0.
        if (!(span_ > 0)) return 0;
        const double column = std::floor((place - first_) / span_ * static_cast<double>(columns_));
        // The clamp keeps the last reading in range: with first 0, last 10 and 5 columns, place 10
        // gives floor(5) = 5, kept as 4.
        return std::min(columns_ - 1, static_cast<std::size_t>(std::max(0.0, column)));
    }

private:
    double first_;
    double span_;
    std::size_t columns_;
};

}  // namespace

std::vector<PlotPoint> DecimateForPlot(const ReadingRun& run, const TimeAxis& axis, std::size_t columns) {
    if (run.size() == 0 || columns == 0) return {};
    if (run.size() <= 2 * columns) return EveryReading(run, axis);

    const ColumnCutter cutter(axis.At(run, 0), axis.At(run, run.size() - 1), columns);
    std::vector<PlotPoint> points;
    points.reserve(2 * columns);
    std::size_t first = 0;
    std::size_t previousColumn = 0;
    while (first < run.size()) {
        const std::size_t column = cutter.ColumnOf(axis.At(run, first));
        std::size_t lowest = first;
        std::size_t highest = first;
        std::size_t end = first + 1;
        for (; end < run.size() && cutter.ColumnOf(axis.At(run, end)) == column; ++end) {
            if (run.values[end] < run.values[lowest]) lowest = end;
            if (run.values[end] > run.values[highest]) highest = end;
        }
        const bool startsLine = first == 0 || column > previousColumn + 1;
        const std::size_t earlier = std::min(lowest, highest);
        const std::size_t later = std::max(lowest, highest);
        points.push_back(PlotPoint{axis.At(run, earlier), run.values[earlier], startsLine});
        if (later != earlier) points.push_back(PlotPoint{axis.At(run, later), run.values[later], false});
        previousColumn = column;
        first = end;
    }
    return points;
}

}  // namespace corvane
