#pragma once

// What must hold of any data file read, shared by the data-file fuzz
// targets: the counts add up, the kept texts stay within their bounds, the
// recording kept is finite with time stamps that never go back, and reading
// in pieces gives what reading whole does. A broken rule prints which and
// aborts, which libFuzzer reports as a crash.

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "files/DataFileFormat.h"
#include "report/DataFileReader.h"

namespace corvane::fuzz {

inline void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "data file: %s\n", what);
    std::abort();
}

inline bool Finite(double value) { return std::isfinite(value); }
inline bool FiniteOrAbsent(const std::optional<double>& value) { return !value || std::isfinite(*value); }

inline DataFileContents ReadInPieces(std::string_view text, std::size_t piece) {
    DataFileReader reader;
    for (std::size_t at = 0; at < text.size(); at += piece) reader.Feed(text.substr(at, piece));
    return reader.Finish();
}

inline void CheckCounts(const DataFileContents& contents) {
    const DataFileCounts& c = contents.counts;
    Require(c.readings + c.outOfRange + c.statistics + c.notes + c.blank + c.malformed == c.lines,
            "the counts do not add up to the lines");
    Require((c.malformed == 0) == (contents.firstMalformedLine == 0), "a malformed line without its number");
    Require(contents.firstMalformedLine <= c.lines, "the first malformed line lies past the end");
    Require(contents.firstMalformedText.size() <= DataFileContents::kTextKept, "a malformed line kept too long");
    Require(contents.notes.size() <= DataFileContents::kNotesKept && contents.notes.size() <= c.notes,
            "more notes kept than allowed or counted");
    for (const DataFileNote& note : contents.notes) {
        Require(note.text.size() <= DataFileContents::kTextKept && !note.text.empty() && note.text[0] == '#',
                "a note kept is no \"#\" line within its bounds");
    }
    Require((c.readings == 0) == (contents.runCount == 0), "recordings without readings, or readings without one");
    Require(contents.run.size() <= c.readings, "the recording holds more readings than the file");
    Require(contents.unfinishedLastText.size() <= DataFileContents::kTextKept, "an unfinished line kept too long");
}

inline void CheckRun(const ReadingRun& run) {
    Require(run.seconds.size() == (run.stamped ? run.size() : 0), "time stamps do not match the readings");
    Require(run.size() == 0 || (run.firstLine >= 1 && run.firstLine <= run.lastLine),
            "the recording's lines are wrong");
    for (const double value : run.values) {
        Require(Finite(value) && std::fabs(value) < kDataFileOutLimit, "a reading is Out");
    }
    for (std::size_t i = 0; i < run.seconds.size(); ++i) {
        Require(Finite(run.seconds[i]) && run.seconds[i] >= 0, "a time stamp is no time");
        Require(i == 0 || run.seconds[i] >= run.seconds[i - 1], "a time stamp goes back within a recording");
    }
}

// Reads `text` whole and in pieces of `piece` bytes, checks both and that
// they agree, and returns what was read whole.
inline DataFileContents ReadAndCheck(std::string_view text, std::size_t piece) {
    DataFileContents contents = ReadDataFileText(text);
    CheckCounts(contents);
    CheckRun(contents.run);
    const DataFileContents pieces = ReadInPieces(text, piece);
    Require(pieces.counts == contents.counts && pieces.run.values == contents.run.values &&
                pieces.run.seconds == contents.run.seconds && pieces.runCount == contents.runCount &&
                pieces.notes == contents.notes && pieces.firstMalformedLine == contents.firstMalformedLine &&
                pieces.unfinishedLastLine == contents.unfinishedLastLine &&
                pieces.unfinishedLastText == contents.unfinishedLastText,
            "reading in pieces differs from reading whole");
    return contents;
}

}  // namespace corvane::fuzz
