#include "report/ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "report/HtmlReport.h"

namespace corvane {
namespace {

Error OsFailure(const std::string& path, const char* what) {
    const int error = errno;
    return Fail(Failure::OsError, path + " could not be " + what + ": " + std::strerror(error) + ".", error);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

Status WriteWholeFile(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return OsFailure(path, "opened for writing");
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const Error failed = OsFailure(path, "written");
            ::close(fd);
            return failed;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::close(fd) != 0) return OsFailure(path, "written");
    return Success();
}

}  // namespace

std::string DefaultReportPath(const std::string& dataFile) {
    std::filesystem::path path(dataFile);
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
