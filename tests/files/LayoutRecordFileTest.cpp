/*
 * Exercises reading and writing one layout record on disk. It covers round trips and how short,
 * empty, missing, unreadable, implausible and recording files are reported. It also covers how a
 * longer file is read and rewritten, and where the default layout file lives. Each test works in
 * the fixture's own temporary folder and writes raw bytes with WriteBytes. Results come back as
 * Result or Status, whose errors carry a kind, a text naming the path and, for system faults, the
 * errno value. ScopedEnvironment lets the path tests steer DefaultLayoutPath through environment
 * variables.
 */
#include "files/LayoutRecordFile.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "files/DataFileLineWriter.h"
#include "files/LayoutRecordCodec.h"
#include "tests/files/LayoutRecordSamples.h"
#include "tests/support/Printers.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::SampleRecord;
using test::WrittenRecord;

// Settings files in a temporary folder of their own, removed afterwards.
class LayoutFileTest : public ::testing::Test {
protected:
    // A folder that failed to appear stops the test before any path inside it is used.
    void SetUp() override { ASSERT_TRUE(folder_.Ok()); }

    std::string PathOf(const std::string& name) const { return folder_.File(name); }

    static void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        // trunc makes each call replace the whole file, so a test can rewrite the same path with
        // shorter content.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<std::uint8_t> ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // istreambuf_iterator copies every byte unformatted, whitespace included; a file that
        // cannot be opened yields an empty vector.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A record followed by 224 bytes of other data.
    static std::vector<std::uint8_t> RecordWithTail(const LayoutRecord& record) {
        const LayoutRecordBytes head = EncodeLayoutRecord(record);
        std::vector<std::uint8_t> bytes(head.begin(), head.end());
        // The tail cycles through the 16 byte values 0xA0 to 0xAF, so any shift or overwrite of it
        // shows in a byte compare.
        for (int i = 0; i < 224; ++i) bytes.push_back(static_cast<std::uint8_t>(0xA0 + i % 16));
        return bytes;
    }

    test::TempFolder folder_;
};

// The record a read gave, or nothing when it failed.
std::optional<LayoutRecord> RecordIn(const std::string& path) {
    const Result<LayoutRecord> read = ReadLayoutRecord(path);
    // Turning the error into nullopt lets a test compare a read with an expected record in a
    // single EXPECT_EQ.
    if (!read.ok()) return std::nullopt;
    return read.value();
}

TEST_F(LayoutFileTest, SavedRecordLoadsAgain) {
    const std::string path = PathOf("settings.dat");
    ASSERT_TRUE(WriteLayoutRecord(path, WrittenRecord(), WriteMode::KeepTail).ok());
    // The path is new, so KeepTail has no tail to keep and the file holds just the 224-byte
    // record.
    EXPECT_EQ(fs::file_size(path), 224u);
    const Result<LayoutRecord> read = ReadLayoutRecord(path);
    ASSERT_TRUE(read.ok()) << read.error().text;
    EXPECT_EQ(read.value(), WrittenRecord());
}

TEST_F(LayoutFileTest, ShortFileGivesNoRecordAndNamesTheFile) {
    const std::string path = PathOf("short.dat");
    const LayoutRecordBytes bytes = EncodeLayoutRecord(SampleRecord());
    // Only the first 16 bytes are written, far short of 224.
    WriteBytes(path, {bytes.begin(), bytes.begin() + 16});
    const Result<LayoutRecord> read = ReadLayoutRecord(path);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), Fail(Failure::BadData, "An attempt was made to access " + path + " past its end."))
        << read.error().text;
    // A file that holds some bytes is not empty, even though it holds no record.
    EXPECT_FALSE(IsEmptyLayoutFile(path));

    // An empty file fails the same way, and only it counts as empty.
    const std::string empty = PathOf("empty.dat");
    WriteBytes(empty, {});
    const Result<LayoutRecord> emptyRead = ReadLayoutRecord(empty);
    ASSERT_FALSE(emptyRead.ok());
    EXPECT_EQ(emptyRead.error(), Fail(Failure::BadData, "An attempt was made to access " + empty + " past its end."))
        << emptyRead.error().text;
    EXPECT_TRUE(IsEmptyLayoutFile(empty));
    // A missing path and a folder are not counted as empty; of the paths tried, only the zero-byte
    // file is.
    EXPECT_FALSE(IsEmptyLayoutFile(PathOf("missing.dat")));
    EXPECT_FALSE(IsEmptyLayoutFile(folder_.Path()));
}

TEST_F(LayoutFileTest, MissingFileIsReportedAndNotCreated) {
    const std::string path = PathOf("missing.dat");
    const Result<LayoutRecord> read = ReadLayoutRecord(path);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), Fail(Failure::NotFound, path + " was not found.")) << read.error().text;
    // Looking for the file must not create it.
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(LayoutFileTest, UnreadablePathIsReportedWithItsReason) {
    // Opening a folder as a file fails with EISDIR. The test expects that value kept as osCode and
    // its strerror text placed next to the path.
    const Result<LayoutRecord> read = ReadLayoutRecord(folder_.Path());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, Failure::OsError);
    EXPECT_EQ(read.error().osCode, EISDIR);
    EXPECT_NE(read.error().text.find(folder_.Path()), std::string::npos) << read.error().text;
    EXPECT_NE(read.error().text.find(std::strerror(EISDIR)), std::string::npos) << read.error().text;

    const std::string nowhere = PathOf("no-such-folder/settings.dat");
    // A write into a folder that does not exist reports ENOENT the same way a read fault is
    // reported.
    const Status write = WriteLayoutRecord(nowhere, SampleRecord(), WriteMode::KeepTail);
    ASSERT_FALSE(write.ok());
    EXPECT_EQ(write.error().kind, Failure::OsError);
    EXPECT_EQ(write.error().osCode, ENOENT);
    EXPECT_NE(write.error().text.find(nowhere), std::string::npos) << write.error().text;
    EXPECT_NE(write.error().text.find(std::strerror(ENOENT)), std::string::npos) << write.error().text;
}

// A file this program could not have written is refused, naming the file
// and the field; read as stored, it shows what it holds.
TEST_F(LayoutFileTest, ImplausibleFilesAreRefused) {
    const std::string path = PathOf("noise.dat");
    // With every byte 0xFF, each float word is a NaN and each int word reads -1. The check names
    // the trigger level. ReadLayoutRecordAsStored returns the fields without those checks, so mode
    // shows -1.
    WriteBytes(path, std::vector<std::uint8_t>(kLayoutRecordSize, 0xFF));
    const Result<LayoutRecord> read = ReadLayoutRecord(path);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), Fail(Failure::BadData, path + ": the trigger level is not a number; it must be a number "
                                                          "between -1e10 and 1e10."))
        << read.error().text;
    const Result<LayoutRecord> stored = ReadLayoutRecordAsStored(path);
    ASSERT_TRUE(stored.ok()) << stored.error().text;
    EXPECT_EQ(stored.value().mode, -1);

    // The fixed seed gives the same 50 random files on every run, so any file that got through
    // would fail the same way each time.
    std::mt19937 random(7);
    for (int file = 0; file < 50; ++file) {
        std::vector<std::uint8_t> bytes(kLayoutRecordSize);
        for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
        WriteBytes(path, bytes);
        EXPECT_EQ(test::FailureOf(ReadLayoutRecord(path)), Failure::BadData) << "file " << file;
    }
}

// A recording chosen in place of a settings file is named for what it is,
// before any field is looked at: its digits would read as a rectangle.
TEST_F(LayoutFileTest, DataFilesAreRefusedAsRecordings) {
    DataFileLineWriter writer;
    StatisticsBlockFigures figures;
    figures.maximum = 0.0125;
    figures.average = 0.0123;
    const std::time_t lostAt = 1781519462;
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"raw readings",
         [&] {
             std::string text;
             // Forty raw readings 1e-5 apart, starting at 0.0123.
             for (int i = 0; i < 40; ++i) text += writer.RawLine(0.0123f + static_cast<float>(i) * 1e-5f);
             return text;
         }()},
        {"stamped readings after a gap",
         [&] {
             // A gap line between lostAt and lostAt + 7, then three stamped readings at 0, 0.1 and
             // 0.2.
             std::string text = writer.GapLine(lostAt, lostAt + 7, 7.2);
             for (int i = 0; i < 3; ++i) text += writer.StampedRawLine(i * 0.1, 0.0123f);
             return text;
         }()},
        {"statistics only", writer.StatisticsBlock(figures) + writer.StatisticsBlock(figures)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three cases share this path; WriteBytes truncates, so no bytes from an earlier case
        // remain.
        const std::string path = PathOf("recording.dat");
        WriteBytes(path, {c.text.begin(), c.text.end()});
        const Result<LayoutRecord> read = ReadLayoutRecord(path);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), Fail(Failure::BadData, path + " is a data file (a recording), not a settings file."))
            << read.error().text;
    }
}

TEST_F(LayoutFileTest, LongerFileIsReadForItsFirstRecordOnly) {
    const std::string path = PathOf("long.dat");
    WriteBytes(path, RecordWithTail(WrittenRecord()));
    // Only the first 224 bytes are decoded; the 224 tail bytes after them are left unread.
    EXPECT_EQ(RecordIn(path), WrittenRecord());
}

TEST_F(LayoutFileTest, SettingsKeepTheTailWhileTheDefaultLayoutIsTruncated) {
    LayoutRecord changed = WrittenRecord();
    changed.wavelength = 532;
    const std::vector<std::uint8_t> original = RecordWithTail(WrittenRecord());

    const std::string settings = PathOf("settings.dat");
    WriteBytes(settings, original);
    // KeepTail writes the changed record, wavelength 532, over the first 224 bytes and leaves the
    // tail as it was, so the file stays 448 bytes.
    ASSERT_TRUE(WriteLayoutRecord(settings, changed, WriteMode::KeepTail).ok());
    const std::vector<std::uint8_t> kept = ReadBytes(settings);
    ASSERT_EQ(kept.size(), 448u);
    EXPECT_EQ(DecodeLayoutRecord(kept), changed);
    EXPECT_TRUE(std::equal(kept.begin() + 224, kept.end(), original.begin() + 224));

    const std::string layout = PathOf("DefaultNelvo.dat");
    WriteBytes(layout, original);
    // Truncate drops the tail from the same starting file, leaving 224 bytes.
    ASSERT_TRUE(WriteLayoutRecord(layout, changed, WriteMode::Truncate).ok());
    EXPECT_EQ(fs::file_size(layout), 224u);
    EXPECT_EQ(RecordIn(layout), changed);
}

// Sets environment variables for one test and restores them afterwards.
class ScopedEnvironment {
public:
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            // setenv with overwrite 1 replaces any current value; a saved nullopt is put back by
            // removing the variable.
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const std::optional<std::string>& value) {
        // The old value is copied at once, since the pointer from getenv need not stay valid after
        // the setenv below.
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(LayoutFileTest, DefaultLayoutPathFollowsTheEnvironment) {
    ScopedEnvironment env;
    env.Set("CORVANE_LAYOUT_FILE", std::nullopt);
    env.Set("XDG_CONFIG_HOME", std::nullopt);
    // With neither override set, the path is built under HOME's .config folder.
    env.Set("HOME", folder_.Path());
    EXPECT_EQ(DefaultLayoutPath(), folder_.File(".config/Tarvento/DefaultNelvo.dat"));

    // XDG_CONFIG_HOME takes precedence over HOME.
    env.Set("XDG_CONFIG_HOME", PathOf("config"));
    EXPECT_EQ(DefaultLayoutPath(), PathOf("config/Tarvento/DefaultNelvo.dat"));

    // CORVANE_LAYOUT_FILE is used exactly as given, ahead of both others.
    env.Set("CORVANE_LAYOUT_FILE", PathOf("own.dat"));
    EXPECT_EQ(DefaultLayoutPath(), PathOf("own.dat"));
    // Working out the path creates no folder.
    EXPECT_FALSE(fs::exists(PathOf("config")));
}

TEST_F(LayoutFileTest, SavingTheDefaultLayoutCreatesItsFolder) {
    ScopedEnvironment env;
    env.Set("CORVANE_LAYOUT_FILE", std::nullopt);
    env.Set("XDG_CONFIG_HOME", PathOf("config"));
    const std::string path = PathOf("config/Tarvento/DefaultNelvo.dat");

    EXPECT_EQ(test::FailureOf(ReadLayoutRecord(DefaultLayoutPath())), Failure::NotFound);
    // The failed read of the default path leaves the config folder uncreated.
    EXPECT_FALSE(fs::exists(PathOf("config")));

    // WriteDefaultLayout must create config/Tarvento itself before writing the 224-byte record.
    const Status saved = WriteDefaultLayout(WrittenRecord());
    ASSERT_TRUE(saved.ok()) << saved.error().text;
    EXPECT_EQ(fs::file_size(path), 224u);
    EXPECT_EQ(RecordIn(path), WrittenRecord());
}

}  // namespace
}  // namespace corvane
