/*
 * Builds the status bar's recording texts: the running pane's elapsed time, line count and file
 * name, or its fault, and the messages shown when a recording ends or is replaced.
 */
#include "presentation/RecordingPane.h"

#include <cstdio>

namespace corvane {
namespace {

// Singular only for exactly one: "0 lines", "1 line", "2 lines".
std::string Lines(std::int64_t lines) { return std::to_string(lines) + (lines == 1 ? " line" : " lines"); }

}  // namespace

std::string RecordingPaneText(const EngineSnapshot& snapshot, std::uint32_t nowTick, const Status& fault, bool brief) {
    if (!snapshot.Recording()) return {};
    // While a recording runs, a fault replaces the whole pane text.
    if (!fault.ok()) return fault.error().text;
    // The tick wraps after 49 days; the difference taken in 32 bits does not.
    const std::uint32_t seconds = static_cast<std::uint32_t>(nowTick - snapshot.recording.startTick) / 1000;
    char time[32];
    // For example, 3723000 ms since the start gives 3723 s, written "1:02:03"; the hours do not
    // wrap at 24.
    std::snprintf(time, sizeof time, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    std::string text = (brief ? std::string() : "Recording ") + time + ", " + Lines(snapshot.recording.lines);
    const std::string name = FileNameOf(snapshot.acquisition.filePath);
    if (!name.empty()) text += " to " + name;
    return text;
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RecordingSavedText(std::int64_t lines, const std::string& path) {
    return "Saved " + Lines(lines) + " to " + path;
}

std::string RecordingReplacedText(const std::string& endedPath, const std::string& newPath) {
    return "The recording to " + endedPath + " has ended; now recording to " + newPath;
}

}  // namespace corvane
