#include "protocol/PostConnect.h"

#include "protocol/MeterLink.h"

namespace corvane {

Status RunPostConnectExchange(MeterLink& link) {
    link.Store().Update([](DeviceState& state, DeviceMemoryImage&) { state.firmwareVersion = -1.0f; });
    const Status version = link.SendCommand("*VER");
    if (!version.ok()) return version;
    link.QueryDeviceInfo();
    const int energyMode = link.Store().Read([](const DeviceState& state) { return state.energyMode; });
    // A failure here has told the user itself; the caller checks the link.
    if (energyMode != 1) (void)link.SendCommand("*CAU");
    return Success();
}

}  // namespace corvane
