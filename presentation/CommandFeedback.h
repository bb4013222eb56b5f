#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "presentation/CommandRules.h"
#include "protocol/DeviceState.h"
#include "protocol/MeterCommands.h"

namespace corvane {

// What the desktop program says once a command to the meter has ended, in
// the status bar: a setting taken, one the meter refused, a zero offset
// done. A refusal that no reply handler has warned of already (see
// protocol/ReplyHandlers: "*CMX", "*ATT" and "*ATF" warn of theirs) is also
// shown in a box with the warning icon. Other failures (a time-out, a lost
// meter) the session has told itself; they are only named here. Texts are
// UTF-8.
struct CommandFeedback {
    std::string text;      // empty: nothing to say (the session ended first)
    bool warning = false;  // a refusal: also a box with the warning icon

    bool operator==(const CommandFeedback&) const = default;
};

inline constexpr std::string_view kZeroOffsetDone = "Zero offset done";

// "Zero Offset": done, or why not.
CommandFeedback ZeroOffsetFeedback(const Status& outcome);
// A toggle sent to turn its setting on (turningOn) or off; `before` is the
// meter's state when it was asked (its head's name says who lacks a mode).
CommandFeedback ToggleFeedback(MeterToggle toggle, bool turningOn, const DeviceState& before, const Status& outcome);
// A number command through its prompt.
CommandFeedback NumberFeedback(const NumberPrompt& prompt, const Status& outcome);

// "Send Serial Command...": how long the meter's answer is gathered (as
// `corvane-cli send` does), and the answer as the dialog shows it: the
// meter's 8-bit text in UTF-8, CR LF as a line feed, other control
// characters as "?", the last line end dropped; "No answer within 1 s."
// when the meter sent nothing; the failure's text when the text did not go.
inline constexpr std::chrono::milliseconds kSerialAnswerWindow{1000};
inline constexpr std::string_view kSerialAnswerWindowText = "1 s";
std::string SerialAnswerText(const Result<std::string>& answer);

}  // namespace corvane
