#include "protocol/PostConnect.h"

#include "protocol/MeterLink.h"

namespace corvane {

bool RunPostConnectExchange(MeterLink& link) {
    link.Store().Update([](DeviceState& state, DeviceMemoryImage&) { state.firmwareVersion = -1.0f; });
    if (link.SendCommand("*VER") == 0) return false;
    link.QueryDeviceInfo();
    const int energyMode = link.Store().Read([](const DeviceState& state) { return state.energyMode; });
    if (energyMode != 1) link.SendCommand("*CAU");
    return true;
}

}  // namespace corvane
