/*
 * Builds the English sentences that explain a report: which readings it covers, what its time axis
 * is, and notices about lines left out or settings taken from elsewhere. Each function reads only
 * the finished report and returns UTF-8 text. Singular and plural forms come from CountText, and
 * the word for a reading comes from ReadingWord of the unit.
 */
#include "report/ReportNotes.h"

#include "report/ValueText.h"

namespace corvane {
std::string QuotedLine(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Bytes 0 to 31 and 127 become "?", so a tab or carriage return from the file cannot break
        // the message. Bytes from 128 up pass unchanged, keeping UTF-8 text intact.
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        quoted += control ? '?' : c;
    }
    return quoted + "\"";
}

std::string CoverageText(const StabilityReport& report) {
    const ReadingRun& run = report.contents.run;
    const std::string lines = "lines " + std::to_string(run.firstLine) + " to " + std::to_string(run.lastLine);
    const std::string readings =
        CountText(run.size(), ReadingWord(report.options.unit), ReadingWord(report.options.unit) + "s");
    // A runCount of 0 is worded the same as 1.
    if (report.contents.runCount <= 1) return "Every reading of the file: " + readings + ", " + lines + ".";
    return "The longest of the file's " + std::to_string(report.contents.runCount) + " recordings: " + readings + ", " +
           lines + ".";
}

std::string TimeAxisText(const StabilityReport& report) {
    const TimeAxis& axis = report.figures.axis;
    switch (axis.kind) {
        case TimeAxis::Kind::TimeStamps:
            return "The file's time stamps; \xCF\x84\xE2\x82\x80 = " + DurationText(axis.tau0) +
                   ", the median interval between them.";
        case TimeAxis::Kind::Interval:
            // Names where the interval came from: the description when taken.interval is set, else
            // the command-line option.
            return "No time stamps in the file: one reading every " + DurationText(axis.step) + " (" +
                   (report.taken.interval ? "the recording's description" : "--interval") +
                   "); \xCF\x84\xE2\x82\x80 = " + DurationText(axis.tau0) + ".";
        case TimeAxis::Kind::ReadingNumber: break;
    }
    const std::string word = ReadingWord(report.options.unit);
    return "No time stamps in the file and no --interval: the time axis is the " + word + "'s number, \xCF\x84 is in " +
           word + "s (\xCF\x84\xE2\x82\x80 = 1 " + word + ") and the figures go per block of " + word + "s.";
}

namespace {

// Which of the unit and the interval came from the recording's description.
std::string SidecarText(const TakenFromSidecar& taken) {
    // Called only with a sidecar path. If neither flag is set, the interval wording is used.
    const char* what = taken.unit && taken.interval ? "The unit and the interval between readings come"
                       : taken.unit                 ? "The unit comes"
                                                    : "The interval between readings comes";
    return std::string(what) + " from the recording's description in " + taken.path + ".";
}

}  // namespace

std::vector<std::string> ReportNotices(const StabilityReport& report) {
    const DataFileContents& contents = report.contents;
    const DataFileCounts& counts = contents.counts;
    std::vector<std::string> notices;
    if (counts.malformed > 0) {
        // Only the first malformed line is quoted; the count covers them all.
        notices.push_back(CountText(counts.malformed, "line is", "lines are") +
                          " neither a reading nor a statistics, note or blank line, and left out; the first is line " +
                          std::to_string(contents.firstMalformedLine) + ": " + QuotedLine(contents.firstMalformedText) +
                          ".");
    }
    if (counts.outOfRange > 0) {
        notices.push_back(CountText(counts.outOfRange, "reading is", "readings are") +
                          " \"Out\" (beyond the meter's range, or no number) and left out.");
    }
    if (contents.unfinishedLastLine) {
        notices.push_back("The file ends in a line without its line end, " + QuotedLine(contents.unfinishedLastText) +
                          " (a recording still being written, or a file cut short), and it is left out.");
    }
    if (contents.runCount > 1) {
        notices.push_back("The file holds " + std::to_string(contents.runCount) +
                          " recordings (lines with and without time stamps change places, or a time stamp goes "
                          "back); the report covers the longest, lines " +
                          std::to_string(contents.run.firstLine) + " to " + std::to_string(contents.run.lastLine) +
                          ", and leaves out " +
                          CountText(counts.readings - contents.run.size(), "reading", "readings") + " of the others.");
    }
    if (!report.taken.path.empty()) notices.push_back(SidecarText(report.taken));
    // Only when an interval was given and the axis still came from time stamps, the file's stamps
    // having taken precedence.
    if (report.options.interval && report.figures.axis.kind == TimeAxis::Kind::TimeStamps) {
        notices.push_back("The recording has time stamps: --interval is not used.");
    }
    return notices;
}

}  // namespace corvane
