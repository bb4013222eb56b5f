/*
 * Checks that a combined recording writes one CSV row per 100 ms of elapsed time across several
 * meters, with derived ratio and difference columns, and that it refuses a file that already holds
 * data. The first test feeds readings through Take on a tick clock and a wall clock the test
 * controls, so every row and timestamp is known in advance. The third test attaches live sessions
 * on virtual meters and unplugs one of them. It then checks that the rows keep their 100 ms steps
 * and that only that meter's cells go empty. CsvLines and Fields split the written text back into
 * rows and cells.
 */
#include "session/CombinedRecording.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "files/CombinedFileFormat.h"
#include "session/MeterSession.h"
#include "sim/VirtualMeter.h"
#include "tests/measure/EngineTestSupport.h"
#include "tests/support/FakeTicks.h"
#include "tests/support/FastSessionTimings.h"
#include "tests/support/Recorders.h"
#include "tests/support/RecordingObserver.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

using namespace std::chrono;

// Splits on newlines with getline, so the file's final newline adds no empty last line; lines[0]
// is the header.
std::vector<std::string> CsvLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Splits on every comma with no quoting, keeping empty cells: ",1,," gives four fields "", "1",
// "", "".
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
        fields.push_back(line.substr(start, comma - start));
    }
    // The text after the last comma is always pushed, so a line without a comma still gives one
    // field.
    fields.push_back(line.substr(start));
    return fields;
}

// Readings fed as the listeners would, on a clock the test moves: the rows
// are the same whenever the recording's thread happens to wake.
TEST(CombinedRecordingTest, RowsOfKnownStreamsOnAClockTheTestMoves) {
    test::TempFolder dir;
    test::RecordingNotifier notifier;
    // Ticks start at 1000, the tick the recording starts on, so a reading at tick 1020 is 20 ms in
    // and falls in the first row, [0, 100).
    test::FakeTicks ticks(1000);
    const system_clock::time_point wall = system_clock::now();
    CombinedRecordingOptions options;
    options.ticks = &ticks;
    // A fixed wall clock makes each row's local_time exactly wall plus the row's offset, which the
    // expected text rebuilds with CombinedLocalTime.
    options.clock = [wall] { return wall; };
    // The indices name columns 0 and 1; the header shows the second column over the first
    // (204712/204711) and the second minus the first.
    options.derived = {{DerivedKind::Ratio, 0, 1}, {DerivedKind::Difference, 0, 1}};
    CombinedRecording recording(notifier, options);
    const std::string path = dir.File("combined.csv");
    ASSERT_TRUE(recording.Start(path, {{"204711", "W"}, {"204712", "W"}}).ok());

    // The tick is set before Take, so each reading lands in the interval of that tick.
    const auto at = [&](std::uint32_t tick, std::size_t meter, double value) {
        ticks.Set(tick);
        recording.Take(meter, value);
    };
    at(1020, 0, 0.5);
    at(1080, 1, 1.5);  // [0, 100): B/A = 1.5 / 0.5 = 3, B-A = 1
    at(1130, 1, 2.0);  // [100, 200): B alone, so neither derived reading
    at(1350, 0, 0.25);
    at(1390, 1, 0.5);  // [200, 300) nothing; [300, 400): 0.5 / 0.25 = 2, 0.25
    at(1410, 0, 1.0);  // the interval running at the end
    // Stop at tick 1420 still writes the interval [400, 500), which holds only the 1.0 from meter
    // 0, so both derived cells are empty.
    ticks.Set(1420);
    recording.Stop();

    const auto local = [&](int ms) { return CombinedLocalTime(wall + milliseconds(ms)); };
    EXPECT_EQ(test::ReadText(path),
              "elapsed_s,local_time,204711 (W),204712 (W),204712/204711,204712-204711\n"
              "0.000," +
                  local(0) +
                  ",0.5,1.5,3,1\n"
                  "0.100," +
                  local(100) +
                  ",,2,,\n"
                  "0.200," +
                  local(200) +
                  ",,,,\n"
                  "0.300," +
                  local(300) +
                  ",0.25,0.5,2,0.25\n"
                  "0.400," +
                  local(400) + ",1,,,\n");
    // Five rows: the [200, 300) interval had no readings but is still written, with all cells
    // empty.
    EXPECT_EQ(recording.Rows(), 5u);
    EXPECT_TRUE(recording.Fault().ok());
    EXPECT_TRUE(notifier.Messages().empty());
}

TEST(CombinedRecordingTest, AFileThatHoldsDataIsRefusedAndKept) {
    test::TempFolder dir;
    test::RecordingNotifier notifier;
    const std::string path = dir.File("combined.csv");
    test::WriteText(path, "earlier\n");
    // Default options: the refusal happens in Start, before any clock or reading is involved.
    CombinedRecording recording(notifier);
    const Status started = recording.Start(path, {{"204711", "W"}});
    ASSERT_FALSE(started.ok());
    EXPECT_NE(started.error().text.find("holds data already"), std::string::npos);
    // The refused file keeps its earlier content unchanged.
    EXPECT_EQ(test::ReadText(path), "earlier\n");
}

// Members are destroyed in reverse order, so the session goes before the observer it reports to
// and before the meter it is connected to.
struct Meter {
    explicit Meter(sim::MeterConfig config) : meter(config) {}
    sim::VirtualMeter meter;
    test::RecordingObserver observer;
    std::unique_ptr<MeterSession> session;
};

// Steady meters with readings every 20 ms, so each 100 ms row can take a value from every
// connected meter.
sim::MeterConfig Config(sim::HeadKind head, const std::string& serial, double level) {
    sim::MeterConfig config = sim::MeterConfig::Steady();
    config.head = head;
    config.imageText = serial;
    config.serialNumber = "S/N:" + serial;
    config.level = level;
    config.readingPeriod = milliseconds(20);
    config.pulsePeriod = milliseconds(40);
    return config;
}

// Three meters on their own sessions, one of them an energy head; the second
// is unplugged while recording, and the rows go on without a gap, its cells
// empty, the others' still filled.
TEST(CombinedRecordingTest, AMeterUnpluggedLeavesEmptyCellsAndTheRowsGoOn) {
    std::vector<std::unique_ptr<Meter>> meters;
    meters.push_back(std::make_unique<Meter>(Config(sim::HeadKind::Power, "204711", 0.01)));
    meters.push_back(std::make_unique<Meter>(Config(sim::HeadKind::Power, "204712", 0.03)));
    meters.push_back(std::make_unique<Meter>(Config(sim::HeadKind::Energy, "204713", 0.002)));
    std::vector<CombinedMeter> columns;
    for (auto& m : meters) {
        ASSERT_TRUE(m->meter.Start()) << m->meter.ErrorText();
        m->session = std::make_unique<MeterSession>(m->observer, test::FastSessionTimings());
        ASSERT_TRUE(m->session->Connect(m->meter.DevicePath()).get().ok());
        const DeviceState state = m->session->State();
        // An energy-mode head gets unit J and the others W, which is why the third header column
        // reads "204713 (J)".
        columns.push_back({state.serialNumber, state.energyMode ? "J" : "W"});
    }
    test::TempFolder dir;
    test::RecordingNotifier notifier;
    CombinedRecordingOptions options;
    options.derived = {{DerivedKind::Ratio, 0, 1}};
    CombinedRecording recording(notifier, options);
    const std::string path = dir.File("combined.csv");
    ASSERT_TRUE(recording.Start(path, columns).ok());
    // Column i is fed by meter i's session, in the same order as the columns passed to Start.
    for (std::size_t i = 0; i < meters.size(); ++i) recording.Attach(i, *meters[i]->session);

    // Polls for up to 1000 × 10 ms = 10 s and reports whether the recording reached the asked-for
    // row count.
    const auto waitForRows = [&](std::uint64_t rows) {
        for (int i = 0; i < 1000 && recording.Rows() < rows; ++i) std::this_thread::sleep_for(milliseconds(10));
        return recording.Rows() >= rows;
    };
    ASSERT_TRUE(waitForRows(8));
    meters[1]->meter.GoAway();
    // The row count is taken only after the observer hears "lost", so the 8 rows awaited next all
    // come after the loss.
    ASSERT_TRUE(meters[1]->observer.WaitFor("lost", milliseconds(3000)));
    const std::uint64_t rowsAtLoss = recording.Rows();
    ASSERT_TRUE(waitForRows(rowsAtLoss + 8));
    recording.Stop();
    const std::vector<std::string> lines = CsvLines(test::ReadText(path));

    ASSERT_GE(lines.size(), 1 + rowsAtLoss + 8);
    EXPECT_EQ(lines[0], "elapsed_s,local_time,204711 (W),204712 (W),204713 (J),204712/204711");
    // Rounds to whole milliseconds, so a parsed value such as 0.3 s compares exactly as 300 ms.
    const auto elapsedMs = [&](std::size_t row) { return std::lround(std::stod(Fields(lines[row])[0]) * 1000); };
    int bothPowerMeters = 0;
    for (std::size_t row = 1; row < lines.size(); ++row) {
        SCOPED_TRACE(lines[row]);
        const std::vector<std::string> f = Fields(lines[row]);
        ASSERT_EQ(f.size(), 6u);
        if (row > 1) {
            EXPECT_EQ(elapsedMs(row) - elapsedMs(row - 1), 100);  // no gap, whatever was lost
        }
        // A cell is either empty or the meter's steady level, written exactly as configured.
        EXPECT_TRUE(f[2].empty() || f[2] == "0.01");
        EXPECT_TRUE(f[3].empty() || f[3] == "0.03");
        EXPECT_TRUE(f[4].empty() || f[4] == "0.002");
        // B/A = 0.03 / 0.01 where both gave a reading (to 7 digits), else nothing.
        if (!f[2].empty() && !f[3].empty()) {
            ++bothPowerMeters;
            EXPECT_EQ(f[5], "3");
        } else {
            EXPECT_EQ(f[5], "");
        }
    }
    EXPECT_GT(bothPowerMeters, 0);
    // The last rows, made after the loss: the unplugged meter's cells empty,
    // the others' not all empty.
    int firstMeterAfterLoss = 0;
    int energyMeterAfterLoss = 0;
    // The last five rows all come after the loss, because at least 8 rows were awaited after
    // rowsAtLoss.
    for (std::size_t row = lines.size() - 5; row < lines.size(); ++row) {
        const std::vector<std::string> f = Fields(lines[row]);
        EXPECT_EQ(f[3], "") << lines[row];
        firstMeterAfterLoss += f[2].empty() ? 0 : 1;
        energyMeterAfterLoss += f[4].empty() ? 0 : 1;
    }
    EXPECT_GT(firstMeterAfterLoss, 0);
    EXPECT_GT(energyMeterAfterLoss, 0);
    EXPECT_TRUE(recording.Fault().ok());
}

}  // namespace
}  // namespace corvane
