#pragma once

#include <string>

namespace corvane {

// The web page, shipped inside the program (from automation/web/): no
// font, script or style comes from elsewhere.

// The page, with the warning (when not empty) said plainly at its top.
std::string WebPageHtml(const std::string& warning);
const char* WebPageStyle();
const char* WebPageScript();

}  // namespace corvane
