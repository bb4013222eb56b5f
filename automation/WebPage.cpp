#include "automation/WebPage.h"

#include "automation/WebPageFiles.h"

namespace corvane {
namespace {

constexpr std::string_view kWarningPlace = "<!-- warning -->";

std::string HtmlEscaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string WebPageHtml(const std::string& warning) {
    std::string page = kWebPageHtml;
    const std::size_t place = page.find(kWarningPlace);
    if (!warning.empty() && place != std::string::npos) {
        page.replace(place, kWarningPlace.size(),
                     "<p class=\"warning\" role=\"alert\">" + HtmlEscaped(warning) + "</p>");
    }
    return page;
}

const char* WebPageStyle() { return kWebPageCss; }
const char* WebPageScript() { return kWebPageJs; }

}  // namespace corvane
