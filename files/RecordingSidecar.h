#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace corvane {

// How a recording ended, as its sidecar tells it.
struct RecordingEnd {
    std::string time;                // ISO 8601 local time with its offset (LocalIsoTime)
    std::uint64_t linesWritten = 0;  // lines of the recording that reached the data file
    std::uint64_t linesDropped = 0;  // lines lost on the way (a file that did not answer, or could not be written)
    std::uint64_t dataFileEnd = 0;   // the data file's size in bytes when the recording ended

    bool operator==(const RecordingEnd&) const = default;
};

// One recording appended to a data file, as the sidecar beside the file
// describes it: what a reader needs later and the data file's lines do not
// say. Texts are UTF-8.
struct RecordingDescription {
    std::string start;             // ISO 8601 local time with its offset: "2026-12-16T10:31:02+01:00"
    std::string programName;       // "corvane", "corvane-cli"
    std::string programVersion;    // "0.1.0"
    std::string serialNumber;      // the meter's, as it tells it
    std::string head;              // the detector head's name
    double firmware = 0;           // the meter's version
    int wavelength = -1;           // nm
    std::string unit = "W";        // of the readings: "W" or "J"
    std::string mode = "power";    // "power" or "energy" (one reading a pulse)
    std::string contents = "raw";  // "raw", "statistics" or "both"
    // Seconds from one reading written to the next; none in energy mode,
    // where every pulse is written.
    std::optional<double> readingInterval;
    int period = 10;                 // the length of a statistics period, in periodUnit
    std::string periodUnit = "min";  // "s", "min", "h", "d", "w" or "pulses"
    std::optional<int> periods;      // the periods the recording lasts; none: until stopped
    bool timeStamps = false;         // raw lines carry the seconds since the start
    // The data file's size in bytes when the recording began: its first line
    // starts here. With dataFileEnd, it tells which lines are this recording's.
    std::uint64_t dataFileStart = 0;
    // None while it runs (and when the program ended before it could say).
    std::optional<RecordingEnd> end;

    bool operator==(const RecordingDescription&) const = default;
};

// The sidecar of a data file ("run.dat.json" beside "run.dat"): one
// description per recording appended to the file, in order. The data file
// itself is not changed by it in any way.
struct RecordingSidecar {
    static constexpr int kFormat = 1;  // the "format" number; another one is not read
    std::vector<RecordingDescription> recordings;

    bool operator==(const RecordingSidecar&) const = default;
};

// The sidecar's path for a data file's: "run.dat" gives "run.dat.json".
std::string RecordingSidecarPath(const std::string& dataFile);

// The sidecar as JSON text (docs/ARCHITECTURE.md, "The data file's sidecar").
std::string RecordingSidecarJson(const RecordingSidecar& sidecar);
// The sidecar in text; BadData, saying why, for text that is no JSON, or
// JSON that is no sidecar of this format.
Result<RecordingSidecar> ParseRecordingSidecar(std::string_view text);

// Reads the sidecar at path (RecordingSidecarPath): NotFound when there is
// none, BadData as ParseRecordingSidecar, OsError naming the file.
Result<RecordingSidecar> ReadRecordingSidecar(const std::string& path);
// Writes the sidecar to path whole (WriteWholeFile): a reader sees the old
// sidecar or the new one, never half of one.
Status WriteRecordingSidecar(const std::string& path, const RecordingSidecar& sidecar);

// A moment in local time as ISO 8601 with the offset from UTC, to the
// second: "2026-12-16T10:31:02+01:00".
std::string LocalIsoTime(std::chrono::system_clock::time_point at);

}  // namespace corvane
