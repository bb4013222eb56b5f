#pragma once

#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace corvane::cli {

// corvane-cli report FILE [-o REPORT.html] [--json] [--interval SECONDS] [--unit W|J]
struct ReportCommandOptions {
    std::string file;
    std::string output;               // empty: beside the data file
    bool json = false;                // the figures as JSON on standard output instead of an HTML file
    std::optional<double> interval;   // none: the recording's (FILE.json), else per reading
    std::optional<std::string> unit;  // none: the recording's (FILE.json), else "W"
};

// Adds the "report" subcommand to app, filling options as it parses.
CLI::App* AddReportCommand(CLI::App& app, ReportCommandOptions& options);

// Makes the stability report: 0 when written (or printed), 1 with the reason
// on standard error when the file cannot be read, is empty or holds no readings.
int RunReport(const ReportCommandOptions& options);

}  // namespace corvane::cli
