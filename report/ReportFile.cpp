/*
 * Writes a stability report as an HTML file, beside the data file when no path is given, and
 * refuses a path that names the data file itself.
 */
#include "report/ReportFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "files/WholeFile.h"
#include "report/HtmlReport.h"

namespace corvane {
namespace {

// True only when both paths exist and share device and inode, so a hard link or another spelling
// of the data file's path is caught. A path that does not exist yet never matches.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

std::string DefaultReportPath(const std::string& dataFile) {
    std::filesystem::path path(dataFile);
    // A data file already ending in .html gains a second extension, since replacing its extension
    // would give its own name.
    if (path.extension() == ".html") return dataFile + ".html";
    return path.replace_extension(".html").string();
}

Status WriteReportHtml(const StabilityReport& report, const std::string& reportFile) {
    if (reportFile == report.dataFile || SameFile(reportFile, report.dataFile)) {
        return Fail(Failure::Refused, "The report would replace the data file " + report.dataFile + ".");
    }
    return WriteWholeFile(reportFile, StabilityReportHtml(report));
}

Result<std::string> WriteStabilityReport(const std::string& dataFile, const ReportOptions& options) {
    const Result<StabilityReport> report = MakeStabilityReport(dataFile, options);
    if (!report.ok()) return report.error();
    const std::string reportFile = options.reportFile.empty() ? DefaultReportPath(dataFile) : options.reportFile;
    if (const Status written = WriteReportHtml(report.value(), reportFile); !written.ok()) return written.error();
    return reportFile;
}

}  // namespace corvane
