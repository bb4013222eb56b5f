/*
 * Builds the text of each kind of data file line in the reused text_ buffer and returns a
 * reference to it, so each call overwrites the previous result. Numbers go through AppendNumber,
 * which formats into number_ in the C locale, and times through AppendLocalTime, which formats
 * local time with strftime; the statistics block is six AppendFigure or AppendExtreme calls, each
 * ending its own line.
 */
#include "files/DataFileLineWriter.h"

#include <cmath>
#include <cstdio>

#include "base/ClassicLocaleFormat.h"
#include "files/DataFileFormat.h"

namespace corvane {

const std::string& DataFileLineWriter::RawLine(float value) {
    text_.clear();
    // The float is widened to double before "%.12f", so the digits show its exact binary value.
    AppendNumber("%.12f", static_cast<double>(value));
    text_ += kDataFileLineEnd;
    return text_;
}

const std::string& DataFileLineWriter::StampedRawLine(double seconds, float value) {
    text_.clear();
    AppendNumber("%.3f", seconds);
    text_ += '\t';
    AppendNumber("%.12f", static_cast<double>(value));
    text_ += kDataFileLineEnd;
    return text_;
}

const std::string& DataFileLineWriter::StatisticsBlock(const StatisticsBlockFigures& figures) {
    text_.clear();
    AppendExtreme(kMaximumLabel, figures.maximum);
    AppendExtreme(kMinimumLabel, figures.minimum);
    AppendFigure(kAverageLabel, figures.average);
    AppendFigure(kStdDeviationLabel, figures.stdDeviation);
    // The stabilities take kStabilityUnit after the number, giving "RMS stability: 0.123456789012
    // %".
    AppendFigure(kRmsStabilityLabel, figures.rmsStability, kStabilityUnit);
    AppendFigure(kPtpStabilityLabel, figures.ptpStability, kStabilityUnit);
    return text_;
}

const std::string& DataFileLineWriter::GapLine(std::time_t lostAt, std::time_t backAt, double seconds) {
    // Assigning the prefix replaces whatever the previous call left in text_.
    text_ = kMeterLostPrefix;
    AppendLocalTime(lostAt, true);
    std::tm lost{};
    std::tm back{};
    localtime_r(&lostAt, &lost);
    localtime_r(&backAt, &back);
    // Compares calendar days in local time: lost at 23:59:58 and back at 00:00:05 the next day
    // differ in tm_yday, so the date is written again.
    const bool sameDay = lost.tm_year == back.tm_year && lost.tm_yday == back.tm_yday;
    text_ += ", back at ";
    AppendLocalTime(backAt, !sameDay);
    // The format carries its own text, so seconds 7.2 appends " (7.2 s)".
    AppendNumber(" (%.1f s)", seconds);
    text_ += kDataFileLineEnd;
    return text_;
}

const std::string& DataFileLineWriter::LostLine(std::time_t lostAt, std::string_view cause) {
    text_ = kMeterLostPrefix;
    AppendLocalTime(lostAt, true);
    // An empty cause writes no parentheses.
    if (!cause.empty()) {
        text_ += " (";
        text_ += cause;
        text_ += ')';
    }
    text_ += kDataFileLineEnd;
    return text_;
}

const std::string& DataFileLineWriter::AlarmLine(bool cleared, std::string_view what, std::time_t at) {
    text_ = cleared ? kAlarmClearedPrefix : kAlarmPrefix;
    text_ += what;
    text_ += " at ";
    AppendLocalTime(at, true);
    text_ += kDataFileLineEnd;
    return text_;
}

void DataFileLineWriter::AppendLocalTime(std::time_t at, bool withDate) {
    std::tm local{};
    localtime_r(&at, &local);
    char buffer[32];
    // Thirty-two bytes hold "YYYY-MM-DD HH:MM:SS" and its terminator for four-digit years.
    std::strftime(buffer, sizeof buffer, withDate ? "%Y-%m-%d %H:%M:%S" : "%H:%M:%S", &local);
    text_ += buffer;
}

void DataFileLineWriter::AppendNumber(const char* format, double number) {
    // number_ keeps its capacity between calls, so formatting does not allocate once it has grown.
    FormatInClassicLocale(number_, format, number);
    text_ += number_;
}

void DataFileLineWriter::AppendFigure(std::string_view label, double value, std::string_view unit) {
    text_ += label;
    AppendNumber("%.12f", value);
    text_ += unit;
    text_ += kDataFileLineEnd;
}

void DataFileLineWriter::AppendExtreme(std::string_view label, double value) {
    // Written this way round so that NaN, which compares false, is "Out" too.
    if (std::fabs(value) < kDataFileOutLimit) {
        AppendFigure(label, value);
        return;
    }
    // Out-of-range extremes get "Out" in place of the number and no unit.
    text_ += label;
    text_ += kDataFileOutText;
    text_ += kDataFileLineEnd;
}

}  // namespace corvane
