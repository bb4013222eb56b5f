#include "apps/corvane-cli/ServeCommand.h"

#include <algorithm>
#include <iostream>

#include "apps/corvane-cli/StopSignal.h"
#include "apps/corvane-cli/TerminalText.h"
#include "automation/OutputOptions.h"
#include "automation/SocketPath.h"

namespace corvane::cli {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often serving looks whether the meter is still there.
constexpr milliseconds kServeSlice{50};

}  // namespace

int RunServe(const ConnectOptions& connect, const MqttCliOptions& mqttOptions, const WebCliOptions& webOptions) {
    const MqttSetup mqtt = CheckMqttOptions(mqttOptions);
    if (mqtt.exitStatus != 0) return mqtt.exitStatus;
    // A folder the socket cannot go in is refused before the meter is touched.
    if (const Status folder = PrepareSocketFolder(); !folder.ok()) {
        std::cerr << "Cannot serve " << connect.port << ": " << MessageForTerminal(folder.error().text) << std::endl;
        return 1;
    }
    // Asked before the port is opened: the program that serves the port holds
    // it, and the open's refusal would not say who that is.
    if (const Status free = AutomationServer::CheckNotServed(connect.port); !free.ok()) {
        std::cerr << "Cannot serve " << connect.port << ": " << MessageForTerminal(free.error().text) << std::endl;
        return 1;
    }
    const WebSetup web = StartWebServer(webOptions, std::cout);
    if (web.exitStatus != 0) return web.exitStatus;
    CliSession cli;
    if (!cli.Connect(connect)) return FailureExitStatus();
    MeterSession& session = cli.Meter();
    std::vector<std::unique_ptr<SessionOutput>> outputs = MakeOutputs(OutputsFor(connect, mqtt, web));
    const SessionOutput& socket = *outputs.front();
    (void)session.SetOutputs(std::move(outputs)).get();
    if (!socket.Running()) {
        std::cerr << "Cannot serve " << connect.port << "." << std::endl;  // the session has said why
        return 1;
    }
    std::cout << "Automation socket: " << socket.Where() << "\nserving until Ctrl-C" << std::endl;
    while (!StopRequested() && session.IsConnected()) PauseUnlessStopped(kServeSlice);
    if (StopRequested()) return 0;
    std::cerr << "The meter went away; no longer serving " << socket.Where() << "." << std::endl;
    return 1;
}

OutputOptions OutputsFor(const ConnectOptions& connect, const MqttSetup& mqtt, const WebSetup& web) {
    OutputOptions options;
    options.socketPortName = connect.port;
    options.mqtt = mqtt.publish;
    options.web = web.server;
    return options;
}

}  // namespace corvane::cli
