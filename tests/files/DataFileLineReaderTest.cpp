/*
 * Checks how ParseDataFileLine sorts single data-file lines into readings, out-of-range markers,
 * statistics lines, notes, blanks and malformed text. Each row gives the line, its expected kind,
 * and for readings and out-of-range lines whether a tab-separated time stamp came first and its
 * seconds; only readings also carry a value. The rows pin the bounds: magnitudes from 3e8 up, NaN
 * and infinity are out of range, while a stamp below zero, a stamp of 2e9, a leading +, hex, a
 * comma or a third column make the line malformed.
 */
#include "files/DataFileLineReader.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(DataFileLineTest, EachLineIsTakenForWhatItIs) {
    using Kind = DataFileLineKind;
    struct Case {
        const char* line;
        Kind kind;
        // Whether a time stamp and a tab came before the value.
        bool stamped;
        double seconds;
        double value;
    } cases[] = {
        {"0.100000001490\r", Kind::Reading, false, 0, 0.100000001490},
        {"-3.500000000000", Kind::Reading, false, 0, -3.5},
        {"3600.123\t0.250000000000\r", Kind::Reading, true, 3600.123, 0.25},
        {"299999999.5", Kind::Reading, false, 0, 299999999.5},
        {"Out\r", Kind::OutOfRange, false, 0, 0},
        {"12.300\tOut\r", Kind::OutOfRange, true, 12.3, 0},
        {"-nan", Kind::OutOfRange, false, 0, 0},
        {"inf", Kind::OutOfRange, false, 0, 0},
        {"300000000.0", Kind::OutOfRange, false, 0, 0},
        {"-3e8", Kind::OutOfRange, false, 0, 0},
        {"Maximum: Out\r", Kind::Statistics, false, 0, 0},
        {"RMS stability: 0.012000000000 %\r", Kind::Statistics, false, 0, 0},
        {"# meter lost at 2026-12-15 10:31:02, back at 10:31:09 (7.2 s)\r", Kind::Note, false, 0, 0},
        {"\r", Kind::Blank, false, 0, 0},
        {"   ", Kind::Blank, false, 0, 0},
        {"earlier", Kind::Malformed, false, 0, 0},
        {"1.5x", Kind::Malformed, false, 0, 0},
        {"1,5", Kind::Malformed, false, 0, 0},
        {"0x10", Kind::Malformed, false, 0, 0},
        {"+1", Kind::Malformed, false, 0, 0},
        {"1\t2\t3", Kind::Malformed, false, 0, 0},
        {"-0.100\t1.0", Kind::Malformed, false, 0, 0},  // a time stamp below 0
        {"2e9\t1.0", Kind::Malformed, false, 0, 0},     // past 31 years
        {"\t1.0", Kind::Malformed, false, 0, 0},
        {"1.0\t", Kind::Malformed, false, 0, 0},
        {"Maximum 1.0", Kind::Malformed, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const DataFileLine line = ParseDataFileLine(c.line);
        EXPECT_EQ(line.kind, c.kind);
        // stamped and seconds are compared only for the two kinds that carry a stamp, so the zeros
        // in the other rows are never checked.
        if (c.kind == Kind::Reading || c.kind == Kind::OutOfRange) {
            EXPECT_EQ(line.stamped, c.stamped);
            // EXPECT_DOUBLE_EQ allows a few units in the last place, so 3600.123 parsed from text
            // matches the literal.
            EXPECT_DOUBLE_EQ(line.seconds, c.seconds);
        }
        if (c.kind == Kind::Reading) {
            EXPECT_DOUBLE_EQ(line.value, c.value);
        }
    }
}

}  // namespace
}  // namespace corvane
