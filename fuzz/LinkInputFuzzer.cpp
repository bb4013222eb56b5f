// Fuzz target: the meter's byte stream into the link. The bytes go through
// MeterLink::TakeInput in reads of the size the receive pump takes, with one
// command pending, so that every line reaches the reading sink and that
// command's reply handler (the command is made pending again each time a
// reply completes it).
//
// The input:
//   byte 0    the pending command: a row of the response table, a command
//             the table does not know, or none (see PendingCommandName)
//   byte 1    low four bits: the length of the command's argument;
//             high four bits: the size of each read (kReadSizes)
//   then      the argument, then the stream the meter sends.
//
// What must hold whatever arrives: every reading the sink gets is finite; a
// text taken from a line is no longer than a line can be (the receive
// buffer's limit and one read); with no command pending the device state and
// memory image stay as they were and the user is told nothing.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <tuple>

#include "base/Notifier.h"
#include "protocol/DeviceStateStore.h"
#include "protocol/MeterLink.h"
#include "protocol/ReadingSink.h"
#include "protocol/ReceiveBuffer.h"
#include "protocol/ReplyHandlers.h"

namespace {

using corvane::DeviceMemoryImage;
using corvane::DeviceState;

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "link input: %s\n", what);
    std::abort();
}

class CheckingSink : public corvane::ReadingSink {
public:
    void NewValue(float value) override {
        Require(std::isfinite(value), "a reading that is not finite reached the sink");
    }
};

class CountingNotifier : public corvane::Notifier {
public:
    void ShowMessage(const std::string&) override { ++told; }
    void ShowWarning(const std::string&) override { ++told; }
    long told = 0;
};

// The pump reads at most 999 bytes at a time.
constexpr std::size_t kLargestRead = 999;
constexpr std::size_t kReadSizes[16] = {1, 2, 3, 4, 5, 7, 8, 13, 16, 31, 64, 100, 255, 512, 998, kLargestRead};

// The rows of the response table with a handler, then an unknown command,
// then none.
constexpr std::size_t kTableRows = std::tuple_size_v<decltype(corvane::ResponseTable)> - 1;
constexpr std::size_t kChoices = kTableRows + 2;

std::string PendingCommandName(std::uint8_t choice) {
    const std::size_t index = choice % kChoices;
    if (index < kTableRows) return corvane::ResponseTable[index].prefix;
    if (index == kTableRows) return "*ZZZ";
    return {};
}

auto Fields(const DeviceState& s) {
    return std::tie(s.userMultiplier, s.userOffset, s.minScale, s.wavelength, s.wavelengthMask, s.triggerLevel,
                    s.firmwareVersion, s.maxAnalogOutput, s.headVersion, s.mode, s.analogOutDelay, s.energyMode,
                    s.anticipation, s.attenuator, s.scaleShifted, s.detectorName, s.serialNumber, s.versionText);
}

bool IsUntouched(const DeviceState& state, const DeviceMemoryImage& memory) {
    static const DeviceState kFresh;
    const bool blankMemory = std::all_of(memory.words.begin(), memory.words.end(), [](auto w) { return w == 0; });
    return Fields(state) == Fields(kFresh) && blankMemory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string name = PendingCommandName(data[0]);
    const std::size_t readSize = kReadSizes[data[1] >> 4];
    const std::size_t argumentLength = std::min<std::size_t>(data[1] & 0x0F, size - 2);
    const char* rest = reinterpret_cast<const char*>(data + 2);
    const std::string command = name.empty() ? name : name + std::string(rest, argumentLength);
    const char* stream = rest + argumentLength;
    const std::size_t streamSize = size - 2 - argumentLength;

    corvane::DeviceStateStore store;
    CheckingSink sink;
    CountingNotifier notifier;
    corvane::MeterLink link(store, sink, notifier);
    for (std::size_t at = 0; at < streamSize; at += readSize) {
        if (!command.empty() && link.PendingCommandText().empty()) link.BeginPendingForTest(command);
        link.TakeInput(stream + at, std::min(readSize, streamSize - at));
    }

    const DeviceState state = link.State();
    constexpr std::size_t kLongestLine = corvane::ReceiveBuffer::kDefaultLimit + kLargestRead;
    for (const std::string* text : {&state.detectorName, &state.serialNumber, &state.versionText}) {
        Require(text->size() <= kLongestLine, "a text from the meter is longer than any line");
    }
    if (command.empty()) {
        Require(IsUntouched(state, store.MemoryImage()), "a line changed the state with no command pending");
        Require(notifier.told == 0, "the user was told something with no command pending");
    }
    return 0;
}
