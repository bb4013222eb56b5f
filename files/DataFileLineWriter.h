#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace corvane {

// The six figures of a statistics block, in its order.
struct StatisticsBlockFigures {
    double maximum = 0.0;
    double minimum = 0.0;
    double average = 0.0;
    double stdDeviation = 0.0;  // population standard deviation
    double rmsStability = 0.0;  // percent
    double ptpStability = 0.0;  // percent
};

// The lines of the data files (files/DataFileFormat.h): raw lines and
// six-line statistics blocks, every line ended by CR LF, numbers in the C
// locale whatever the process's locale. Each call returns a reference to a
// buffer of the writer that the next call overwrites; the buffers keep their
// capacity, so formatting a value allocates nothing once they have grown.
class DataFileLineWriter {
public:
    // "%.12f": the float widened to double, so 0.1f reads 0.100000001490.
    const std::string& RawLine(float value);
    // "%.3f<TAB>%.12f": seconds since the recording started, then the value.
    const std::string& StampedRawLine(double seconds, float value);
    // Maximum, Minimum, Average, STD deviation, RMS stability, PTP stability;
    // an extreme of kDataFileOutLimit or more (or NaN) is "Out".
    const std::string& StatisticsBlock(const StatisticsBlockFigures& figures);
    // A gap in the readings, in local time: "# meter lost at 2026-12-15
    // 10:31:02, back at 10:31:09 (7.2 s)"; the date is repeated when the
    // meter came back on another day.
    const std::string& GapLine(std::time_t lostAt, std::time_t backAt, double seconds);
    // A gap the recording ended in, with why the meter was lost:
    // "# meter lost at 2026-12-15 10:31:02 (it stopped answering)".
    const std::string& LostLine(std::time_t lostAt, std::string_view cause);
    // An alarm that began, or ended (cleared), at a local time, saying what:
    // "# alarm: reading 13.12 mW above 12.90 mW at 2026-12-16 10:31:02".
    const std::string& AlarmLine(bool cleared, std::string_view what, std::time_t at);

private:
    void AppendNumber(const char* format, double number);
    void AppendFigure(std::string_view label, double value, std::string_view unit = {});
    void AppendExtreme(std::string_view label, double value);
    void AppendLocalTime(std::time_t at, bool withDate);

    std::string text_;
    std::string number_;
};

}  // namespace corvane
