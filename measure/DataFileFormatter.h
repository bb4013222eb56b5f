#pragma once

#include <ctime>
#include <string>
#include <string_view>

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
    // A gap in the readings, in local time: "# meter lost at 2026-12-15
    // 10:31:02, back at 10:31:09 (7.2 s)"; the date is repeated when the
    // meter came back on another day. Tools that read the files (numpy's
    // loadtxt, gnuplot, pandas with comment='#') skip such lines.
    const std::string& GapLine(std::time_t lostAt, std::time_t backAt, double seconds);
    // A gap the recording ended in, with why the meter was lost:
    // "# meter lost at 2026-12-15 10:31:02 (it stopped answering)".
    const std::string& LostLine(std::time_t lostAt, std::string_view cause);

private:
    void AppendNumber(const char* format, double number);
    void AppendExtreme(const char* label, double value);
    void AppendLocalTime(std::time_t at, bool withDate);

    std::string text_;
    std::string number_;
};

}  // namespace corvane
