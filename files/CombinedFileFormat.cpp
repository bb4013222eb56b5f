/*
 * Builds the text of a combined CSV file: fields cleaned of separators, unique meter names, the
 * header line, a local timestamp and the row lines. A caller names meters with CombinedMeterNames
 * and makes their headings with CombinedMeterHeading. It writes CombinedHeaderLine once, then one
 * CombinedRowLine per interval. Numbers go through Number, which formats in the classic locale so
 * the decimal point stays "." whatever the user's locale.
 */
#include "files/CombinedFileFormat.h"

#include <cstdio>
#include <ctime>
#include <set>

#include "base/ClassicLocaleFormat.h"
#include "base/Windows1252Text.h"

namespace corvane {
namespace {

std::string Number(const char* format, double value) {
    std::string text;
    FormatInClassicLocale(text, format, value);
    return text;
}

}  // namespace

std::string CombinedFieldText(std::string_view text) {
    std::string fit(text);
    for (char& c : fit) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') c = ' ';
    }
    const auto first = fit.find_first_not_of(' ');
    // Empty or all-space text gives an empty field; past this check find_last_not_of cannot return
    // npos.
    if (first == std::string::npos) return {};
    return fit.substr(first, fit.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> CombinedMeterNames(const std::vector<std::string>& serialNumbers) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (std::size_t i = 0; i < serialNumbers.size(); ++i) {
        // The serial is converted from Windows-1252 first, so the name and its comparisons are
        // UTF-8.
        std::string serial = CombinedFieldText(ToUtf8FromWindows1252(serialNumbers[i]));
        if (serial.empty() || serial == "N/A") serial = "meter " + std::to_string(i + 1);
        std::string name = serial;
        // Duplicates get the first free suffix: serials "204711", "204711", "204711" become
        // "204711", "204711-2", "204711-3".
        for (int n = 2; taken.contains(name); ++n) name = serial + "-" + std::to_string(n);
        taken.insert(name);
        names.push_back(std::move(name));
    }
    return names;
}

std::string CombinedMeterHeading(std::string_view name, std::string_view unit) {
    return std::string(name) + " (" + std::string(unit) + ")";
}

std::string CombinedHeaderLine(const std::vector<std::string>& columns) {
    std::string line = "elapsed_s,local_time";
    for (const std::string& column : columns) line += "," + CombinedFieldText(column);
    return line + "\n";
}

std::string CombinedLocalTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(time.time_since_epoch()).count();
    // Whole seconds toward minus infinity, so the milliseconds are never negative.
    const std::time_t seconds =
        static_cast<std::time_t>(sinceEpoch >= 0 ? sinceEpoch / 1000 : (sinceEpoch - 999) / 1000);
    // For -1500 ms, seconds is (-1500 - 999) / 1000 = -2, so millis is -1500 + 2000 = 500.
    const int millis = static_cast<int>(sinceEpoch - static_cast<std::int64_t>(seconds) * 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // The milliseconds are appended at the end of what strftime wrote; its 19 characters plus
    // ".mmm" fit the buffer.
    std::snprintf(text + length, sizeof text - length, ".%03d", millis);
    return text;
}

std::string CombinedRowLine(std::int64_t elapsedMs, std::chrono::system_clock::time_point local,
                            const std::vector<std::optional<double>>& cells) {
    // An elapsed time of 1234 ms gives "1.234".
    std::string line = Number("%.3f", static_cast<double>(elapsedMs) / 1000.0) + "," + CombinedLocalTime(local);
    for (const std::optional<double>& cell : cells) {
        line += ",";
        // An empty cell writes nothing between its commas; a value such as 0.012345 keeps up to 7
        // significant digits.
        if (cell) line += Number("%.7g", *cell);
    }
    return line + "\n";
}

}  // namespace corvane
