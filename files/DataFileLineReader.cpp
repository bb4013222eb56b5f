/*
 * Sorts one line of a data file into a DataFileLineKind and, for raw lines, reads its time stamp
 * and value. ParseDataFileLine trims the line, then tries note, statistics label, stamped line
 * (split at the first tab) and plain value, in that order; ValueLine and StampedLine share
 * WholeNumber, so both fields follow the same number rules. IsDataFileHead runs ParseDataFileLine
 * over every whole line of a file's first bytes.
 */
#include "files/DataFileLineReader.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "files/DataFileFormat.h"

namespace corvane {
namespace {

// A carriage return is stripped only from the end and tabs from neither end, so a stray tab stays
// in its field and makes that number unreadable.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

// std::from_chars is locale-independent and takes no "+", no hexadecimal and
// no leading blanks; the whole field must be the number.
std::optional<double> WholeNumber(std::string_view text) {
    double number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // An empty field, a parse error (including a magnitude beyond double's range) or trailing
    // characters, as in "1.5x", all give no number.
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return number;
}

bool IsStatisticsLine(std::string_view line) {
    for (std::string_view label : kStatisticsLabels) {
        if (line.starts_with(label)) return true;
    }
    return false;
}

// Negated so that NaN, which compares false, counts as out of range; infinities do too.
bool IsOutOfRange(double value) { return !(std::fabs(value) < kDataFileOutLimit); }

// The value field of a raw line, stamped or not.
DataFileLine ValueLine(std::string_view field, bool stamped, double seconds) {
    field = Trimmed(field);
    DataFileLine line;
    line.stamped = stamped;
    line.seconds = seconds;
    if (field == kDataFileOutText) {
        line.kind = DataFileLineKind::OutOfRange;
        return line;
    }
    const std::optional<double> value = WholeNumber(field);
    // The kind stays Malformed, the DataFileLine default.
    if (!value) return line;
    line.kind = IsOutOfRange(*value) ? DataFileLineKind::OutOfRange : DataFileLineKind::Reading;
    line.value = *value;
    return line;
}

DataFileLine StampedLine(std::string_view text, std::size_t tab) {
    const std::optional<double> seconds = WholeNumber(Trimmed(text.substr(0, tab)));
    // Negated for the same reason: a NaN stamp fails both tests and the whole line is Malformed,
    // as is "-1" or "2e9".
    if (!seconds || !(*seconds >= 0 && *seconds <= kLatestTimeStamp)) return DataFileLine{};
    return ValueLine(text.substr(tab + 1), true, *seconds);
}

}  // namespace

DataFileLine ParseDataFileLine(std::string_view text) {
    text = Trimmed(text);
    DataFileLine line;
    if (text.empty()) {
        line.kind = DataFileLineKind::Blank;
    } else if (text.front() == kDataFileNoteMark) {
        line.kind = DataFileLineKind::Note;
    } else if (IsStatisticsLine(text)) {
        line.kind = DataFileLineKind::Statistics;
    } else if (const std::size_t tab = text.find('\t'); tab != std::string_view::npos) {
        line = StampedLine(text, tab);
    } else {
        line = ValueLine(text, false, 0);
    }
    return line;
}

bool IsDataFileHead(std::string_view head) {
    bool measured = false;
    std::size_t end = head.find('\n');
    // A head without any line feed holds no whole line to judge.
    if (end == std::string_view::npos) return false;
    while (end != std::string_view::npos) {
        switch (ParseDataFileLine(head.substr(0, end)).kind) {
            case DataFileLineKind::Malformed: return false;
            case DataFileLineKind::Reading:
            case DataFileLineKind::OutOfRange:
            case DataFileLineKind::Statistics: measured = true; break;
            case DataFileLineKind::Blank:
            case DataFileLineKind::Note: break;
        }
        // Skips past the line feed; the carriage return before it was trimmed by
        // ParseDataFileLine.
        head.remove_prefix(end + 1);
        end = head.find('\n');
    }
    return measured;
}

}  // namespace corvane
