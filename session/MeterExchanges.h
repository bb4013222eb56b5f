#pragma once

#include <chrono>
#include <functional>
#include <span>
#include <string>

#include "base/Result.h"
#include "protocol/DeviceState.h"
#include "protocol/MeterCommand.h"
#include "protocol/MeterCommands.h"

namespace corvane {

// The exchanges with the meter that a job on the session's worker runs, one
// after another: each writes, waits for the meter's answer (or its time-out)
// and returns the outcome. Given to MeterSession::Run's job; valid only while
// that job runs, on the worker's thread.
class MeterExchanges {
public:
    virtual ~MeterExchanges() = default;

    // The commands in order, each with its own time-out, stopping at the
    // first that fails; Refused (naming the command and the answer) when the
    // meter answered one with an error.
    virtual Status Send(std::span<const MeterCommand> commands) = 0;
    Status Send(const MeterCommand& command) { return Send(std::span(&command, 1)); }
    // A setting turned to its other state, or to the state asked for
    // (nothing sent when it is there already); see MeterSession::Toggle.
    virtual Status Toggle(MeterToggle toggle) = 0;
    virtual Status SetToggle(MeterToggle toggle, bool on) = 0;
    // "Zero Offset"; see MeterSession::ZeroOffset.
    virtual Status ZeroOffset() = 0;
    // Text written as typed, and every byte the meter sent within the window.
    virtual Result<std::string> SendRawAndCollect(const std::string& text, std::chrono::milliseconds window) = 0;
    // The meter's state as the program knows it now.
    virtual DeviceState State() const = 0;
    // Asked between the bytes of a write, beside the session's stop check:
    // the caller the write was for has gone. Empty to stop asking.
    virtual void SetWriteStopCheck(std::function<bool()> stopRequested) = 0;
};

}  // namespace corvane
