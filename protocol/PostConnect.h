#pragma once

namespace corvane {

class MeterLink;

// The exchange that follows every successful connection: asks the version
// (after marking the firmware unknown), the head information, serial number
// and memory image, and starts the reading stream unless the head measures
// energy (an energy head sends one reading per pulse by itself). Stops at a
// "*VER" that gets no reply (the port is closed then) and returns false; a
// later command without reply closes the port too, but the exchange counts
// as run (true): the caller checks the link.
bool RunPostConnectExchange(MeterLink& link);

}  // namespace corvane
