#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "report/DataFileContents.h"

namespace corvane {

// Reads a data file as Corvane writes it, a piece at a time, so a recording
// of millions of lines is never held as text: only the current line (at most
// kLongestLine bytes; a longer line is malformed) and the readings. Lines end
// in CR LF or LF. Statistics blocks, "#" lines and blank lines are counted
// and skipped; "Out" values and malformed lines are counted, and the first
// malformed line is kept with its number.
//
// A file may hold several recordings, appended one after another. A new one
// starts where lines with time stamps follow lines without (or the other way
// round) and where a time stamp is smaller than the one before (a recording
// starts again from 0 s). The reader keeps the recording with the most
// readings, the first of equals; recordings without time stamps that follow
// one another cannot be told apart and read as one.
class DataFileReader {
public:
    static constexpr std::size_t kLongestLine = 1024;

    // The next bytes of the file, cut anywhere.
    void Feed(std::string_view bytes);
    // Hands over what was read; call it once, after the last Feed. A last
    // line without its line feed is left out (a recording being written
    // ends in half a line: "10.000\t0.0" may be the start of "0.0123"), and
    // the contents say so.
    DataFileContents Finish();

private:
    void AppendToLine(std::string_view piece);
    void TakeLine(std::string_view line, bool overlong);
    void TakeReading(bool stamped, double seconds, double value);
    void CloseRun();
    void CountMalformed(std::string_view line);
    void KeepNote(std::string_view line);

    std::string line_;
    bool overlong_ = false;
    std::uint64_t fed_ = 0;        // bytes fed so far
    std::uint64_t lineStart_ = 0;  // where the line being taken starts in the file
    ReadingRun current_;
    bool inRun_ = false;
    DataFileContents contents_;
};

// The whole text at once: for tests and the fuzzer.
DataFileContents ReadDataFileText(std::string_view text);

// Streams the file at path through a DataFileReader. Fails with NotFound, with
// Refused for what is no regular file (a folder, a FIFO), or with OsError.
Result<DataFileContents> ReadDataFile(const std::string& path);

}  // namespace corvane
