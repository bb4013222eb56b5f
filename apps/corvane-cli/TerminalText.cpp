#include "apps/corvane-cli/TerminalText.h"

#include "base/Windows1252Text.h"

namespace corvane::cli {

std::string MessageForTerminal(const std::string& text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lines.push_back(text[i]);
    }
    return lines;
}

// CR and LF are the same bytes in both encodings: the order does not matter.
std::string ForTerminal(const std::string& text) { return MessageForTerminal(ToUtf8FromWindows1252(text)); }

}  // namespace corvane::cli
