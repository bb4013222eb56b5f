#include "automation/WebPage.h"

#include "automation/WebPageFiles.h"
#include "base/HtmlText.h"

namespace corvane {
namespace {

constexpr std::string_view kWarningPlace = "<!-- warning -->";

}  // namespace

std::string WebPageHtml(const std::string& warning) {
    std::string page = kWebPageHtml;
    const std::size_t place = page.find(kWarningPlace);
    if (!warning.empty() && place != std::string::npos) {
        page.replace(place, kWarningPlace.size(),
                     "<p class=\"warning\" role=\"alert\">" + EscapeHtml(warning) + "</p>");
    }
    return page;
}

const char* WebPageStyle() { return kWebPageCss; }
const char* WebPageScript() { return kWebPageJs; }

}  // namespace corvane
