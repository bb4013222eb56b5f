/*
 * Tests the data file the acquisition engine writes: reading lines and statistics blocks byte for
 * byte, appending to text already there, refusing targets that are not regular files, and keeping
 * text whose write failed until it can be written. EngineRig gives an engine with a settable tick
 * counter and a notifier that collects messages; Written waits for the engine's writer before
 * reading, so each check sees every queued line. DataFileAppender is also tested alone, for its
 * bound on kept bytes, its single message per failure and what a new recording does with text kept
 * for another file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/DataFileAppender.h"
#include "files/DataFileLineWriter.h"
#include "measure/AcquisitionEngine.h"
#include "tests/measure/EngineTestSupport.h"
#include "tests/support/CommaDecimalLocale.h"

namespace corvane {
namespace {

using test::EngineRig;
using test::ReadText;

// 0xFFFFFF00 is 2^32 minus 256, so the ticks for 1.5 s and about an hour later lie past the wrap,
// and correct stamps show elapsed time is counted across it.
constexpr std::uint32_t kStartTick = 0xFFFFFF00u;  // 256 ms before the counter wraps

// How long a call that must not wait is given before the test calls it stuck.
constexpr std::chrono::seconds kPatience{10};

// The data file once the engine's writer has tried every line queued so far.
std::string Written(const EngineRig& rig, const std::string& path) {
    // Reading before this returns could miss lines still waiting for the writer.
    rig.engine.WaitForDataFile();
    return ReadText(path);
}

TEST(DataFileTest, RawLinesByteForByte) {
    struct Case {
        const char* name;
        int energyMode, sampleRate, timeStamp;
        const char* expected;
    };
    // In power mode stamps go 0.1 s per value (0.100, 0.200, 0.300) whatever the ticks; only
    // energy mode takes them from the tick counter, so only that case shows the wrap.
    const Case cases[] = {
        {"power", 0, 0, 0, "0.100000001490\r\n0.250000000000\r\n-3.500000000000\r\n"},
        {"energy", 1, 0, 0, "0.100000001490\r\n0.250000000000\r\n-3.500000000000\r\n"},
        {"power, stamped", 0, 0, 1, "0.100\t0.100000001490\r\n0.200\t0.250000000000\r\n0.300\t-3.500000000000\r\n"},
        {"energy, stamped across the wrap", 1, 0, 1,
         "0.100\t0.100000001490\r\n1.500\t0.250000000000\r\n3600.123\t-3.500000000000\r\n"},
        // Ten values a second thinned to one: the 10th, 20th, 30th value.
        {"power, one a second, stamped", 0, 1, 1,
         "1.000\t0.100000001490\r\n2.000\t0.250000000000\r\n3.000\t-3.500000000000\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.SetEnergyMode(c.energyMode);
        rig.Sample(c.sampleRate, 10, 1, 0, c.timeStamp);
        rig.ticks.Set(kStartTick);
        ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), RecordingKind::Raw).ok());
        // 0.1f prints as 0.100000001490 because the float's exact value is shown to twelve
        // decimals.
        const float values[] = {0.1f, 0.25f, -3.5f};
        // 3600123 ms becomes the stamp 3600.123: milliseconds since the start, printed with three
        // decimals.
        const std::uint32_t after[] = {100, 1500, 3600123};  // ms since the start
        for (int i = 0; i < 3; ++i) {
            rig.ticks.Set(kStartTick + after[i]);
            // At sample rate 1 each value is fed ten times because only every tenth value is
            // written.
            const int repeat = c.sampleRate == 1 ? 10 : 1;
            for (int r = 0; r < repeat; ++r) rig.engine.NewValue(values[i]);
        }
        EXPECT_EQ(Written(rig, rig.DataPath()), c.expected);
    }
}

// StartStatistics opens a period, each value adds to it, and WriteStatistics appends the block to
// the file.
TEST(DataFileTest, StatisticsBlockByteForByte) {
    struct Case {
        std::vector<float> values;
        const char* expected;
    };
    // For 1, 2, 3: mean 2, population deviation sqrt(2/3) = 0.816496580928, RMS stability that
    // over the mean, 40.82 %, PTP stability (3 − 1) / 2 = 100 %; with no values the extremes print
    // Out and the rest 0.
    const Case cases[] = {
        {{1.0f, 2.0f, 3.0f},
         "Maximum: 3.000000000000\r\n"
         "Minimum: 1.000000000000\r\n"
         "Average: 2.000000000000\r\n"
         "STD deviation: 0.816496580928\r\n"
         "RMS stability: 40.824829046386 %\r\n"
         "PTP stability: 100.000000000000 %\r\n"},
        {{},
         "Maximum: Out\r\n"
         "Minimum: Out\r\n"
         "Average: 0.000000000000\r\n"
         "STD deviation: 0.000000000000\r\n"
         "RMS stability: 0.000000000000 %\r\n"
         "PTP stability: 0.000000000000 %\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.size());
        EngineRig rig;
        rig.engine.StartStatistics();
        for (const float v : c.values) rig.engine.NewValue(v);
        rig.engine.WriteStatistics(rig.DataPath());
        EXPECT_EQ(Written(rig, rig.DataPath()), c.expected);
        EXPECT_EQ(rig.engine.Snapshot().statistics.count, 0);  // the next period starts afresh
    }
}

// Only the maximum is set; 299999999.5 of either sign prints, while 3e8 of either sign, NaN and
// infinity print Out.
TEST(DataFileTest, ExtremesFromThreeHundredMillionOnAreOut) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* firstLine;
    };
    const Case cases[] = {
        {299999999.5, "Maximum: 299999999.500000000000\r\n"},
        {-299999999.5, "Maximum: -299999999.500000000000\r\n"},
        {3e8, "Maximum: Out\r\n"},
        {-3e8, "Maximum: Out\r\n"},
        {nan, "Maximum: Out\r\n"},
        {inf, "Maximum: Out\r\n"},
    };
    DataFileLineWriter formatter;
    for (const Case& c : cases) {
        Statistics stats;
        stats.maximum = c.value;
        // rfind from position 0 matches only at the start, so the block must begin with the
        // expected line.
        EXPECT_EQ(formatter.StatisticsBlock(DataFileFigures(stats)).rfind(c.firstLine, 0), 0u) << c.value;
    }
}

// Choosing the same file again goes on appending instead of truncating, so the earlier line and
// both values stay, in order.
TEST(DataFileTest, RecordingAppendsToWhatTheFileHeld) {
    EngineRig rig;
    test::WriteText(rig.DataPath(), "earlier\r\n");
    ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), RecordingKind::Raw).ok());
    rig.engine.NewValue(1.0f);
    ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), RecordingKind::Raw).ok());  // the same file chosen again
    rig.engine.NewValue(2.0f);
    EXPECT_EQ(Written(rig, rig.DataPath()), "earlier\r\n1.000000000000\r\n2.000000000000\r\n");
}

// A FIFO's open and write wait for a reader, for good if none comes; a device
// or a folder is no place for a data file. A link to a regular file is one.
TEST(DataFileTest, ARecordingStartsOnlyOnARegularFile) {
    struct Case {
        const char* name;
        void (*make)(const std::string& folder, const std::string& path);
        const char* refusedAs;  // what the refusal calls it; nullptr: the recording starts
    };
    const Case cases[] = {
        {"FIFO", [](const std::string&, const std::string& path) { ::mkfifo(path.c_str(), 0600); }, "a FIFO"},
        {"link to a FIFO",
         [](const std::string& folder, const std::string& path) {
             ::mkfifo((folder + "/pipe").c_str(), 0600);
             std::filesystem::create_symlink(folder + "/pipe", path);
         },
         "a FIFO"},
        {"device",
         [](const std::string&, const std::string& path) { std::filesystem::create_symlink("/dev/null", path); },
         "a character device"},
        {"folder", [](const std::string&, const std::string& path) { std::filesystem::create_directory(path); },
         "a folder"},
        {"nothing yet", [](const std::string&, const std::string&) {}, nullptr},
        {"link to a regular file",
         [](const std::string& folder, const std::string& path) {
             test::WriteText(folder + "/real.dat", "earlier\r\n");
             std::filesystem::create_symlink(folder + "/real.dat", path);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        const std::string path = rig.DataPath();
        c.make(rig.folder.Path(), path);
        // is_regular_file follows links, so the linked real.dat is read too; other targets are not
        // read.
        const std::string before = std::filesystem::is_regular_file(path) ? ReadText(path) : "";
        const Status started = rig.engine.StartSaving(path, RecordingKind::Raw);
        // Feed(a, b) gives the values a through b, as the expected lines show.
        rig.Feed(1, 2);
        if (c.refusedAs == nullptr) {
            ASSERT_TRUE(started.ok()) << started.error().text;
            EXPECT_EQ(Written(rig, path), before + "1.000000000000\r\n2.000000000000\r\n");
            // The path still resolves to a regular file afterwards: the write went through the
            // link, not in place of it.
            EXPECT_TRUE(std::filesystem::is_regular_file(path));
            continue;
        }
        ASSERT_FALSE(started.ok());
        EXPECT_EQ(started.error().kind, Failure::Refused);
        EXPECT_EQ(started.error().text,
                  "Cannot record to " + path + ": it is " + c.refusedAs + ", not a regular file.");
        // A refusal leaves no recording, no file path, no fault and no message; only the returned
        // status tells of it.
        EXPECT_FALSE(rig.engine.Snapshot().Recording());
        EXPECT_EQ(rig.engine.Snapshot().acquisition.filePath, "");
        rig.engine.WaitForDataFile();
        EXPECT_TRUE(rig.engine.RecordingFault().ok());
        EXPECT_TRUE(rig.notifier.Messages().empty());
    }
}

// A file that turns into a FIFO while a recording runs: its open must not wait
// for a reader, nor may anything reach a reader's pipe; the line is kept.
TEST(DataFileTest, AFifoInPlaceOfTheFileIsNeverWaitedFor) {
    // Run without a reader and with one opened non-blocking, since with a reader a plain open for
    // writing would succeed and bytes could reach the pipe.
    for (const bool withReader : {false, true}) {
        SCOPED_TRACE(withReader ? "with a reader" : "without a reader");
        const test::TempFolder folder;
        const std::string path = folder.File("data.dat");
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        const int reader = withReader ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        DataFileAppender appender;
        // The append runs on its own thread so an open that waits cannot hang the test; kPatience
        // bounds the wait.
        std::future<Status> appended = std::async(std::launch::async, [&] { return appender.Append(path, "1.5\r\n"); });
        if (appended.wait_for(kPatience) != std::future_status::ready) {
            const int rescue = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // lets the open return
            appended.wait();
            ::close(rescue);
            FAIL() << "the append waits for a reader of the FIFO";
        }
        const Status status = appended.get();
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().kind, Failure::Refused);
        EXPECT_EQ(status.error().text, "Cannot write " + path + ": not a regular file");
        EXPECT_EQ(appender.PendingBytes(), 5u);  // kept for when the file is one again
        if (withReader) {
            char byte = 0;
            EXPECT_EQ(::read(reader, &byte, 1), 0);  // empty, and no longer open for writing
            ::close(reader);
        }
    }
}

// Each case makes the folder unusable, records five values, expects one message and an OsError
// fault while recording goes on, then mends the folder and expects all seven values in order, the
// fault gone and no new message.
TEST(DataFileTest, FailedWritesAreKeptToldOnceAndWrittenInOrderLater) {
    struct Case {
        const char* name;
        const char* reason;
        int osCode;
        void (*breakIt)(const std::string& folder);
        void (*mend)(const std::string& folder);
    };
    const Case cases[] = {
        {"missing folder", "No such file or directory", ENOENT, [](const std::string&) {},
         [](const std::string& folder) { std::filesystem::create_directory(folder); }},
        {"folder is a regular file", "Not a directory", ENOTDIR,
         [](const std::string& folder) { test::WriteText(folder, "in the way"); },
         [](const std::string& folder) {
             std::filesystem::remove(folder);
             std::filesystem::create_directory(folder);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        const std::string folder = rig.folder.File("sub");
        const std::string path = folder + "/data.dat";
        // The missing folder case does nothing here: sub does not exist yet.
        c.breakIt(folder);
        ASSERT_TRUE(rig.engine.StartSaving(path, RecordingKind::Raw).ok());
        rig.Feed(1, 5);
        rig.engine.WaitForDataFile();

        // One message though five writes failed.
        ASSERT_EQ(rig.notifier.Messages().size(), 1u);
        EXPECT_NE(rig.notifier.Messages()[0].find(path), std::string::npos);
        EXPECT_NE(rig.notifier.Messages()[0].find(c.reason), std::string::npos);
        const Status fault = rig.engine.RecordingFault();
        ASSERT_FALSE(fault.ok());
        EXPECT_EQ(fault.error().kind, Failure::OsError);
        EXPECT_EQ(fault.error().osCode, c.osCode);
        EXPECT_NE(fault.error().text.find(path), std::string::npos);
        EXPECT_NE(fault.error().text.find(c.reason), std::string::npos);
        // Failed writes do not stop the recording; their lines are kept.
        EXPECT_TRUE(rig.engine.Snapshot().Recording());

        c.mend(folder);
        rig.Feed(6, 7);
        EXPECT_EQ(test::Lines(Written(rig, path)),
                  (std::vector<std::string>{"1.000000000000", "2.000000000000", "3.000000000000", "4.000000000000",
                                            "5.000000000000", "6.000000000000", "7.000000000000"}));
        EXPECT_TRUE(rig.engine.RecordingFault().ok());
        EXPECT_EQ(rig.notifier.Messages().size(), 1u);

        // A new recording is told of its own first failure.
        ASSERT_TRUE(rig.engine.StartSaving(rig.folder.File("gone/data.dat"), RecordingKind::Raw).ok());
        // gone does not exist, so these writes fail, and a second message shows telling once is
        // per recording, not per engine.
        rig.Feed(8, 9);
        rig.engine.WaitForDataFile();
        EXPECT_EQ(rig.notifier.Messages().size(), 2u);
    }
}

// With a bound of 10 bytes, the 7 kept bytes plus 8 more would pass it, so the whole second text
// is dropped and 7 stay kept.
TEST(DataFileTest, KeptTextIsBoundedAndDropsWholeTexts) {
    const test::TempFolder folder;
    const std::string path = folder.File("sub/data.dat");
    DataFileAppender appender(10);
    EXPECT_FALSE(appender.Append(path, "12345\r\n").ok());   // kept
    EXPECT_TRUE(appender.TakeMessage().has_value());         // and told
    EXPECT_FALSE(appender.Append(path, "abcdef\r\n").ok());  // beyond the bound: dropped
    EXPECT_FALSE(appender.TakeMessage().has_value());        // told once
    EXPECT_EQ(appender.PendingBytes(), 7u);

    std::filesystem::create_directory(folder.File("sub"));
    EXPECT_TRUE(appender.Append(path, "x\r\n").ok());
    EXPECT_EQ(ReadText(path), "12345\r\nx\r\n");
    ASSERT_FALSE(appender.Fault().ok());  // the file lacks the dropped line for good
    EXPECT_EQ(appender.Fault().error().kind, Failure::BadData);
    // 8 bytes is the size of the dropped "abcdef\r\n", and the fault stays because the file lacks
    // it.
    EXPECT_NE(appender.Fault().error().text.find("8 bytes"), std::string::npos) << appender.Fault().error().text;
}

// Text kept for the old file is tried once when a new recording begins; the folder is still
// missing, so it is given up.
TEST(DataFileTest, TextKeptForAnotherFileIsTriedOnceMoreThenGivenUpAndTold) {
    const test::TempFolder folder;
    const std::string unwritable = folder.File("sub/data.dat");
    DataFileAppender appender;
    EXPECT_FALSE(appender.Append(unwritable, "12345\r\n").ok());
    EXPECT_TRUE(appender.TakeMessage().has_value());

    const Status begun = appender.BeginRecording(folder.File("next.dat"));
    ASSERT_FALSE(begun.ok());
    // The status reports the old file's loss (ENOENT, 7 bytes), not a fault of next.dat, and the
    // same text is handed out as the message.
    EXPECT_EQ(begun.error().osCode, ENOENT);
    EXPECT_NE(begun.error().text.find("7 bytes"), std::string::npos) << begun.error().text;
    EXPECT_EQ(appender.TakeMessage(), begun.error().text);
    EXPECT_EQ(appender.PendingBytes(), 0u);
    EXPECT_TRUE(appender.Fault().ok());  // the new recording's file has lost nothing

    EXPECT_TRUE(appender.Append(folder.File("next.dat"), "x\r\n").ok());
    EXPECT_EQ(ReadText(folder.File("next.dat")), "x\r\n");
    // That failure was already told through TakeMessage, so no further message is left.
    EXPECT_FALSE(appender.TakeMessage().has_value());
}

// Skipped, not failed, when no comma-decimal locale is installed, since the check would prove
// nothing then.
TEST(DataFileTest, NumbersUseADecimalPointUnderACommaLocale) {
    const test::CommaDecimalLocale locale;
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    EngineRig rig;
    rig.Sample(0, 10, 1, 0, 1);
    ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), RecordingKind::Both).ok());
    rig.engine.NewValue(0.5f);
    rig.engine.WriteStatistics(rig.DataPath());
    const std::vector<std::string> lines = test::Lines(Written(rig, rig.DataPath()));
    // RecordingKind::Both writes the stamped reading and the six statistics lines, seven in all.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "0.100\t0.500000000000");
    // Index 3 is the Average line, after the reading, Maximum and Minimum.
    EXPECT_EQ(lines[3], "Average: 0.500000000000");
}

}  // namespace
}  // namespace corvane
