/*
 * Builds a stability report from a data file: the options are checked, the file is read, an empty
 * file or one without readings is refused, the sidecar fills in the unit and interval the options
 * leave open, then the time axis is chosen and the figures computed. The sidecar step has to come
 * before ChooseTimeAxis, because an interval it supplies decides whether the axis is in seconds.
 * report.options therefore holds the options as actually used.
 */
#include "report/StabilityReport.h"

#include <utility>

#include "files/RecordingSidecar.h"
#include "report/DataFileReader.h"
#include "report/RecordingOfRun.h"
#include "report/ReportNotes.h"
#include "report/TimeAxis.h"
#include "report/ValueText.h"

namespace corvane {
namespace {

Status CheckOptions(const ReportOptions& options) {
    // Only "W" and "J" pass; the failure quotes the unit exactly as it was given.
    if (options.unit != "W" && options.unit != "J") {
        return Fail(Failure::CallerMistake, "The unit must be W or J, not \"" + options.unit + "\".");
    }
    // An absent interval passes. One outside kShortestInterval to kLongestInterval fails before
    // the file is even opened.
    if (options.interval && !IsUsableInterval(*options.interval)) {
        return Fail(Failure::CallerMistake, "The interval must be a number of seconds from " +
                                                NumberText(kShortestInterval, "%g") + " to " +
                                                NumberText(kLongestInterval, "%g") + ".");
    }
    return Success();
}

std::string NoReadingsText(const std::string& dataFile, const DataFileContents& contents) {
    const DataFileCounts& c = contents.counts;
    std::string text = dataFile + " holds no readings: of its " + std::to_string(c.lines) + " lines, " +
                       std::to_string(c.outOfRange) + " are Out, " + std::to_string(c.statistics) + " statistics, " +
                       std::to_string(c.notes) + " notes, " + std::to_string(c.blank) + " blank and " +
                       std::to_string(c.malformed) + " malformed";
    // The first malformed line is named only when there is one; otherwise the sentence ends after
    // the counts.
    if (c.malformed > 0) {
        text += " (the first is line " + std::to_string(contents.firstMalformedLine) + ": " +
                QuotedLine(contents.firstMalformedText) + ")";
    }
    return text + ".";
}

// The unit and the interval the sidecar gives for the recording reported,
// where the options leave them open.
void TakeFromSidecar(StabilityReport& report) {
    ReportOptions& options = report.options;
    // When both are already chosen, the sidecar is not read at all.
    if (options.unitGiven && options.interval) return;
    const std::string path = RecordingSidecarPath(report.dataFile);
    const Result<RecordingSidecar> sidecar = ReadRecordingSidecar(path);
    // A sidecar that is missing or cannot be read leaves the options as they were and causes no
    // failure.
    if (!sidecar.ok()) return;
    const RecordingDescription* described = DescriptionOfRun(sidecar.value(), report.contents.run);
    if (described == nullptr) return;
    TakenFromSidecar& taken = report.taken;
    if (!options.unitGiven) {
        options.unit = described->unit;
        taken.unit = true;
    }
    const std::optional<double>& interval = described->readingInterval;
    // A stamped run takes its axis from its stamps, so an interval is taken only for a run without
    // stamps, and only when it passes the same range check as the options' own.
    if (!options.interval && !report.contents.run.stamped && interval && IsUsableInterval(*interval)) {
        options.interval = interval;
        taken.interval = true;
    }
    // The path is recorded only when a unit or interval was taken; a sidecar that describes the
    // run but adds nothing leaves it empty.
    if (taken.unit || taken.interval) taken.path = path;
}

}  // namespace

Result<StabilityReport> MakeStabilityReport(const std::string& dataFile, const ReportOptions& options) {
    if (const Status checked = CheckOptions(options); !checked.ok()) return checked.error();
    Result<DataFileContents> read = ReadDataFile(dataFile);
    if (!read.ok()) return read.error();

    StabilityReport report;
    report.dataFile = dataFile;
    report.options = options;
    report.contents = std::move(read).value();
    // Zero lines is tested before zero readings, so an empty file gets its own short message
    // instead of a list of zero counts.
    if (report.contents.counts.lines == 0) return Fail(Failure::BadData, dataFile + " is empty.");
    if (report.contents.run.size() == 0) return Fail(Failure::BadData, NoReadingsText(dataFile, report.contents));

    TakeFromSidecar(report);
    const TimeAxis axis = ChooseTimeAxis(report.contents.run, report.options.interval);
    report.figures = ComputeStabilityFigures(report.contents.run, axis);
    return report;
}

}  // namespace corvane
