#pragma once

#include <string>

#include "measure/Statistics.h"

namespace corvane {

// The text of the data files: raw lines and six-line statistics blocks, every
// line ended by CR LF, numbers in the C locale whatever the process's locale.
// Each call returns a reference to a buffer of the formatter that the next
// call overwrites; the buffers keep their capacity, so formatting a value
// allocates nothing once they have grown.
class DataFileFormatter {
public:
    // Absolute extremes from this size on (and NaN) are written as "Out".
    static constexpr double kOutLimit = 3e8;

    // "%.12f": the float widened to double, so 0.1f reads 0.100000001490.
    const std::string& RawLine(float value);
    // "%.3f<TAB>%.12f": seconds since the recording started, then the value.
    const std::string& StampedRawLine(double seconds, float value);
    // Maximum, Minimum, Average, STD deviation, RMS stability, PTP stability.
    const std::string& StatisticsBlock(const Statistics& statistics);

private:
    void AppendNumber(const char* format, double number);
    void AppendExtreme(const char* label, double value);

    std::string text_;
    std::string number_;
};

}  // namespace corvane
