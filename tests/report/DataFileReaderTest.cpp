#include "report/DataFileReader.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/DataFileLineWriter.h"
#include "measure/Statistics.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::size_t Sum(const DataFileCounts& c) {
    return c.readings + c.outOfRange + c.statistics + c.notes + c.blank + c.malformed;
}

// A recording with time stamps as the engine writes it, with a statistics
// block, a gap note, an "Out" reading and a line of garbage ahead of it.
TEST(DataFileReaderTest, ReadsAStampedRecordingAndCountsWhatItSkips) {
    test::TempFolder dir;
    DataFileLineWriter formatter;
    const float values[] = {0.1f, 0.25f, 0.125f, 1e-6f};
    std::string text = "earlier\r\n";
    text += formatter.StampedRawLine(0.1, values[0]);
    text += formatter.StampedRawLine(0.2, values[1]);
    Statistics statistics;
    statistics.running = 1;
    statistics.AddStatistic(1);
    text += formatter.StatisticsBlock(DataFileFigures(statistics));
    text += "# meter lost at 2026-12-15 10:31:02, back at 10:31:09 (7.2 s)\r\n";
    text += formatter.StampedRawLine(7.4, values[2]);
    text += formatter.StampedRawLine(7.5, 4e8f);  // a raw line writes any float: this one reads as Out
    text += "7.600\tOut\r\n\r\n";
    text += formatter.StampedRawLine(7.7, values[3]);
    WriteFile(dir.File("run.dat"), text);

    const Result<DataFileContents> read = ReadDataFile(dir.File("run.dat"));
    ASSERT_TRUE(read.ok()) << read.error().text;
    const DataFileContents& contents = read.value();
    const DataFileCounts& counts = contents.counts;
    EXPECT_EQ(counts.lines, 15u);
    EXPECT_EQ(counts.readings, 4u);
    EXPECT_EQ(counts.outOfRange, 2u);  // a number of 3e8 or more, and "Out"
    EXPECT_EQ(counts.statistics, 6u);
    EXPECT_EQ(counts.notes, 1u);
    EXPECT_EQ(counts.blank, 1u);
    EXPECT_EQ(counts.malformed, 1u);
    EXPECT_EQ(Sum(counts), counts.lines);
    EXPECT_EQ(contents.firstMalformedLine, 1u);
    EXPECT_EQ(contents.firstMalformedText, "earlier");
    ASSERT_EQ(contents.notes.size(), 1u);
    EXPECT_EQ(contents.notes[0].line, 10u);

    const ReadingRun& run = contents.run;
    EXPECT_TRUE(run.stamped);
    EXPECT_EQ(contents.runCount, 1u);
    EXPECT_EQ(run.firstLine, 2u);
    EXPECT_EQ(run.lastLine, 15u);
    ASSERT_EQ(run.size(), 4u);
    // "%.12f" of a float reads back as that float.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(static_cast<float>(run.values[i]), values[i]);
    EXPECT_EQ(run.seconds, (std::vector<double>{0.1, 0.2, 7.4, 7.7}));
}

TEST(DataFileReaderTest, ReadsARecordingWithoutTimeStamps) {
    DataFileLineWriter formatter;
    std::string text;
    for (const float value : {2.5e-6f, 2.4e-6f, 2.6e-6f}) text += formatter.RawLine(value);
    const DataFileContents contents = ReadDataFileText(text);
    EXPECT_FALSE(contents.run.stamped);
    EXPECT_TRUE(contents.run.seconds.empty());
    ASSERT_EQ(contents.run.size(), 3u);
    EXPECT_EQ(static_cast<float>(contents.run.values[0]), 2.5e-6f);
    EXPECT_EQ(static_cast<float>(contents.run.values[1]), 2.4e-6f);
    EXPECT_EQ(static_cast<float>(contents.run.values[2]), 2.6e-6f);
    EXPECT_EQ(contents.counts.lines, 3u);
}

// Recordings appended to one file: a change of form or a time stamp that goes
// back starts a new one, and the longest is kept (the first of equals).
TEST(DataFileReaderTest, KeepsTheLongestOfSeveralRecordings) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t runs, first, last;
        bool stamped;
    } cases[] = {
        {"unstamped, then a longer stamped one", "1\r\n2\r\n0.1\t3\r\n0.2\t4\r\n0.3\t5\r\n", 2, 3, 5, true},
        {"stamped, then a longer unstamped one", "0.1\t3\r\n1\r\n2\r\n", 2, 2, 3, false},
        {"a time stamp going back", "0.1\t1\r\n0.2\t2\r\n0.1\t3\r\n0.2\t4\r\n0.3\t5\r\n", 2, 3, 5, true},
        {"equal lengths: the first", "0.1\t1\r\n0.2\t2\r\n1\r\n2\r\n", 2, 1, 2, true},
        {"equal stamps continue", "0.1\t1\r\n0.1\t2\r\n0.2\t3\r\n", 1, 1, 3, true},
        {"notes and blocks do not cut", "0.1\t1\r\n# gap\r\nMaximum: 1\r\nOut\r\n0.2\t2\r\n", 1, 1, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DataFileContents contents = ReadDataFileText(c.text);
        EXPECT_EQ(contents.runCount, c.runs);
        EXPECT_EQ(contents.run.firstLine, c.first);
        EXPECT_EQ(contents.run.lastLine, c.last);
        EXPECT_EQ(contents.run.stamped, c.stamped);
    }
}

// The file comes in pieces of any size: cut anywhere, it reads the same.
TEST(DataFileReaderTest, ReadsTheSameWhereverTheTextIsCut) {
    std::string text = "0.100\t0.5\r\n# gap\r\nbad line\r\n0.200\t0.6\r\nOut\r\n1.0\r\n";
    text += std::string(3000, 'x') + "\r\n";  // longer than a line may be
    text += "0.7";                            // the last line has no line end
    const DataFileContents whole = ReadDataFileText(text);
    for (const std::size_t piece : {1u, 2u, 7u, 1024u, 1025u}) {
        SCOPED_TRACE(piece);
        DataFileReader reader;
        for (std::size_t at = 0; at < text.size(); at += piece) reader.Feed(std::string_view(text).substr(at, piece));
        const DataFileContents cut = reader.Finish();
        EXPECT_EQ(cut.counts, whole.counts);
        EXPECT_EQ(cut.run.values, whole.run.values);
        EXPECT_EQ(cut.run.seconds, whole.run.seconds);
        EXPECT_EQ(cut.runCount, whole.runCount);
        EXPECT_EQ(cut.notes, whole.notes);
        EXPECT_EQ(cut.unfinishedLastText, whole.unfinishedLastText);
    }
    EXPECT_EQ(whole.counts.lines, 7u);      // the unfinished "0.7" is no line yet
    EXPECT_EQ(whole.counts.malformed, 2u);  // "bad line" and the long one
    EXPECT_EQ(whole.firstMalformedText, "bad line");
    EXPECT_EQ(whole.runCount, 2u);
    EXPECT_EQ(whole.run.values, (std::vector<double>{0.5, 0.6}));
    EXPECT_EQ(Sum(whole.counts), whole.counts.lines);
    EXPECT_TRUE(whole.unfinishedLastLine);
    EXPECT_EQ(whole.unfinishedLastText, "0.7");
}

// A recording being written ends in half a line: "10.000\t0.0" may become
// "10.000\t0.0123", so it is no reading of 0.
TEST(DataFileReaderTest, LeavesOutAnUnfinishedLastLine) {
    const DataFileContents writing = ReadDataFileText("9.900\t0.012300000000\r\n10.000\t0.0");
    EXPECT_EQ(writing.run.values, std::vector<double>{0.0123});
    EXPECT_EQ(writing.counts.lines, 1u);
    EXPECT_TRUE(writing.unfinishedLastLine);
    EXPECT_EQ(writing.unfinishedLastText, "10.000\t0.0");

    const DataFileContents whole = ReadDataFileText("9.900\t0.012300000000\r\n");
    EXPECT_FALSE(whole.unfinishedLastLine);
    EXPECT_EQ(whole.counts.lines, 1u);
}

// Notes are kept as a report shows them: without the blanks around them.
TEST(DataFileReaderTest, KeepsTheFirstNotesAndCutsLongTexts) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "  # note " + std::to_string(i) + " \r\n";
    text += std::string(500, 'y') + "\r\n";
    const DataFileContents contents = ReadDataFileText(text);
    EXPECT_EQ(contents.counts.notes, 30u);
    ASSERT_EQ(contents.notes.size(), DataFileContents::kNotesKept);
    EXPECT_EQ(contents.notes.back().text, "# note 19");
    EXPECT_EQ(contents.firstMalformedLine, 31u);
    EXPECT_EQ(contents.firstMalformedText, std::string(DataFileContents::kTextKept, 'y'));
}

TEST(DataFileReaderTest, SaysWhyAFileCannotBeRead) {
    test::TempFolder dir;
    const Result<DataFileContents> missing = ReadDataFile(dir.File("none.dat"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, Failure::NotFound);
    EXPECT_NE(missing.error().text.find("none.dat"), std::string::npos);

    const Result<DataFileContents> folder = ReadDataFile(dir.Path());
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().kind, Failure::Refused);
}

}  // namespace
}  // namespace corvane
