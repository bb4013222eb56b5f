// Fuzz target: the data-file reader and the figures of a stability report.
// Any bytes after the first are read as a data file's text, whole and again
// in pieces (as reading a file in blocks cuts it); the longest recording's
// figures are computed, and for half the inputs the HTML and JSON written.
// The first byte chooses: bits 0-5 the size of the pieces (1 to 64 bytes),
// bit 6 writing the HTML and JSON, bit 7 an interval of 0.1 s for a file
// without time stamps.
//
// What must hold: both readings agree; every line is counted once (readings,
// Out, statistics, notes, blank and malformed add up to the lines); the
// recording kept holds finite readings below the Out limit, with time stamps
// that never go back; the kept texts stay within their bounds. With two
// readings or more every figure is a finite number (a relative one may be
// absent, never infinite or NaN), the blocks and the histogram hold every
// reading once, and the page holds its three charts and no script.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/DataFileChecks.h"
#include "report/HtmlReport.h"
#include "report/ReportJson.h"
#include "report/StabilityFigures.h"
#include "report/StabilityReport.h"

namespace {

using corvane::DataFileContents;
using corvane::SpanFigures;
using corvane::fuzz::Finite;
using corvane::fuzz::FiniteOrAbsent;
using corvane::fuzz::Require;

std::size_t Occurrences(const std::string& text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

void CheckSpan(const SpanFigures& f) {
    Require(Finite(f.start) && Finite(f.duration) && f.duration >= 0, "the time of a span is not finite");
    Require(Finite(f.mean) && Finite(f.minimum) && Finite(f.maximum), "a mean or extreme is not finite");
    Require(f.minimum <= f.maximum, "the minimum lies above the maximum");
    Require(Finite(f.standardDeviation) && f.standardDeviation >= 0, "the standard deviation is not finite");
    Require(FiniteOrAbsent(f.rmsStabilityPercent) && FiniteOrAbsent(f.ptpStabilityPercent) &&
                FiniteOrAbsent(f.twoSigmaPercent),
            "a relative figure is not finite");
}

void CheckFigures(const corvane::StabilityFigures& figures, std::size_t readings) {
    CheckSpan(figures.overall);
    Require(figures.overall.count == readings, "the figures leave out readings");
    if (figures.drift) {
        Require(Finite(figures.drift->slope) && FiniteOrAbsent(figures.drift->percentOverTest),
                "the drift is not finite");
    }
    std::size_t inBlocks = 0;
    for (const corvane::BlockFigures& block : figures.blocks) {
        CheckSpan(block.figures);
        inBlocks += block.figures.count;
    }
    Require(inBlocks == readings, "the blocks do not hold every reading once");
    for (const corvane::AllanPoint& point : figures.allan) {
        Require(Finite(point.tau) && point.tau > 0 && Finite(point.deviation) && point.deviation >= 0,
                "an Allan deviation point is not finite");
        Require(point.terms == readings - 2 * point.factor + 1, "an Allan point counts the wrong differences");
    }
    std::size_t inBins = 0;
    for (const std::size_t count : figures.histogram.counts) inBins += count;
    Require(inBins == readings, "the histogram does not hold every reading once");
    Require(figures.histogram.counts.size() <= corvane::Histogram::kMostBins, "too many bins");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    DataFileContents contents = corvane::fuzz::ReadAndCheck(text, (choice & 0x3Fu) + 1u);

    const std::size_t readings = contents.run.size();
    if (readings == 0) return 0;
    corvane::StabilityReport report;
    report.dataFile = "fuzz <input>.dat";
    if (choice & 0x80) report.options.interval = 0.1;
    report.contents = std::move(contents);
    report.figures = corvane::ComputeStabilityFigures(report.contents.run,
                                                      ChooseTimeAxis(report.contents.run, report.options.interval));
    if (readings >= 2) CheckFigures(report.figures, readings);
    if ((choice & 0x40) == 0) return 0;

    const std::string html = corvane::StabilityReportHtml(report);
    Require(Occurrences(html, "<svg") == 3 && Occurrences(html, "</svg>") == 3, "the page lacks a chart");
    Require(html.find("<script") == std::string::npos, "the page holds a script");
    const std::string json = corvane::StabilityReportJson(report);
    Require(!json.empty() && json.front() == '{', "the JSON is no object");
    return 0;
}
