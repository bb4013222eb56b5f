#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/TickSource.h"
#include "measure/AcquisitionEngine.h"
#include "measure/SamplingSettings.h"
#include "protocol/DeviceState.h"
#include "tests/support/FakeTicks.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempFolder.h"

namespace corvane::test {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The lines of a data file without their CR LF; a last line without one is
// kept as it is, so that a torn line shows.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// An engine with a recording notifier, a fake clock and a folder for its files.
struct EngineRig {
    void SetEnergyMode(int mode) {
        engine.Store().Update([mode](DeviceState& s, DeviceMemoryImage&) { s.energyMode = mode; });
    }
    // sampleRate, period and its unit; then the number of periods (0 continuous).
    void Sample(int sampleRate, int periodValue, int periodUnit, int periods = 0, int timeStamp = 0) {
        SamplingSettings s;
        s.sampleRate = sampleRate;
        s.periodValue = periodValue;
        s.periodUnit = periodUnit;
        s.totalMode = periods > 0 ? 1 : 0;
        s.totalValue = periods > 0 ? periods : 1;
        s.timeStamp = timeStamp;
        engine.ApplySampling(s);
    }
    void Feed(int first, int last) {
        for (int v = first; v <= last; ++v) engine.NewValue(static_cast<float>(v));
    }
    std::string DataPath() const { return folder.File("data.dat"); }
    // What the data file holds once the engine's writer has tried every line queued so far.
    std::vector<std::string> DataLines() const {
        engine.WaitForDataFile();
        return Lines(ReadText(DataPath()));
    }

    RecordingNotifier notifier;
    FakeTicks ticks;
    AcquisitionEngine engine{notifier, ticks};
    TempFolder folder;
};

}  // namespace corvane::test
