/*
 * Makes the session's outputs from the options in a fixed order: automation socket, then MQTT
 * publishing, then the web server. Each is added only when the options choose it.
 */
#include "automation/OutputOptions.h"

#include "automation/AutomationSocketOutput.h"
#include "automation/MqttOutput.h"
#include "automation/WebOutput.h"

namespace corvane {

std::vector<std::unique_ptr<SessionOutput>> MakeOutputs(const OutputOptions& options) {
    std::vector<std::unique_ptr<SessionOutput>> outputs;
    if (options.automationSocket)
        outputs.push_back(std::make_unique<AutomationSocketOutput>(options.socketPortName, options.automationLimits));
    if (options.mqtt) outputs.push_back(std::make_unique<MqttOutput>(*options.mqtt));
    if (options.web) outputs.push_back(std::make_unique<WebOutput>(options.web));
    return outputs;
}

}  // namespace corvane
