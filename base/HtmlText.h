#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Text made safe to stand in HTML and SVG, between tags or in a quoted
// attribute: & < > " ' become entities; control characters and bytes that
// are no UTF-8 (a file name on Linux is any bytes) become U+FFFD.
std::string EscapeHtml(std::string_view text);

}  // namespace corvane
