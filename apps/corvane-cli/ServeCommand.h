#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "apps/corvane-cli/CliSession.h"
#include "apps/corvane-cli/MqttOptions.h"
#include "automation/AutomationServer.h"

namespace corvane::cli {

// corvane-cli serve PORT: connects to the meter and serves the port's
// automation socket until Ctrl-C or SIGTERM (exit 0) or until the meter goes
// away (exit 1); with --mqtt it publishes the readings meanwhile.
int RunServe(const ConnectOptions& connect, const MqttCliOptions& mqttOptions);

// The automation socket of a port whose meter a command holds ("watch",
// "record"), its path said on standard error; nothing, with the reason on
// standard error, when it cannot be served (another program serves it).
std::unique_ptr<AutomationServer> ServeWhileConnected(MeterSession& session, const std::string& port);

}  // namespace corvane::cli
