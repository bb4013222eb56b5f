#include "presentation/RecordingPane.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace corvane {
namespace {

EngineSnapshot RecordingSince(std::uint32_t startTick, std::int64_t lines) {
    EngineSnapshot snapshot;
    snapshot.acquisition.savingActive = 1;
    snapshot.acquisition.saveRaw = 1;
    snapshot.recording = {startTick, lines};
    return snapshot;
}

TEST(RecordingPane, ShowsTheTimeRunAndTheLinesWritten) {
    struct Case {
        std::uint32_t startTick;
        std::uint32_t now;
        std::int64_t lines;
        std::string text;
    } cases[] = {
        {5000, 5000, 0, "Recording 0:00:00, 0 lines"},
        {5000, 6999, 1, "Recording 0:00:01, 1 line"},
        {5000, 5000 + 3725000, 37250, "Recording 1:02:05, 37250 lines"},
        {0, 30u * 3600 * 1000, 1080000, "Recording 30:00:00, 1080000 lines"},  // no wrap at a day
        {0xFFFFF000u, 6000, 60, "Recording 0:00:10, 60 lines"},                // across the tick's wrap
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecordingPaneText(RecordingSince(c.startTick, c.lines), c.now, Success()), c.text);
    }
}

TEST(RecordingPane, AFileThatCannotBeWrittenShowsWhy) {
    const Status fault = Fail(Failure::OsError, "Cannot write /mnt/full/run.dat: No space left on device", 28);
    EXPECT_EQ(RecordingPaneText(RecordingSince(0, 10), 1000, fault),
              "Cannot write /mnt/full/run.dat: No space left on device");
}

TEST(RecordingPane, EmptyWithoutARecording) {
    const Status fault = Fail(Failure::OsError, "Cannot write x", 5);
    EXPECT_EQ(RecordingPaneText(EngineSnapshot{}, 1000, fault), "");
    EXPECT_EQ(RecordingPaneText(EngineSnapshot{}, 1000, Success()), "");
}

}  // namespace
}  // namespace corvane
