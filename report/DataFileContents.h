#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// One recording of a data file: consecutive readings of one form, all with a
// time stamp or all without. A file that holds several recordings (the user
// appended to it) is cut where the form changes or a time stamp goes back.
struct ReadingRun {
    bool stamped = false;
    std::size_t firstLine = 0;  // the line numbers (from 1) of its first and last reading
    std::size_t lastLine = 0;
    std::uint64_t firstByte = 0;  // where in the file the lines of its first and last reading start
    std::uint64_t lastByte = 0;
    std::vector<double> values;
    std::vector<double> seconds;  // one per value when stamped, else empty

    std::size_t size() const { return values.size(); }
};

// How the lines of a data file were taken. Every line is counted once, so
// readings + outOfRange + statistics + notes + blank + malformed == lines.
struct DataFileCounts {
    std::size_t lines = 0;
    std::size_t readings = 0;    // in every recording of the file, not only the one reported
    std::size_t outOfRange = 0;  // "Out" (or a value of 3e8 or more, NaN, infinite): no reading
    std::size_t statistics = 0;  // the lines of the six-line statistics blocks
    std::size_t notes = 0;       // lines starting with "#", such as a gap in the recording
    std::size_t blank = 0;
    std::size_t malformed = 0;

    bool operator==(const DataFileCounts&) const = default;
};

// A "#" line as the file holds it, cut to a length a report can show.
struct DataFileNote {
    std::size_t line = 0;
    std::string text;

    bool operator==(const DataFileNote&) const = default;
};

// What a data file holds: its longest recording, how its lines were taken,
// the first line that was no reading nor anything else a data file holds,
// and its first notes.
struct DataFileContents {
    static constexpr std::size_t kNotesKept = 20;
    static constexpr std::size_t kTextKept = 200;  // bytes of a note or a malformed line

    ReadingRun run;  // the recording with the most readings (the first of equals)
    std::size_t runCount = 0;
    DataFileCounts counts;
    std::size_t firstMalformedLine = 0;  // 0: none
    std::string firstMalformedText;
    std::vector<DataFileNote> notes;  // at most kNotesKept
    // The file ends in text without a line end: a line still being written
    // (or cut short), left out and counted nowhere. Its text, cut as a note's.
    bool unfinishedLastLine = false;
    std::string unfinishedLastText;
};

}  // namespace corvane
