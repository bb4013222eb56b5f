#pragma once

namespace corvane {

class MeterLink;

// The exchange that follows every successful connection: asks the version
// (after marking the firmware unknown), the head information, serial number
// and memory image, and starts the reading stream unless the head measures
// energy (an energy head sends one reading per pulse by itself). Stops at a
// "*VER" that gets no reply (the port is closed then). True when the port
// is still open at the end.
bool RunPostConnectExchange(MeterLink& link);

}  // namespace corvane
