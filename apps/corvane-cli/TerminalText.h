#pragma once

#include <string>

namespace corvane::cli {

// Every text that reaches the terminal passes here: a meter's answer, a head
// name or a file name may hold control characters (ESC, BEL, a lone CR)
// that would move the cursor, recolour or retitle the user's terminal. They
// are shown as "?", as the data-file notes show them; line feeds and tabs
// stay, and CR LF line ends become plain line feeds.

// A message text as a terminal shows it: UTF-8 already, as the core's
// messages and the port's error texts are.
std::string MessageForTerminal(const std::string& text);

// The meter's own 8-bit texts (Windows-1252, such as the micro prefix 0xB5)
// as a terminal shows them: converted to UTF-8 ("µ").
std::string ForTerminal(const std::string& text);

}  // namespace corvane::cli
