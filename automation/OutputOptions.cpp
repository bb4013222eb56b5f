#include "automation/OutputOptions.h"

#include "automation/AutomationSocketOutput.h"
#include "automation/MqttOutput.h"

namespace corvane {

std::vector<std::unique_ptr<SessionOutput>> MakeOutputs(const OutputOptions& options) {
    std::vector<std::unique_ptr<SessionOutput>> outputs;
    if (options.automationSocket)
        outputs.push_back(std::make_unique<AutomationSocketOutput>(options.socketPortName, options.automationLimits));
    if (options.mqtt) outputs.push_back(std::make_unique<MqttOutput>(*options.mqtt));
    return outputs;
}

}  // namespace corvane
