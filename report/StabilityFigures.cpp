/*
 * Turns a run of readings and its time axis into the figures a stability report shows: the whole
 * run's figures, its drift, figures per block, Allan deviation points and a histogram. Blocks are
 * an hour each on an axis in seconds, and a 1-2-5 multiple of 1000 readings on the reading-number
 * axis. FiguresPerBlock walks the run once and starts a new span wherever the block number
 * changes. The run needs at least one reading, since its first and last places on the axis are
 * read unchecked.
 */
#include "report/StabilityFigures.h"

#include <cmath>
#include <span>

namespace corvane {
namespace {

constexpr double kSecondsPerHour = 3600;
constexpr double kMostBlocks = 100;

// 1000, 2000, 5000, 10000 ... readings: the first that cuts count readings
// into at most 100 blocks.
double ReadingBlockLength(std::size_t count) {
    const double readings = static_cast<double>(count);
    for (double decade = 1000;; decade *= 10) {
        for (const double step : {1.0, 2.0, 5.0}) {
            // For 150000 readings, 1000 would make 150 blocks and 2000 makes 75, so 2000 is
            // chosen.
            if (std::ceil(readings / (decade * step)) <= kMostBlocks) return decade * step;
        }
    }
}

// The block a place on the axis falls in; the reading-number axis counts from 1.
double BlockOf(const TimeAxis& axis, double place, double blockLength) {
    // The reading-number axis starts at 1, so with blocks of 1000, reading 1000 falls in block 0
    // (floor(999 / 1000)) and reading 1001 starts block 1.
    const double zero = axis.InSeconds() ? 0.0 : 1.0;
    return std::floor((place - zero) / blockLength);
}

std::vector<BlockFigures> FiguresPerBlock(const ReadingRun& run, const TimeAxis& axis, double blockLength) {
    std::vector<BlockFigures> blocks;
    const std::span<const double> values = run.values;
    std::size_t first = 0;
    while (first < run.size()) {
        const double block = BlockOf(axis, axis.At(run, first), blockLength);
        std::size_t end = first + 1;
        while (end < run.size() && BlockOf(axis, axis.At(run, end), blockLength) == block) ++end;
        blocks.push_back(BlockFigures{
            static_cast<std::size_t>(block),
            ComputeSpanFigures(values.subspan(first, end - first), axis.At(run, first), axis.At(run, end - 1))});
        first = end;
    }
    return blocks;
}

}  // namespace

StabilityFigures ComputeStabilityFigures(const ReadingRun& run, const TimeAxis& axis) {
    StabilityFigures figures;
    figures.axis = axis;
    figures.overall = ComputeSpanFigures(run.values, axis.At(run, 0), axis.At(run, run.size() - 1));
    figures.drift = ComputeDrift(run, axis);
    figures.blockLength = axis.InSeconds() ? kSecondsPerHour : ReadingBlockLength(run.size());
    figures.blocks = FiguresPerBlock(run, axis, figures.blockLength);
    // The Allan taus reach a third of the whole run's duration, in steps of the axis's tau0.
    figures.allan = OverlappingAllanDeviation(run.values, axis.tau0, figures.overall.duration / 3);
    figures.histogram = MakeHistogram(run.values);
    return figures;
}

}  // namespace corvane
