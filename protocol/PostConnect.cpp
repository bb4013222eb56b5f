#include "protocol/PostConnect.h"

#include "protocol/MeterCommands.h"
#include "protocol/MeterLink.h"

namespace corvane {

Status RunPostConnectExchange(MeterLink& link) {
    link.Store().Update([](DeviceState& state, DeviceMemoryImage&) { state.firmwareVersion = -1.0f; });
    // Sent with the link's own reply time-out, as the device query's are.
    const Status version = link.SendCommand("%s", VersionCommand().text.c_str());
    if (!version.ok()) return version;
    link.QueryDeviceInfo();
    const int energyMode = link.Store().Read([](const DeviceState& state) { return state.energyMode; });
    // A failure here has told the user itself; the caller checks the link.
    if (energyMode != 1) (void)link.SendCommand("%s", StartStreamingCommand().text.c_str());
    return Success();
}

}  // namespace corvane
