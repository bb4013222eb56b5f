#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "apps/corvane-cli/CliSession.h"
#include "apps/corvane-cli/MqttOptions.h"
#include "apps/corvane-cli/WebOptions.h"
#include "automation/AutomationServer.h"
#include "automation/OutputOptions.h"

namespace corvane::cli {

// corvane-cli serve PORT: connects to the meter and serves the port's
// automation socket until Ctrl-C or SIGTERM (exit 0) or until the meter goes
// away (exit 1); with --mqtt it publishes the readings meanwhile, with
// --http it shows the meter on the web.
int RunServe(const ConnectOptions& connect, const MqttCliOptions& mqttOptions, const WebCliOptions& webOptions);

// What the session of a command that holds a meter ("watch", "record",
// "serve") feeds besides the terminal: the port's automation socket (its
// path, or why it cannot be served, said on standard error), publishing
// when --mqtt asks for it, and the web server --http started.
OutputOptions OutputsFor(const ConnectOptions& connect, const MqttSetup& mqtt, const WebSetup& web);

}  // namespace corvane::cli
