#pragma once

#include "base/Result.h"

namespace corvane {

class MeterLink;

// The exchange that follows every successful connection: asks the version
// (after marking the firmware unknown), the head information, serial number
// and memory image, and starts the reading stream unless the head measures
// energy (an energy head sends one reading per pulse by itself). Stops at a
// "*VER" that fails (a reply that did not come closes the port) and returns
// its failure; a later command without reply closes the port too, but the
// exchange counts as run (success): the caller checks the link.
[[nodiscard]] Status RunPostConnectExchange(MeterLink& link);

}  // namespace corvane
