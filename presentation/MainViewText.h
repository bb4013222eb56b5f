#pragma once

#include <string>

#include "measure/EngineSnapshot.h"
#include "protocol/DeviceState.h"

namespace corvane {

// What the main view needs to write the latest reading.
struct MainViewInput {
    float rawValue = 0.0f;
    int energyMode = 0;
    int powerInDbm = 0;
    int viewAutoScale = 1;
    int viewScaleIndex = -1;
    float userMultiplier = 1.0f;
    float userOffset = 0.0f;
};

// The large number and its unit, such as "12.3 " and "mW", "30.00" and
// "dBm", or "Out" with no unit (beyond the scale, or a reading that is not
// finite). Texts are 8-bit (the micro prefix is 0xB5).
struct MainViewText {
    std::string value;
    std::string unit;
};

MainViewText FormatMainView(const MainViewInput& input);

// The main view's input from the engine's snapshot and the meter's state.
MainViewInput MainViewInputOf(const EngineSnapshot& snapshot, const DeviceState& state);

}  // namespace corvane
