#pragma once

#include <cstdint>

#include "measure/MonitorAcquisition.h"
#include "measure/Statistics.h"
#include "measure/ViewChoices.h"

namespace corvane {

// How far the latest recording has come: when it began (the ms tick) and
// the lines it has handed to its data file since.
struct RecordingProgress {
    std::uint32_t startTick = 0;
    std::int64_t lines = 0;
};

// A consistent copy of the acquisition engine's state for the displays, the
// reports and the status bar, taken under the engine's lock in one go.
struct EngineSnapshot {
    Statistics statistics;
    MonitorAcquisition acquisition;
    float rawValue = 0.0f;  // the latest value received, before thinning
    ViewChoices view;
    int energyMode = 0;  // from DeviceState: 1 while readings are pulse energies
    RecordingProgress recording;
    // The reading history's number of the first reading of the latest
    // statistics run (0 before any run).
    std::uint64_t statisticsRunStart = 0;

    // Any of the three recording flags is set: the status bar shows "REC".
    bool Recording() const {
        return acquisition.savingActive != 0 || acquisition.saveRaw != 0 || acquisition.saveStatistics != 0;
    }
};

}  // namespace corvane
