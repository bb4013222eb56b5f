#include "presentation/RecordingPane.h"

#include <cstdio>

namespace corvane {

std::string RecordingPaneText(const EngineSnapshot& snapshot, std::uint32_t nowTick, const Status& fault) {
    if (!snapshot.Recording()) return {};
    if (!fault.ok()) return fault.error().text;
    // The tick wraps after 49 days; the difference taken in 32 bits does not.
    const std::uint32_t seconds = static_cast<std::uint32_t>(nowTick - snapshot.recording.startTick) / 1000;
    const long long lines = snapshot.recording.lines;
    char text[80];
    std::snprintf(text, sizeof text, "Recording %u:%02u:%02u, %lld %s", seconds / 3600, seconds / 60 % 60, seconds % 60,
                  lines, lines == 1 ? "line" : "lines");
    return text;
}

}  // namespace corvane
