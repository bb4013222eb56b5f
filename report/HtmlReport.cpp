/*
 * Builds one self-contained HTML page for a stability report. StabilityReportHtml appends, in a
 * fixed order, a head with the inline kStyle, then the facts table, the notices, the figures
 * table, the plots from ReportPlots, the per-block, Allan and histogram tables, and the file's
 * notes. Each helper builds its fragment from the const report alone, so the sections share no
 * state. Cell text and notes pass through EscapeHtml.
 */
#include "report/HtmlReport.h"

#include <filesystem>

#include "base/HtmlText.h"
#include "report/ReportNotes.h"
#include "report/ReportPlots.h"
#include "report/ValueText.h"

namespace corvane {
namespace {

// Inlined into the page's style element, so the report needs no other file; td.number and
// th.number right-align numeric cells with tabular figures, and the svg rules apply to the plots
// inserted into the page.
constexpr const char* kStyle = R"(
body { font-family: sans-serif; margin: 2em auto; max-width: 1000px; color: #222; line-height: 1.4; padding: 0 1em; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.2em; margin-top: 2em; border-bottom: 1px solid #ccc; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { padding: 0.2em 0.8em; border-bottom: 1px solid #e4e4e4; text-align: left; vertical-align: top; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; }
.file { font-family: monospace; word-break: break-all; }
.notices li { color: #8a4b00; }
svg { max-width: 100%; height: auto; display: block; margin: 0.5em 0; font-size: 12px; }
svg .frame { fill: #fff; stroke: #999; }
svg .grid { stroke: #eee; }
svg .tick, svg .legend, svg .title, svg .message { fill: #333; }
svg .title { font-size: 13px; }
svg .band { fill: #dbe9f6; stroke: none; }
svg .mean { stroke: #d62728; stroke-dasharray: 6 4; fill: #d62728; }
svg .sigma { stroke: #2c7fb8; stroke-dasharray: 2 3; fill: #2c7fb8; }
svg .data, svg .allan { fill: none; stroke: #1f4e79; stroke-width: 1; }
svg .dot { fill: #1f4e79; }
svg .bar { fill: #9ecae1; stroke: #4a90c2; stroke-width: 0.5; }
svg .legend-mean { fill: #d62728; }
svg .legend-band, svg .legend-sigma { fill: #2c7fb8; }
)";

// number selects the right-aligned cell style of kStyle; the text is escaped either way.
std::string Cell(const std::string& text, bool number = false) {
    return number ? "<td class=\"number\">" + EscapeHtml(text) + "</td>" : "<td>" + EscapeHtml(text) + "</td>";
}

// A row of the two-column tables: the name as a header cell and the value right-aligned.
std::string Row(const std::string& name, const std::string& value) {
    return "<tr><th>" + EscapeHtml(name) + "</th>" + Cell(value, true) + "</tr>\n";
}

std::string Facts(const StabilityReport& report) {
    const DataFileCounts& c = report.contents.counts;
    std::string html = "<table class=\"facts\">\n";
    html += "<tr><th>Data file</th><td class=\"file\">" + EscapeHtml(report.dataFile) + "</td></tr>\n";
    html += "<tr><th>Readings reported</th>" + Cell(CoverageText(report)) + "</tr>\n";
    html += "<tr><th>Time axis</th>" + Cell(TimeAxisText(report)) + "</tr>\n";
    // Lists all six kinds of line, which DataFileCounts keeps summing to the line count, so the
    // parts add up to the number before the colon.
    html += "<tr><th>Lines of the file</th>" +
            Cell(std::to_string(c.lines) + ": " + CountText(c.readings, "reading", "readings") + ", " +
                 std::to_string(c.outOfRange) + " Out, " + std::to_string(c.statistics) + " of statistics blocks, " +
                 CountText(c.notes, "note", "notes") + ", " + std::to_string(c.blank) + " blank, " +
                 std::to_string(c.malformed) + " malformed") +
            "</tr>\n";
    return html + "</table>\n";
}

std::string Notices(const StabilityReport& report) {
    const std::vector<std::string> notices = ReportNotices(report);
    // An empty string when there is nothing to say, so no empty list appears.
    if (notices.empty()) return {};
    std::string html = "<ul class=\"notices\">\n";
    for (const std::string& notice : notices) html += "<li>" + EscapeHtml(notice) + "</li>\n";
    return html + "</ul>\n";
}

std::string DriftSlopeText(const StabilityReport& report) {
    const std::optional<Drift>& drift = report.figures.drift;
    if (!drift) return "n/a";
    // Matches ComputeDrift, whose slope is per hour on a seconds axis and per reading otherwise.
    const std::string per = report.figures.axis.InSeconds() ? "hour" : ReadingWord(report.options.unit);
    return ValueText(drift->slope, report.options.unit) + " per " + per;
}

std::string FiguresTable(const StabilityReport& report) {
    const SpanFigures& f = report.figures.overall;
    const TimeAxis& axis = report.figures.axis;
    const std::string& unit = report.options.unit;
    const std::optional<Drift>& drift = report.figures.drift;
    std::string html = "<table class=\"figures\">\n";
    html += Row("Readings", std::to_string(f.count));
    html += Row("Duration (first to last reading)", AxisLengthText(f.duration, axis, unit));
    html += Row("Mean", PreciseValueText(f.mean, unit, f.standardDeviation));
    html += Row("Minimum", PreciseValueText(f.minimum, unit, f.standardDeviation));
    html += Row("Maximum", PreciseValueText(f.maximum, unit, f.standardDeviation));
    html += Row("Standard deviation \xCF\x83", ValueText(f.standardDeviation, unit));
    html += Row("RMS stability (\xCF\x83 / mean)", PercentText(f.rmsStabilityPercent));
    html += Row("Peak-to-peak stability ((max \xE2\x88\x92 min) / mean)", PercentText(f.ptpStabilityPercent));
    html +=
        Row("\xC2\xB1"
            "2\xCF\x83 (2\xCF\x83 / mean)",
            "\xC2\xB1" + PercentText(f.twoSigmaPercent));
    html += Row("Drift (least-squares slope)", DriftSlopeText(report));
    // With no drift the row reads n/a; otherwise the optional percentage goes to PercentText as it
    // is.
    html += Row("Drift over the test (slope \xC3\x97 duration / mean)",
                drift ? PercentText(drift->percentOverTest) : "n/a");
    return html + "</table>\n";
}

std::string BlockName(const StabilityReport& report, const BlockFigures& block) {
    const double length = report.figures.blockLength;
    const double index = static_cast<double>(block.index);
    // On a seconds axis a block is named by its hour index, so block 2 is hours 2 to 3. Otherwise
    // it is named by its readings counted from 1: with blocks of 100 readings, block 2 covers 201
    // to 300.
    if (report.figures.axis.InSeconds()) {
        return NumberText(index, "%.0f") + "\xE2\x80\x93" + NumberText(index + 1, "%.0f") + " h";
    }
    return NumberText(index * length + 1, "%.0f") + "\xE2\x80\x93" + NumberText((index + 1) * length, "%.0f");
}

std::string BlocksTable(const StabilityReport& report) {
    const std::string& unit = report.options.unit;
    const bool hours = report.figures.axis.InSeconds();
    // The heading and first column follow the axis: per hour, or per block of blockLength readings
    // named with ReadingWord.
    std::string html = "<h2>" +
                       std::string(hours ? "Per hour"
                                         : "Per block of " + NumberText(report.figures.blockLength, "%.0f") + " " +
                                               ReadingWord(unit) + "s") +
                       "</h2>\n<table class=\"blocks\">\n<tr><th>" + (hours ? "hour" : ReadingWord(unit) + "s") +
                       "</th><th class=\"number\">readings</th><th class=\"number\">mean</th>"
                       "<th class=\"number\">minimum</th><th class=\"number\">maximum</th>"
                       "<th class=\"number\">\xCF\x83</th><th class=\"number\">RMS stability</th>"
                       "<th class=\"number\">PTP stability</th></tr>\n";
    for (const BlockFigures& block : report.figures.blocks) {
        const SpanFigures& f = block.figures;
        html += "<tr>" + Cell(BlockName(report, block)) + Cell(std::to_string(f.count), true) +
                Cell(PreciseValueText(f.mean, unit, f.standardDeviation), true) +
                Cell(PreciseValueText(f.minimum, unit, f.standardDeviation), true) +
                Cell(PreciseValueText(f.maximum, unit, f.standardDeviation), true) +
                Cell(ValueText(f.standardDeviation, unit), true) + Cell(PercentText(f.rmsStabilityPercent), true) +
                Cell(PercentText(f.ptpStabilityPercent), true) + "</tr>\n";
    }
    return html + "</table>\n";
}

std::string AllanTable(const StabilityReport& report) {
    const std::string& unit = report.options.unit;
    const TimeAxis& axis = report.figures.axis;
    std::string html =
        "<table class=\"allan\">\n<tr><th class=\"number\">\xCF\x84</th><th class=\"number\">Allan deviation</th>"
        "<th class=\"number\">relative to the mean</th><th class=\"number\">differences averaged</th></tr>\n";
    for (const AllanPoint& point : report.figures.allan) {
        // Each deviation is put in relation to the mean of the whole recording through PercentOf,
        // not to a block's mean.
        html += "<tr>" + Cell(AxisLengthText(point.tau, axis, unit), true) +
                Cell(ValueText(point.deviation, unit), true) +
                Cell(PercentText(PercentOf(point.deviation, report.figures.overall.mean)), true) +
                Cell(std::to_string(point.terms), true) + "</tr>\n";
    }
    return html + "</table>\n";
}

std::string HistogramTable(const StabilityReport& report) {
    const Histogram& histogram = report.figures.histogram;
    const std::string& unit = report.options.unit;
    // Bins are equal in width, so the first bin's width serves every edge as the third argument of
    // PreciseValueText; with no bins both edges are low, the width is 0 and the table has no rows.
    const double width = histogram.Edge(1) - histogram.Edge(0);
    // Inside a details element the bin table stays folded until the reader opens it.
    std::string html = "<details><summary>The " + std::to_string(histogram.counts.size()) +
                       " bins</summary>\n<table class=\"bins\">\n<tr><th class=\"number\">from</th>"
                       "<th class=\"number\">to</th><th class=\"number\">readings</th></tr>\n";
    for (std::size_t bin = 0; bin < histogram.counts.size(); ++bin) {
        html += "<tr>" + Cell(PreciseValueText(histogram.Edge(bin), unit, width), true) +
                Cell(PreciseValueText(histogram.Edge(bin + 1), unit, width), true) +
                Cell(std::to_string(histogram.counts[bin]), true) + "</tr>\n";
    }
    return html + "</table>\n</details>\n";
}

std::string NotesList(const StabilityReport& report) {
    const DataFileContents& contents = report.contents;
    if (contents.notes.empty()) return {};
    std::string html = "<h2>Notes in the file</h2>\n<ul class=\"notes\">\n";
    for (const DataFileNote& note : contents.notes) {
        html += "<li>line " + std::to_string(note.line) + ": <code>" + EscapeHtml(note.text) + "</code></li>\n";
    }
    // Only the first kNotesKept notes are kept, so the rest is counted from the totals: 25 notes
    // list 20 and then "and 5 more".
    if (contents.counts.notes > contents.notes.size()) {
        html += "<li>and " + std::to_string(contents.counts.notes - contents.notes.size()) + " more</li>\n";
    }
    return html + "</ul>\n";
}

}  // namespace

std::string StabilityReportHtml(const StabilityReport& report) {
    // The title and heading show only the file name; the full path is in the facts table.
    const std::string name = std::filesystem::path(report.dataFile).filename().string();
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    html += "<title>Stability report: " + EscapeHtml(name) + "</title>\n";
    html += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
    html += "<h1>Stability report: " + EscapeHtml(name) + "</h1>\n";
    html += Facts(report);
    html += Notices(report);
    // Each section's heading is written either here or in its helper: BlocksTable and NotesList
    // make their own, since theirs depend on the data, and NotesList leaves out the whole section
    // when there are no notes.
    html += "<h2>Figures</h2>\n" + FiguresTable(report);
    html += "<h2>The reading against time</h2>\n" + TimePlotSvg(report) + "\n";
    html += BlocksTable(report);
    html += "<h2>Allan deviation (overlapping)</h2>\n" + AllanPlotSvg(report) + "\n" + AllanTable(report);
    html += "<h2>Distribution</h2>\n" + DistributionPlotSvg(report) + "\n" + HistogramTable(report);
    html += NotesList(report);
    html +=
        "<p><small>Made by Corvane. The standard deviation is the population's (over n); the Allan deviation "
        "takes the readings as evenly spaced at \xCF\x84\xE2\x82\x80, closing up gaps.</small></p>\n";
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace corvane
