#pragma once

#include <string>
#include <vector>

namespace corvane {

inline constexpr std::size_t kMaxListedPorts = 20;

// The serial ports of this machine, by name (ttyUSB0, ttyS1, ...): the
// entries of the tty class that have a real device behind them, ttyS ports
// only where a UART is present, in natural order (ttyUSB2 before ttyUSB10),
// at most 20. The class folder can be replaced for tests.
std::vector<std::string> ListSerialPorts(const std::string& ttyClassFolder = "/sys/class/tty");

// Natural order: runs of digits compare by their value.
bool NaturalLess(const std::string& a, const std::string& b);

// The entry to select in a list of ports: the one equal to the remembered
// name, ignoring letter case, else the first; -1 for an empty list.
int PreselectedPort(const std::vector<std::string>& ports, const std::string& remembered);

}  // namespace corvane
