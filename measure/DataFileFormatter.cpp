#include "measure/DataFileFormatter.h"

#include <cmath>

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
    AppendNumber("Average: %.12f\r\n", s.average);
    AppendNumber("STD deviation: %.12f\r\n", s.stdDeviation);
    AppendNumber("RMS stability: %.12f %%\r\n", s.rmsStability);
    AppendNumber("PTP stability: %.12f %%\r\n", s.ptpStability);
    return text_;
}

void DataFileFormatter::AppendNumber(const char* format, double number) {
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
