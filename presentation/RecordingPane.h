#pragma once

#include <cstdint>
#include <string>

#include "base/Result.h"
#include "measure/EngineSnapshot.h"

namespace corvane {

// The status bar's recording pane, so a user can see from across the room
// that a recording is alive: while one runs, how long it has run and how
// many lines it has written ("Recording 1:02:03, 37230 lines"); while its
// file cannot be written, why not (the fault names the file and the reason).
// Empty while no recording runs.
std::string RecordingPaneText(const EngineSnapshot& snapshot, std::uint32_t nowTick, const Status& fault);

}  // namespace corvane
