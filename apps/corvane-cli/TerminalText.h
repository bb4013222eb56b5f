#pragma once

#include <string>

namespace corvane::cli {

// A message text as a terminal shows it: UTF-8 already, as the core's
// messages and the port's error texts are; CR LF line ends become plain
// line feeds.
std::string MessageForTerminal(const std::string& text);

// The meter's own 8-bit texts (Windows-1252, such as the micro prefix 0xB5)
// as a terminal shows them: converted to UTF-8 ("µ"), with plain line feeds.
std::string ForTerminal(const std::string& text);

}  // namespace corvane::cli
