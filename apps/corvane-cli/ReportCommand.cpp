/*
 * Adds the report subcommand to a CLI11 app and runs it. MakeStabilityReport reads the data file
 * with the interval and unit given. Its notices go to standard error, each prefixed with "Note:".
 * Then either JSON goes to standard output, or HTML is written to a file and a one-line summary is
 * printed.
 */
#include "apps/corvane-cli/ReportCommand.h"

#include <cmath>
#include <iostream>

#include <CLI/CLI.hpp>

#include "apps/corvane-cli/TerminalText.h"
#include "report/ReportFile.h"
#include "report/ReportJson.h"
#include "report/ReportNotes.h"
#include "report/StabilityReport.h"
#include "report/TimeAxis.h"
#include "report/ValueText.h"

namespace corvane::cli {
namespace {

// The seconds between readings: finite and within the intervals a report takes.
CLI::Validator IntervalValidator() {
    // CLI11 takes an empty returned string as valid; any other string is the error message shown.
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double seconds = 0;
            // Text that does not parse, infinity and NaN are all refused before IsUsableInterval
            // is asked about the range.
            if (!CLI::detail::lexical_cast(text, seconds) || !std::isfinite(seconds) || !IsUsableInterval(seconds)) {
                return "takes a number of seconds from 0.000001 to 1000000, not " + text;
            }
            return {};
        },
        "SECONDS");
}

// Builds, for example, "N readings over DURATION: mean ..., RMS stability ..., peak to peak ...",
// with the word made plural by CountText and the unit's reading word.
std::string Summary(const StabilityReport& report) {
    const SpanFigures& all = report.figures.overall;
    const std::string& unit = report.options.unit;
    std::string text = CountText(all.count, ReadingWord(unit), ReadingWord(unit) + "s");
    // An axis counted per reading has no duration, so " over ..." appears only for an axis in
    // seconds.
    if (report.figures.axis.InSeconds()) text += " over " + DurationText(all.duration);
    text += ": mean " + PreciseValueText(all.mean, unit, all.standardDeviation) + ", RMS stability " +
            PercentText(all.rmsStabilityPercent) + ", peak to peak " + PercentText(all.ptpStabilityPercent);
    // Drift appears only when the report computed it.
    if (report.figures.drift) text += ", drift over the test " + PercentText(report.figures.drift->percentOverTest);
    return text + ".";
}

}  // namespace

CLI::App* AddReportCommand(CLI::App& app, ReportCommandOptions& options) {
    CLI::App* report = app.add_subcommand(
        "report", "make a stability report (HTML: figures, Allan deviation, charts) from a recorded data file");
    report->add_option("FILE", options.file, "the data file")->required();
    CLI::Option* output =
        report->add_option("-o,--output", options.output, "the HTML file (default: FILE with .html, beside it)");
    // CLI11 refuses --json together with -o at parse time.
    report->add_flag("--json", options.json, "print the figures as JSON instead of writing HTML")->excludes(output);
    // A setter callback leaves options.interval empty unless the flag is given, so the report can
    // fall back to the recording's FILE.json.
    report
        ->add_option_function<double>(
            "--interval", [&options](const double& seconds) { options.interval = seconds; },
            "seconds between readings, for a file without time stamps (default: the recording's, as FILE.json "
            "says, else per reading)")
        ->check(IntervalValidator());
    report
        ->add_option_function<std::string>(
            "--unit", [&options](const std::string& unit) { options.unit = unit; },
            "W for a power recording, J for energy (per pulse); default: the recording's, as FILE.json says, else W")
        ->check(CLI::IsMember({"W", "J"}));
    return report;
}

int RunReport(const ReportCommandOptions& options) {
    ReportOptions reportOptions;
    reportOptions.interval = options.interval;
    // unit falls back to "W" below, so unitGiven is what tells the report whether the user chose
    // it or FILE.json may decide.
    reportOptions.unitGiven = options.unit.has_value();
    reportOptions.unit = options.unit.value_or("W");
    const Result<StabilityReport> made = MakeStabilityReport(options.file, reportOptions);
    if (!made.ok()) {
        std::cerr << MessageForTerminal(made.error().text) << std::endl;
        return 1;
    }
    const StabilityReport& report = made.value();
    // Notices print before either kind of output.
    for (const std::string& notice : ReportNotices(report)) std::cerr << "Note: " << MessageForTerminal(notice) << "\n";

    // The JSON path writes no file and prints no summary.
    if (options.json) {
        std::cout << StabilityReportJson(report) << std::flush;
        return 0;
    }
    // An empty -o puts the report beside the data file.
    const std::string path = options.output.empty() ? DefaultReportPath(options.file) : options.output;
    if (const Status written = WriteReportHtml(report, path); !written.ok()) {
        std::cerr << MessageForTerminal(written.error().text) << std::endl;
        return 1;
    }
    // The summary prints only after the HTML was written.
    std::cout << Summary(report) << "\nReport written to " << MessageForTerminal(path) << std::endl;
    return 0;
}

}  // namespace corvane::cli
