/*
 * Checks the recording status texts. RecordingPaneText builds the pane line from an engine
 * snapshot, the current millisecond tick and a write status. That line holds the elapsed time as
 * h:mm:ss, the line count in the singular for one, and the file name without its folder. A failed
 * status replaces the line with its message, and a snapshot without a recording gives an empty
 * text whatever the status. RecordingSavedText and RecordingReplacedText give the closing messages
 * with full paths.
 */
#include "presentation/RecordingPane.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Builds a snapshot that counts as recording, with saving and raw saving on and a recording pair
// of start tick and line count. The path defaults to empty, which leaves out the "to" part.
EngineSnapshot RecordingSince(std::uint32_t startTick, std::int64_t lines, std::string path = {}) {
    EngineSnapshot snapshot;
    snapshot.acquisition.filePath = std::move(path);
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
    // The expected times need now − start taken in unsigned 32-bit arithmetic and truncated to
    // whole seconds. 6999 − 5000 = 1999 ms shows 0:00:01, and from 0xFFFFF000 to 6000 the
    // difference wraps to 4096 + 6000 = 10096 ms, shown 0:00:10.
    for (const Case& c : cases) {
        EXPECT_EQ(RecordingPaneText(RecordingSince(c.startTick, c.lines), c.now, Success()), c.text);
    }
}

TEST(RecordingPane, NamesTheFileWithoutItsFolder) {
    EXPECT_EQ(RecordingPaneText(RecordingSince(0, 2, "/home/ana/runs/arm B.dat"), 61000, Success()),
              "Recording 0:01:01, 2 lines to arm B.dat");
    EXPECT_EQ(RecordingPaneText(RecordingSince(0, 2, "run.dat"), 0, Success()),
              "Recording 0:00:00, 2 lines to run.dat");
    // The trailing true drops the leading word "Recording".
    EXPECT_EQ(RecordingPaneText(RecordingSince(0, 2, "run.dat"), 0, Success(), true), "0:00:00, 2 lines to run.dat");
}

TEST(RecordingPane, TheEndOfARecordingSaysWhatWasSavedWhere) {
    EXPECT_EQ(RecordingSavedText(620, "/home/ana/run.dat"), "Saved 620 lines to /home/ana/run.dat");
    EXPECT_EQ(RecordingSavedText(1, "/tmp/a.dat"), "Saved 1 line to /tmp/a.dat");
    EXPECT_EQ(RecordingReplacedText("/tmp/a.dat", "/tmp/b.dat"),
              "The recording to /tmp/a.dat has ended; now recording to /tmp/b.dat");
}

TEST(RecordingPane, AFileThatCannotBeWrittenShowsWhy) {
    const Status fault = Fail(Failure::OsError, "Cannot write /mnt/full/run.dat: No space left on device", 28);
    // Only the status message reaches the pane; the time, the count and the code 28 are not shown.
    EXPECT_EQ(RecordingPaneText(RecordingSince(0, 10), 1000, fault),
              "Cannot write /mnt/full/run.dat: No space left on device");
}

TEST(RecordingPane, EmptyWithoutARecording) {
    const Status fault = Fail(Failure::OsError, "Cannot write x", 5);
    // A default snapshot holds no recording, so even a failure shows nothing.
    EXPECT_EQ(RecordingPaneText(EngineSnapshot{}, 1000, fault), "");
    EXPECT_EQ(RecordingPaneText(EngineSnapshot{}, 1000, Success()), "");
}

}  // namespace
}  // namespace corvane
