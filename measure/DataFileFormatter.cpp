/*
 * Builds each line or block in the single buffer text_, which it clears or resets and then appends
 * to. Numbers are formatted by FormatInClassicLocale into the second buffer number_ and then
 * appended; times go through localtime_r and strftime. Every public method returns text_, so its
 * result holds only until the next call.
 */
#include "measure/DataFileFormatter.h"

#include <cmath>
#include <cstdio>

#include "base/ClassicLocaleFormat.h"

namespace corvane {
namespace {

constexpr const char* kLineEnd = "\r\n";

}  // namespace

const std::string& DataFileFormatter::RawLine(float value) {
    text_.clear();
    AppendNumber("%.12f", static_cast<double>(value));
    text_ += kLineEnd;
    return text_;
}

const std::string& DataFileFormatter::StampedRawLine(double seconds, float value) {
    text_.clear();
    AppendNumber("%.3f", seconds);
    text_ += '\t';
    AppendNumber("%.12f", static_cast<double>(value));
    text_ += kLineEnd;
    return text_;
}

const std::string& DataFileFormatter::StatisticsBlock(const Statistics& s) {
    text_.clear();
    AppendExtreme("Maximum: ", s.maximum);
    AppendExtreme("Minimum: ", s.minimum);
    // Here the format carries the CR LF itself, since AppendNumber appends only what it formats.
    AppendNumber("Average: %.12f\r\n", s.average);
    AppendNumber("STD deviation: %.12f\r\n", s.stdDeviation);
    // "%%" prints a single percent sign after the number.
    AppendNumber("RMS stability: %.12f %%\r\n", s.rmsStability);
    AppendNumber("PTP stability: %.12f %%\r\n", s.ptpStability);
    return text_;
}

const std::string& DataFileFormatter::GapLine(std::time_t lostAt, std::time_t backAt, double seconds) {
    text_ = "# meter lost at ";
    AppendLocalTime(lostAt, true);
    std::tm lost{};
    std::tm back{};
    localtime_r(&lostAt, &lost);
    localtime_r(&backAt, &back);
    // Year and day of year are compared together, so a gap that crosses midnight, or a new year
    // with the same day number, shows the date again.
    const bool sameDay = lost.tm_year == back.tm_year && lost.tm_yday == back.tm_yday;
    text_ += ", back at ";
    AppendLocalTime(backAt, !sameDay);
    AppendNumber(" (%.1f s)", seconds);
    text_ += kLineEnd;
    return text_;
}

const std::string& DataFileFormatter::LostLine(std::time_t lostAt, std::string_view cause) {
    text_ = "# meter lost at ";
    AppendLocalTime(lostAt, true);
    if (!cause.empty()) {
        text_ += " (";
        text_ += cause;
        text_ += ')';
    }
    text_ += kLineEnd;
    return text_;
}

void DataFileFormatter::AppendLocalTime(std::time_t at, bool withDate) {
    std::tm local{};
    localtime_r(&at, &local);
    char buffer[32];
    // The 32-byte buffer holds the 19 characters of a dated time plus its terminator.
    std::strftime(buffer, sizeof buffer, withDate ? "%Y-%m-%d %H:%M:%S" : "%H:%M:%S", &local);
    text_ += buffer;
}

void DataFileFormatter::AppendNumber(const char* format, double number) {
    // Formatting into the member number_ rather than into a temporary keeps that string's capacity
    // from call to call.
    FormatInClassicLocale(number_, format, number);
    text_ += number_;
}

void DataFileFormatter::AppendExtreme(const char* label, double value) {
    text_ += label;
    // Written this way round so that NaN, which compares false, is "Out" too.
    if (std::fabs(value) < kOutLimit) {
        AppendNumber("%.12f", value);
    } else {
        text_ += "Out";
    }
    text_ += kLineEnd;
}

}  // namespace corvane
