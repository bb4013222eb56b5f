/*
 * Tests the text set-up of several meters. FormatMeterSetup turns a MeterSetup into lines and
 * ParseMeterSetup reads them back. WriteMeterSetup and ReadMeterSetup do the same through a file,
 * and IsMeterSetupHead and IsMeterSetupFile tell a set-up from a binary layout record. The text
 * starts with a version line, then focus and the sections [meter], [derived] and [combined]; each
 * meter's layout is the codec's 224 bytes as 448 hex digits. MeterSetup counts meters from 0, the
 * text counts them from 1, and refusals are BadData naming the line and the fault.
 */
#include "files/MeterSetup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/LayoutRecordCodec.h"
#include "files/LayoutRecordFile.h"
#include "files/MeterSetupFile.h"
#include "files/MeterSetupFormat.h"
#include "tests/files/LayoutRecordSamples.h"
#include "tests/support/FileText.h"
#include "tests/support/Printers.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::WrittenRecord;

// A record that passes the check, told apart from the others by its meter.
LayoutRecord LayoutOf(int meter) {
    LayoutRecord record = WrittenRecord();
    // Meter 2, for example, gets wavelength 600 and frame.left -8, so no two meters' layouts are
    // equal.
    record.wavelength = 400 + 100 * meter;
    record.frame.left += meter;
    return record;
}

// The record as a set-up file holds it: the codec's bytes, two hex digits each.
std::string HexOf(const LayoutRecord& record, const char* digits = "0123456789abcdef") {
    std::string hex;
    for (const std::uint8_t byte : EncodeLayoutRecord(record)) {
        // The high nibble comes first, so byte 0x28 becomes "28"; upper-case digits spell the same
        // record another way.
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0f];
    }
    return hex;
}

MeterSetup TwoMeters() {
    MeterSetup setup;
    setup.meters = {{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5Z3B-if00-port0", "204711", LayoutOf(1), ""},
                    {"/dev/ttyUSB1", "204712", LayoutOf(2), ""}};
    // The limits text holds spaces, '=' and '%', and must come back exactly as written.
    setup.meters[1].alarmLimits = "band=:0.0129W hold=2s hysteresis=1% rms=1%:60s";
    // focus and derived meters count from 0 here: focus 1 is written as "focus = 2", and a 0, b 1
    // as a = 1, b = 2.
    setup.focus = 1;
    setup.derived = {{DerivedKind::RatioPercent, 0, 1}};
    setup.combined = {250, "/home/user/data"};
    return setup;
}

// Every limit at once, and values a line-based text could trip on: spaces,
// "=" and "#" inside a value, empty ones.
MeterSetup EightMeters() {
    MeterSetup setup;
    for (int i = 0; i < 8; ++i) setup.meters.push_back({"/dev/ttyUSB" + std::to_string(i), "", LayoutOf(i), ""});
    setup.meters[2].port = "/mnt/my meters/port = #3";
    setup.meters[3].port = "";
    setup.meters[4].serialNumber = "A-204715 rev\t2";
    setup.focus = 7;
    const DerivedKind kinds[] = {DerivedKind::Ratio, DerivedKind::RatioPercent, DerivedKind::RatioDb,
                                 DerivedKind::Difference, DerivedKind::Sum};
    // a runs from 7 down to 0 and b is (8 - i) % 8, i.e. 0, 7, 6 … 1, so a and b never name the
    // same meter. The five kinds repeat.
    for (std::size_t i = 0; i < 8; ++i) setup.derived.push_back({kinds[i % 5], 7 - i, (8 - i) % 8});
    // 3600000 is the top of the 10 to 3600000 range for interval_ms.
    setup.combined = {3'600'000, "/home/user/Meine Daten = #1"};
    return setup;
}

TEST(MeterSetupFormatTest, ParseGivesBackWhatFormatWrote) {
    MeterSetup plain;
    plain.meters.resize(1);
    // A single meter with default window fields and everything else as constructed checks that a
    // minimal set-up round-trips.
    SetDefaultWindowFields(plain.meters[0].layout);
    for (const MeterSetup& setup : {TwoMeters(), EightMeters(), plain}) {
        const Result<std::string> text = FormatMeterSetup(setup);
        ASSERT_TRUE(text.ok()) << text.error().text;
        const Result<MeterSetup> parsed = ParseMeterSetup(text.value());
        ASSERT_TRUE(parsed.ok()) << parsed.error().text << "\n" << text.value();
        EXPECT_EQ(parsed.value(), setup) << text.value();
    }
}

// Meters are numbered from 1 in the file; the layout is the codec's bytes.
TEST(MeterSetupFormatTest, FormatWritesTheDocumentedLines) {
    const Result<std::string> text = FormatMeterSetup(TwoMeters());
    ASSERT_TRUE(text.ok()) << text.error().text;
    const std::string& t = text.value();
    // rfind from position 0 matches only at the start, so the version line must come first.
    EXPECT_EQ(t.rfind("corvane-setup 1\n", 0), 0u) << t;
    for (const std::string& line : {std::string("\nfocus = 2\n"),
                                    "\n[meter]\nport = /dev/ttyUSB1\nserial = 204712\nlayout = " + HexOf(LayoutOf(2)) +
                                        "\nlimits = band=:0.0129W hold=2s hysteresis=1% rms=1%:60s\n",
                                    std::string("\n[derived]\nkind = percent\na = 1\nb = 2\n"),
                                    std::string("\n[combined]\ninterval_ms = 250\nfolder = /home/user/data\n")}) {
        EXPECT_NE(t.find(line), std::string::npos) << line << "\nnot in\n" << t;
    }
}

// What a user's editor may make of the file: comments, blank lines, CRLF,
// blanks around "=", sections in another order, upper-case hex, no final line end.
TEST(MeterSetupFormatTest, HandWrittenTextIsRead) {
    // Expected below: blanks around keys and values are trimmed, but the port keeps its inner
    // spaces and '='. focus 2 becomes index 1, b given before a still fills b, and the missing
    // serial and port become empty strings.
    const std::string text =
        "corvane-setup 1\r\n"
        "# two meters on a beam splitter\r\n"
        "\r\n"
        "   focus=2   \r\n"
        "[meter]\r\n"
        "  # the reference\r\n"
        "port =   /dev/my port = 1  \r\n"
        "layout=" +
        HexOf(LayoutOf(1)) +
        "\r\n"
        "[derived]\n"
        "b = 1\n"
        "kind\t=\tdb\n"
        "a = 2\n"
        "\t\n"
        "[meter]\n"
        "serial = A-204712\n"
        "layout = " +
        HexOf(LayoutOf(2), "0123456789ABCDEF");
    MeterSetup expected;
    expected.meters = {{"/dev/my port = 1", "", LayoutOf(1), ""}, {"", "A-204712", LayoutOf(2), ""}};
    expected.focus = 1;
    expected.derived = {{DerivedKind::RatioDb, 1, 0}};
    const Result<MeterSetup> parsed = ParseMeterSetup(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    EXPECT_EQ(parsed.value(), expected);
}

// "corvane-setup 1" and n meters, each on two lines: meter k's header is line 2k.
std::string MetersText(int meters, const LayoutRecord& last = LayoutOf(0)) {
    std::string text = "corvane-setup 1\n";
    for (int i = 1; i <= meters; ++i) text += "[meter]\nlayout = " + HexOf(i == meters ? last : LayoutOf(i)) + "\n";
    return text;
}

TEST(MeterSetupFormatTest, FaultyTextIsRefusedNamingLineAndFault) {
    // two.substr(16) below drops the 16-character "corvane-setup 1\n", so another first line can
    // take its place.
    const std::string two = MetersText(2);  // lines 1 to 5; a section added begins on line 6
    LayoutRecord badMode = LayoutOf(2);
    badMode.mode = 7;
    std::string badDigit = two;
    // find + 9 is the first hex digit after "layout = "; 12 further is character 13, the one the
    // message names.
    badDigit[two.find("layout = ") + 9 + 12] = 'g';
    std::string nineDerived = two;
    for (int i = 0; i < 9; ++i) nineDerived += "[derived]\nkind = sum\na = 1\nb = 2\n";
    struct Case {
        std::string text;
        std::string fragment;
    } cases[] = {
        {"corvane-set 1\n" + two.substr(16),
         "line 1: not a Corvane set-up; its first line must be \"corvane-setup 1\"."},
        {"", "line 1: not a Corvane set-up"},
        {"corvane-setup 2\n" + two.substr(16),
         "line 1: this set-up was written by a newer Corvane (set-up version 2); this one reads version 1."},
        {two + "[combined]\nfolderr = /x\n", "line 7: unknown key \"folderr\" in [combined]"},
        {"corvane-setup 1\nfokus = 1\n" + two.substr(16), "line 2: unknown key \"fokus\""},
        {two + "[meters]\n", "line 6: unknown section [meters]"},
        {two + "port /dev/ttyUSB0\n", "line 6: expected \"key = value\""},
        {two.substr(0, two.size() - 3) + "\n", "line 5: the layout is 446 hex digits, not 448."},
        {badDigit, "line 3: the layout's character 13, 'g', is not a hex digit"},
        {MetersText(2, badMode), "line 5: meter 2: the mode is 7; it must be 0, 1 or 2"},
        {two + "[meter]\nport = /dev/ttyUSB2\n", "line 6: this [meter] has no layout"},
        {"corvane-setup 1\nfocus = 1\n", "the set-up lists no meter; it must list 1 to 8."},
        {MetersText(9), "line 18: the set-up lists 9 meters; it may list at most 8."},
        {"corvane-setup 1\nfocus = 3\n" + two.substr(16), "line 2: focus is meter 3, but the set-up lists 2 meters."},
        {"corvane-setup 1\nfocus = 0\n" + two.substr(16), "line 2: focus is \"0\"; it must be a meter's number"},
        {two + "[derived]\nkind = ratio\na = 1\nb = 3\n", "line 9: b is meter 3, but the set-up lists 2 meters."},
        {two + "[derived]\nkind = sum\na = 2\nb = 2\n", "line 9: a and b are both meter 2"},
        {two + "[derived]\nkind = sum\na = 2\n", "line 6: this [derived] has no b"},
        {two + "[derived]\nkind = quotient\n", "line 7: kind is \"quotient\"; it must be ratio, percent, db"},
        {nineDerived, "line 38: the set-up has 9 derived readings; it may have at most 8."},
        {two + "[combined]\ninterval_ms = 9\n", "line 7: interval_ms is \"9\"; it must be 10 to 3600000"},
        {two + "[combined]\ninterval_ms = 3600001\n", "line 7: interval_ms is \"3600001\""},
        {two + "[combined]\ninterval_ms = -100\n", "line 7: interval_ms is \"-100\""},
        {two + "[combined]\nfolder = /a\nfolder = /b\n",
         "line 8: folder is given twice in [combined] (first on line 7)"},
        {two + "[combined]\n[combined]\n", "line 7: a second [combined]"},
        {two + "[combined]\nfolder = /a\rb\n", "line 7: a carriage return or a NUL byte inside the line"},
    };
    // Each case checks only that its fragment appears in the message, and that the kind is
    // BadData.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<MeterSetup> parsed = ParseMeterSetup(c.text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().kind, Failure::BadData);
        EXPECT_NE(parsed.error().text.find(c.fragment), std::string::npos) << parsed.error().text;
    }
}

// What a set-up file could not give back as it is, or a set-up no file may
// hold, is refused before any text is made.
TEST(MeterSetupFormatTest, FormatRefusesWhatCouldNotBeReadBack) {
    // with copies TwoMeters and applies one change, so each case differs from a valid set-up in
    // just that change.
    const auto with = [](auto change) {
        MeterSetup setup = TwoMeters();
        change(setup);
        return setup;
    };
    struct Case {
        MeterSetup setup;
        std::string fragment;
    } cases[] = {
        {with([](MeterSetup& s) { s.meters[1].port = "/dev/ttyUSB1\nfocus = 1"; }), "meter 2: port holds a line end"},
        {with([](MeterSetup& s) {
             // The literal is split after \0 so that "11" is not read as part of an octal escape,
             // and the length 7 keeps the NUL and both digits.
             s.meters[0].serialNumber = std::string(
                 "2047\0"
                 "11",
                 7);
         }),
         "meter 1: serial holds a line end or a NUL byte"},
        {with([](MeterSetup& s) { s.combined.folder = "/data "; }), "folder begins or ends with a space"},
        {with([](MeterSetup& s) { s.meters[0].layout.mode = 7; }), "meter 1: the mode is 7"},
        {with([](MeterSetup& s) { s.focus = 2; }), "focus is meter 3, but the set-up lists 2 meters"},
        {with([](MeterSetup& s) { s.derived[0].b = 0; }), "derived reading 1: a and b are both meter 1"},
        {with([](MeterSetup& s) { s.combined.intervalMs = 5; }), "interval_ms is 5; it must be 10 to 3600000"},
        {with([](MeterSetup& s) { s.meters.clear(); }), "the set-up lists no meter"},
    };
    // focus = 2 is the third meter in the text's counting, and b = 0 equals a = 0, both meter 1;
    // so the messages use 1-based numbers.
    for (const Case& c : cases) {
        const Result<std::string> text = FormatMeterSetup(c.setup);
        ASSERT_FALSE(text.ok()) << c.fragment;
        EXPECT_EQ(text.error().kind, Failure::BadData);
        EXPECT_NE(text.error().text.find(c.fragment), std::string::npos) << text.error().text;
    }
}

TEST(MeterSetupFormatTest, HeadTellsASetUpFromALayoutRecord) {
    const auto bytes = [](const LayoutRecord& record) {
        const LayoutRecordBytes b = EncodeLayoutRecord(record);
        return std::string(b.begin(), b.end());
    };
    struct Case {
        std::string head;
        bool setup;
    } cases[] = {
        {FormatMeterSetup(TwoMeters()).value(), true},
        {"corvane-setup 2\n", true},  // a later version is a set-up, refused with its reason
        {"corvane-setup 1", true},
        {bytes(test::SampleRecord()), false},
        {bytes(WrittenRecord()), false},
        {"corvane-setup\n", false},
        {"corvane-setups 1\n", false},
        {"", false},
    };
    // "corvane-setup 2" still counts as a set-up, so a newer file is refused for its version. A
    // near-miss header, an empty string and a record's bytes do not count.
    for (const Case& c : cases) EXPECT_EQ(IsMeterSetupHead(c.head), c.setup) << c.head;
}

// Set-up files in a temporary folder of their own.
class MeterSetupFileTest : public ::testing::Test {
protected:
    // A folder that failed to appear stops the test before any path inside it is used.
    void SetUp() override { ASSERT_TRUE(folder_.Ok()); }
    std::string PathOf(const std::string& name) const { return folder_.File(name); }

    test::TempFolder folder_;
};

TEST_F(MeterSetupFileTest, WrittenSetUpReadsBackAndIsToldApart) {
    const std::string path = PathOf("bench.setup");
    // An existing file at the path checks that the write replaces it.
    test::WriteFile(path, "an older file in its place\n");
    ASSERT_TRUE(WriteMeterSetup(path, EightMeters()).ok());
    const Result<MeterSetup> read = ReadMeterSetup(path);
    ASSERT_TRUE(read.ok()) << read.error().text;
    EXPECT_EQ(read.value(), EightMeters());
    // Exactly one entry remains in the folder, so the write leaves no other file beside the
    // set-up.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 1);

    const std::string record = PathOf("one.dat");
    // A layout record written next to the set-up lets IsMeterSetupFile be tried on both kinds of
    // file.
    ASSERT_TRUE(WriteLayoutRecord(record, WrittenRecord(), WriteMode::Truncate).ok());
    EXPECT_TRUE(IsMeterSetupFile(path));
    EXPECT_FALSE(IsMeterSetupFile(record));
    EXPECT_FALSE(IsMeterSetupFile(PathOf("missing.setup")));
    EXPECT_FALSE(IsMeterSetupFile(folder_.Path()));

    // Given where one meter's settings are read, it is named, not taken for a record.
    const Result<LayoutRecord> asRecord = ReadLayoutRecord(path);
    ASSERT_FALSE(asRecord.ok());
    EXPECT_EQ(asRecord.error(),
              Fail(Failure::BadData, path + " is a set-up file of several meters, not a settings file of one."));
}

TEST_F(MeterSetupFileTest, ReadFaultsNameTheFile) {
    const std::string missing = PathOf("missing.setup");
    const Result<MeterSetup> none = ReadMeterSetup(missing);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), Fail(Failure::NotFound, missing + " was not found."));

    const std::string faulty = PathOf("faulty.setup");
    test::WriteFile(faulty, MetersText(1) + "[combined]\ninterval_ms = 1\n");
    const Result<MeterSetup> bad = ReadMeterSetup(faulty);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind, Failure::BadData);
    EXPECT_EQ(bad.error().text.rfind(faulty + ": line 5: interval_ms is \"1\"", 0), 0u) << bad.error().text;

    const std::string huge = PathOf("huge.setup");
    // One meter plus kLongestMeterSetup '#' characters is past the limit, and the whole file is
    // refused for its size.
    test::WriteFile(huge, MetersText(1) + std::string(kLongestMeterSetup, '#'));
    const Result<MeterSetup> tooLong = ReadMeterSetup(huge);
    ASSERT_FALSE(tooLong.ok());
    EXPECT_EQ(tooLong.error(), Fail(Failure::BadData, huge + " is over 1 MiB, too long for a set-up file."));

    // A FIFO in the file's place is refused at once, never waited on.
    const std::string fifo = PathOf("fifo.setup");
    // Opening a FIFO for reading blocks until a writer appears; the test expects a refusal instead
    // of a hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const Result<MeterSetup> notAFile = ReadMeterSetup(fifo);
    ASSERT_FALSE(notAFile.ok());
    EXPECT_EQ(notAFile.error(), Fail(Failure::BadData, fifo + " is not a regular file."));
    EXPECT_FALSE(IsMeterSetupFile(fifo));
}

TEST_F(MeterSetupFileTest, WriteFaultsNameTheFileAndLeaveNothing) {
    MeterSetup refused = TwoMeters();
    refused.meters[0].port = "/dev/ttyUSB0\n";
    const std::string path = PathOf("refused.setup");
    // A port holding a line end is refused before any file exists. The message starts with the
    // path and "was not written", and no file is left.
    const Status notWritten = WriteMeterSetup(path, refused);
    ASSERT_FALSE(notWritten.ok());
    EXPECT_EQ(notWritten.error().kind, Failure::BadData);
    EXPECT_EQ(notWritten.error().text.rfind(path + " was not written: meter 1: port", 0), 0u)
        << notWritten.error().text;
    EXPECT_FALSE(fs::exists(path));

    const std::string nowhere = PathOf("no-such-folder/bench.setup");
    // A missing parent folder gives ENOENT as an OsError whose text names the path.
    const Status write = WriteMeterSetup(nowhere, TwoMeters());
    ASSERT_FALSE(write.ok());
    EXPECT_EQ(write.error().kind, Failure::OsError);
    EXPECT_EQ(write.error().osCode, ENOENT);
    EXPECT_NE(write.error().text.find(nowhere), std::string::npos) << write.error().text;
}

}  // namespace
}  // namespace corvane
