#pragma once

#include <string>

namespace corvane::cli {

// The system's 8-bit texts as a terminal shows them: Windows-1252 converted
// to UTF-8 ("µ"), and CR LF line ends as plain line feeds.
std::string ForTerminal(const std::string& text);

}  // namespace corvane::cli
