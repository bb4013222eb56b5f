#pragma once

#include <array>
#include <string_view>

namespace corvane {

// The text of the data files, for the writer (files/DataFileLineWriter.h,
// which a recording writes with) and the reader (files/DataFileLineReader.h,
// which the stability report reads with). A data file holds raw lines (the
// value "%.12f", or "%.3f<TAB>%.12f" with the seconds since the recording
// started first), six-line statistics blocks and notes; every line ends in
// CR LF and every number is in the C locale's form.

inline constexpr std::string_view kDataFileLineEnd = "\r\n";

// A value of this magnitude or more (and NaN) is written as "Out" in a
// statistics block; read back, it is no reading.
inline constexpr double kDataFileOutLimit = 3e8;
inline constexpr std::string_view kDataFileOutText = "Out";

// A note starts with this mark; tools that read the files (numpy's loadtxt,
// gnuplot, pandas with comment='#') skip it. The recording's notes tell of a
// meter lost and back and start with kMeterLostPrefix.
inline constexpr char kDataFileNoteMark = '#';
inline constexpr std::string_view kMeterLostPrefix = "# meter lost at ";
// An alarm's notes: its beginning and its end, each saying what and when
// ("# alarm: reading 13.12 mW above 12.90 mW at 2026-12-16 10:31:02",
// "# alarm cleared: reading 12.61 mW back below 12.90 mW at ..."; the texts
// are measure/AlarmText's).
inline constexpr std::string_view kAlarmPrefix = "# alarm: ";
inline constexpr std::string_view kAlarmClearedPrefix = "# alarm cleared: ";

// A statistics block's lines, in order: each its label, then its number; the
// extremes may be "Out", the stabilities are percentages (kStabilityUnit).
inline constexpr std::string_view kMaximumLabel = "Maximum: ";
inline constexpr std::string_view kMinimumLabel = "Minimum: ";
inline constexpr std::string_view kAverageLabel = "Average: ";
inline constexpr std::string_view kStdDeviationLabel = "STD deviation: ";
inline constexpr std::string_view kRmsStabilityLabel = "RMS stability: ";
inline constexpr std::string_view kPtpStabilityLabel = "PTP stability: ";
inline constexpr std::array<std::string_view, 6> kStatisticsLabels = {
    kMaximumLabel, kMinimumLabel, kAverageLabel, kStdDeviationLabel, kRmsStabilityLabel, kPtpStabilityLabel,
};
inline constexpr std::string_view kStabilityUnit = " %";

}  // namespace corvane
