/*
 * Tests the reply handlers. Replay feeds lines to the handler of a table row, one line at a time,
 * and keeps device state and memory across calls. The tests check three things: how reply lines
 * are told apart from readings, how the table is looked up by prefix, and how head information of
 * both generations fills DeviceState. They also cover how a reading keeps a command pending, and
 * how a memory dump yields the serial number once it ends.
 */
#include "protocol/ReplyHandlers.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Runs the handler of `command` over the lines as the dispatcher would and
// returns whether the last line left the reply unfinished.
struct Replay {
    // Kept across Run calls, so several runs can act on the same device state, as the memory-dump
    // test does.
    DeviceState state;
    DeviceMemoryImage memory;
    std::vector<std::string> warnings;

    bool Run(const std::string& command, const std::vector<std::string>& lines) {
        const ResponseRow* row = FindResponseRow(command);
        EXPECT_NE(row, nullptr) << command;
        bool unfinished = false;
        for (const std::string& line : lines) {
            // A fresh context for each line means the unfinished flag and the warnings come only
            // from that line's handler call.
            ReplyContext context{command, state, memory, false, {}};
            row->handler(context, line);
            // Only the flag of the last line survives, and that is what Run returns.
            unfinished = context.replyNotFinished;
            warnings.insert(warnings.end(), context.warnings.begin(), context.warnings.end());
        }
        return unfinished;
    }
};

TEST(ReplyHandlers, ReplyLinesAreToldFromReadings) {
    for (const char* reply : {"ACK", "E01", "E07", "Version 1.10", ":1", ":0000400BB9", "S/N:1234"}) {
        EXPECT_TRUE(IsReplyLine(reply)) << reply;
    }
    for (const char* other : {"", "0.0123", "E08", "ack", "version", "S/N", "Name"}) {
        EXPECT_FALSE(IsReplyLine(other)) << other;
    }
}

TEST(ReplyHandlers, TableFindsTheFirstFourCharacters) {
    // Lookup uses only the first four characters, so the digits after *PWC are ignored. Three
    // characters or an empty string find nothing.
    EXPECT_EQ(std::string(FindResponseRow("*PWC01064")->prefix), "*PWC");
    EXPECT_EQ(FindResponseRow("*CSU"), nullptr);
    EXPECT_EQ(FindResponseRow("*PW"), nullptr);
    EXPECT_EQ(FindResponseRow(""), nullptr);
    EXPECT_EQ(ResponseTable.size(), 22u);
    // The last of the 22 rows has no handler.
    EXPECT_EQ(ResponseTable.back().handler, nullptr);
}

TEST(ReplyHandlers, HeadInformationOfTheFirstGeneration) {
    Replay r;
    r.state.anticipation = 1;
    r.state.attenuator = 1;
    // The fields are tab-separated key and value pairs. OFF 0.5 is stored negated as -0.5 and
    // MinScale 12.7 as 12. A first-generation reply resets anticipation and attenuator to 0.
    EXPECT_FALSE(r.Run("*F01", {"Version\t3001\tName\t XY-9 \tWavelength\t1064\tMode\t1\tOFF\t0.5\tMinScale\t12.7"}));
    EXPECT_EQ(r.state.headVersion, 3001);
    EXPECT_EQ(r.state.detectorName, "XY-9");  // trimmed at both ends
    EXPECT_EQ(r.state.wavelength, 1064);
    EXPECT_EQ(r.state.mode, 1);
    EXPECT_EQ(r.state.energyMode, 1);
    EXPECT_FLOAT_EQ(r.state.userOffset, -0.5f);
    EXPECT_EQ(r.state.minScale, 12);
    EXPECT_EQ(r.state.anticipation, 0);
    EXPECT_EQ(r.state.attenuator, 0);
    EXPECT_EQ(r.state.scaleShifted, 0);
}

TEST(ReplyHandlers, HeadInformationOfTheSecondGenerationShiftsSomeHeads) {
    struct Case {
        std::string name;
        int scaleShifted;
        int minScale;
        std::string storedName;
    } cases[] = {
        {"QRM-10", 1, 4, "QRM-10"},
        {" 537A", 1, 4, " 537A"},  // the leading blank is kept, and counts
        {"537A", 0, 12, "537A"},
        {"XY-9", 0, 12, "XY-9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replay r;
        r.state.anticipation = 1;
        r.state.attenuator = -1;
        // The name is stored untrimmed. QRM-10 and the blank-led " 537A" set scaleShifted to 1 and
        // lower MinScale from 12 to 4, while the other names keep 12.
        r.Run("*F02", {"Version\t3002\tName\t" + c.name + "\tMode\t0\tMinScale\t12"});
        EXPECT_EQ(r.state.detectorName, c.storedName);
        EXPECT_EQ(r.state.scaleShifted, c.scaleShifted);
        EXPECT_EQ(r.state.minScale, c.minScale);
        EXPECT_EQ(r.state.energyMode, 0);
        EXPECT_EQ(r.state.anticipation, 1);  // not carried: unchanged
        EXPECT_EQ(r.state.attenuator, -1);
    }
    Replay carried;
    // PWCStatus is stored as the wavelength mask.
    carried.Run("*F02", {"Version\t3003\tAnticipation\t0\tAttenuator\t1\tPWCStatus\t255"});
    EXPECT_EQ(carried.state.anticipation, 0);
    EXPECT_EQ(carried.state.attenuator, 1);
    EXPECT_EQ(carried.state.wavelengthMask, 255);
}

TEST(ReplyHandlers, AReadingKeepsTheCommandPendingUntilItsReply) {
    Replay r;
    // A reading line leaves *PWC unfinished and the wavelength at its default of -1. Only the ACK
    // applies 632, taken from the command text.
    EXPECT_TRUE(r.Run("*PWC00632", {"0.0123"}));
    EXPECT_EQ(r.state.wavelength, -1);
    EXPECT_FALSE(r.Run("*PWC00632", {"ACK"}));
    EXPECT_EQ(r.state.wavelength, 632);
    // The stream-start command is completed by whatever line comes first.
    EXPECT_FALSE(r.Run("*CAU", {"0.0123"}));
}

TEST(ReplyHandlers, VersionReplySetsTheFirmware) {
    Replay r;
    EXPECT_FALSE(r.Run("*VER", {"Version 1.10"}));
    EXPECT_FLOAT_EQ(r.state.firmwareVersion, 1.1f);
    EXPECT_EQ(r.state.versionText, "Version 1.10");
}

TEST(ReplyHandlers, MemoryDumpCarriesTheSerialNumber) {
    Replay r;
    // Words 4 and 5 make the type code 3001; the text "AB7" starts at word 6.
    EXPECT_TRUE(r.Run("*CMD", {":000040BB9", ":0000500", ":000064241", ":000070037", ":0FFFF1234"}));
    EXPECT_EQ(r.memory.TypeCode(), 3001);
    // The memory image from the first run is still there. The line starting ":1" fills the serial
    // number but leaves the command open, and the ACK then closes it.
    EXPECT_TRUE(r.Run("*CMD", {":1 end"}));
    EXPECT_EQ(r.state.serialNumber, "AB7");
    EXPECT_FALSE(r.Run("*CMD", {"ACK"}));

    Replay other;
    other.Run("*CMD", {":000040007", ":000064241", ":1"});
    EXPECT_EQ(other.state.serialNumber, "N/A");  // type code 7 carries no serial number
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(ReplyHandlers, AZeroOffsetReadsAsZeroNotMinusZero) {
    Replay acknowledged;
    acknowledged.Run("*OFF00000000", {"ACK"});
    // signbit tells -0.0 from 0.0, which compare equal. Negating a zero offset, as the handlers do
    // for OFF, would give -0.0.
    EXPECT_FALSE(std::signbit(acknowledged.state.userOffset));
    Replay reported;
    reported.Run("*F02", {"Version\t3001\tOFF\t0"});
    EXPECT_EQ(reported.state.userOffset, 0.0f);
    EXPECT_FALSE(std::signbit(reported.state.userOffset));
}

}  // namespace
}  // namespace corvane
