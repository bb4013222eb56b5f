#pragma once

#include <cstdint>
#include <string>

#include "base/Result.h"
#include "measure/EngineSnapshot.h"

namespace corvane {

// The status bar's recording pane, so a user can see from across the room
// that a recording is alive: while one runs, how long it has run, how many
// lines it has written and the name of its file ("Recording 1:02:03, 37230
// lines to run.dat"; the folder is left to the pane's tool tip); while its
// file cannot be written, why not (the fault names the file and the reason).
// Empty while no recording runs. Brief leaves out the word "Recording" (the
// "REC" pane says it) for a narrow window: "1:02:03, 37230 lines to run.dat".
std::string RecordingPaneText(const EngineSnapshot& snapshot, std::uint32_t nowTick, const Status& fault,
                              bool brief = false);

// The last part of a path: "run.dat" of "/home/ana/run.dat".
std::string FileNameOf(const std::string& path);

// What the status bar says when a recording has ended: "Saved 620 lines to
// /home/ana/run.dat".
std::string RecordingSavedText(std::int64_t lines, const std::string& path);

// What the status bar says when a new recording replaced one that ran: the
// first has ended, and where it was.
std::string RecordingReplacedText(const std::string& endedPath, const std::string& newPath);

}  // namespace corvane
