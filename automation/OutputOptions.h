#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/AutomationServer.h"
#include "automation/MqttPublisher.h"
#include "automation/WebServer.h"
#include "session/SessionOutput.h"

namespace corvane {

// What a front end wants its session to feed besides its own windows or
// lines: one structure for the desktop program and the command line alike,
// made into outputs by MakeOutputs and handed to MeterSession::SetOutputs.
struct OutputOptions {
    bool automationSocket = true;              // the local socket of the port
    std::string socketPortName;                // the port's name for it; empty: the session's port
    AutomationLimits automationLimits;         // its bounds
    std::optional<MqttPublisherOptions> mqtt;  // publishing, when chosen
    std::shared_ptr<WebServer> web;            // the web server the meter is shown on, when one runs
};

std::vector<std::unique_ptr<SessionOutput>> MakeOutputs(const OutputOptions& options);

}  // namespace corvane
