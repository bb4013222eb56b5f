#pragma once

#include <string_view>

namespace corvane {

// Reading the lines of the data files (files/DataFileFormat.h).

// What one line of a data file is.
enum class DataFileLineKind {
    Blank,       // nothing but blanks
    Note,        // starts with "#", such as "# meter lost at ..., back at ... (7.2 s)"
    Statistics,  // a line of a statistics block: "Maximum: ", "Minimum: ", "Average: ",
                 // "STD deviation: ", "RMS stability: " or "PTP stability: " and its number
    Reading,     // "%.12f", or "%.3f<TAB>%.12f" (seconds since the recording started, then the value)
    OutOfRange,  // a raw line whose value is "Out", NaN, infinite or of kDataFileOutLimit or more: no reading
    Malformed,   // anything else
};

struct DataFileLine {
    DataFileLineKind kind = DataFileLineKind::Malformed;
    bool stamped = false;  // Reading and OutOfRange: the line has a time stamp
    double seconds = 0;    // Reading, when stamped
    double value = 0;      // Reading
};

// Time stamps past this many seconds (31 years) or below 0 make a line malformed.
inline constexpr double kLatestTimeStamp = 1e9;

// Takes one line without its line feed; a carriage return and blanks at
// either end are ignored. Numbers are read in the C locale's form, whatever
// the process's locale, and must fill their field.
DataFileLine ParseDataFileLine(std::string_view line);

// True when head, the first bytes of a file, is the start of a data file:
// it holds a whole line (one that ends in a line feed), every whole line in
// it is a line of a data file (blank, note, statistics, reading or "Out"),
// and at least one is a reading or a statistics line. What follows the last
// line feed (a line cut short) is not looked at.
bool IsDataFileHead(std::string_view head);

}  // namespace corvane
