#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/DeviceState.h"

namespace corvane {

// What a reply handler works with: the command it answers, the state it may
// change, and what it reports back to the dispatcher.
struct ReplyContext {
    std::string_view pendingCommand;
    DeviceState& state;
    DeviceMemoryImage& memory;
    bool replyNotFinished = false;      // the reply needs further lines
    std::vector<std::string> warnings;  // shown to the user after the handler

    // The command's argument: its text after the four-character name.
    std::string Argument() const;
};

using ReplyHandler = void (*)(ReplyContext& context, const std::string& line);

struct ResponseRow {
    char prefix[8];
    ReplyHandler handler;
};

// A meter reply rather than a reading: "ACK", "E01" to "E07", or a line that
// begins with "Version", ":1", ":0" or "S/N:".
bool IsReplyLine(const std::string& line);
// An error reply of the meter: "E01" to "E07".
bool IsErrorReply(const std::string& line);

// The 21 rows and the closing row whose handler is empty.
extern const std::array<ResponseRow, 22> ResponseTable;

// The first row whose prefix equals the first four characters of the
// command (all of it when shorter), or nullptr.
const ResponseRow* FindResponseRow(std::string_view pendingCommand);

// Warnings that the handlers raise.
inline constexpr const char* kWavelengthNotAvailable = "This wavelength is not available";
inline constexpr const char* kModeUnavailable = "Mode Unavailable";
inline constexpr const char* kAttenuatorNotAvailable = "Attenuator Not avalaible";

}  // namespace corvane
