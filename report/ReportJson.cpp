/*
 * Turns a finished stability report into indented JSON text. Each part of the report has a helper
 * that builds one object, and StabilityReportJson sets them in a fixed order. ordered_json keeps
 * keys in insertion order, so the layout stays the same from one report to the next. Figures that
 * may not exist go through Optional and become null.
 */
#include "report/ReportJson.h"

#include <nlohmann/json.hpp>

#include "report/ReportNotes.h"
#include "report/ValueText.h"

namespace corvane {
namespace {

using Json = nlohmann::ordered_json;

Json Optional(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

const char* AxisName(TimeAxis::Kind kind) {
    switch (kind) {
        case TimeAxis::Kind::TimeStamps: return "timeStamps";
        case TimeAxis::Kind::Interval: return "interval";
        case TimeAxis::Kind::ReadingNumber: return "readingNumber";
    }
    // Reached only for a Kind value outside the three listed.
    return "?";
}

Json Lines(const DataFileContents& contents) {
    const DataFileCounts& c = contents.counts;
    Json lines = {{"total", c.lines}, {"readings", c.readings}, {"out", c.outOfRange},     {"statistics", c.statistics},
                  {"notes", c.notes}, {"blank", c.blank},       {"malformed", c.malformed}};
    // With no malformed lines both fields are null, whatever the contents hold for them.
    lines["firstMalformedLine"] = c.malformed > 0 ? Json(contents.firstMalformedLine) : Json(nullptr);
    lines["firstMalformedText"] = c.malformed > 0 ? Json(contents.firstMalformedText) : Json(nullptr);
    return lines;
}

Json Figures(const SpanFigures& f) {
    return {{"count", f.count},
            {"start", f.start},
            {"duration", f.duration},
            {"mean", f.mean},
            {"minimum", f.minimum},
            {"maximum", f.maximum},
            {"standardDeviation", f.standardDeviation},
            {"rmsStabilityPercent", Optional(f.rmsStabilityPercent)},
            {"ptpStabilityPercent", Optional(f.ptpStabilityPercent)},
            {"twoSigmaPercent", Optional(f.twoSigmaPercent)}};
}

Json DriftJson(const StabilityReport& report) {
    const std::optional<Drift>& drift = report.figures.drift;
    if (!drift) return nullptr;
    return {{"slope", drift->slope},
            {"per", report.figures.axis.InSeconds() ? std::string("hour") : ReadingWord(report.options.unit)},
            {"percentOverTest", Optional(drift->percentOverTest)}};
}

Json Blocks(const StabilityReport& report) {
    Json rows = Json::array();
    for (const BlockFigures& block : report.figures.blocks) {
        Json row = {{"index", block.index}};
        // update merges the span figures' keys into the row after index, so each row is flat:
        // index, then count, start and the rest.
        row.update(Figures(block.figures));
        rows.push_back(row);
    }
    // The block length is in seconds or in readings, by the same test that picks the drift's unit.
    return {{"length", report.figures.blockLength},
            {"unit", report.figures.axis.InSeconds() ? std::string("s") : ReadingWord(report.options.unit)},
            {"rows", rows}};
}

Json Allan(const StabilityReport& report) {
    Json points = Json::array();
    for (const AllanPoint& point : report.figures.allan) {
        points.push_back(
            {{"tau", point.tau}, {"factor", point.factor}, {"deviation", point.deviation}, {"terms", point.terms}});
    }
    return points;
}

Json HistogramJson(const Histogram& histogram) {
    return {{"low", histogram.low}, {"high", histogram.high}, {"counts", histogram.counts}};
}

}  // namespace

std::string StabilityReportJson(const StabilityReport& report) {
    const TimeAxis& axis = report.figures.axis;
    const ReadingRun& run = report.contents.run;
    Json json;
    json["file"] = report.dataFile;
    json["unit"] = report.options.unit;
    const TakenFromSidecar& taken = report.taken;
    // An empty sidecar path means nothing was taken from a description, so the whole entry is
    // null.
    json["sidecar"] = taken.path.empty()
                          ? Json(nullptr)
                          : Json{{"file", taken.path}, {"unit", taken.unit}, {"interval", taken.interval}};
    json["lines"] = Lines(report.contents);
    json["recordings"] = report.contents.runCount;
    json["reported"] = {{"firstLine", run.firstLine}, {"lastLine", run.lastLine}, {"readings", run.size()}};
    json["timeAxis"] = {{"kind", AxisName(axis.kind)},
                        {"unit", axis.InSeconds() ? std::string("s") : ReadingWord(report.options.unit)},
                        {"tau0", axis.tau0}};
    json["overall"] = Figures(report.figures.overall);
    json["drift"] = DriftJson(report);
    json["blocks"] = Blocks(report);
    json["allanDeviation"] = Allan(report);
    json["histogram"] = HistogramJson(report.figures.histogram);
    json["notices"] = ReportNotices(report);
    // error_handler_t::replace puts the replacement character for bytes that are not valid UTF-8,
    // in a file name or a malformed line, where dump would otherwise throw. A final newline ends
    // the text.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace corvane
