#pragma once

#include <memory>
#include <string>

#include "automation/AutomationServer.h"
#include "session/SessionOutput.h"

namespace corvane {

// The local automation socket as an output of its session: served under the
// port's name as the user gave it (SocketPathFor; "sim" for the command
// line's virtual meter), or the session's port when none is given, from the
// identification on. Its news: where it serves, or why it cannot (another
// program serves the port, a folder that is not the user's own).
class AutomationSocketOutput : public SessionOutput {
public:
    explicit AutomationSocketOutput(std::string portName = {}, AutomationLimits limits = {})
        : portName_(std::move(portName)), limits_(limits) {}

    Status Start(MeterSession& session, News news) override;
    void Stop() override;
    bool Running() const override { return server_ && server_->Serving(); }
    std::string Where() const override { return server_ ? server_->SocketPath() : std::string(); }

private:
    std::string portName_;
    AutomationLimits limits_;
    std::unique_ptr<AutomationServer> server_;
};

}  // namespace corvane
