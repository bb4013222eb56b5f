#include "apps/corvane-cli/TerminalText.h"

#include "base/Windows1252Text.h"

namespace corvane::cli {
namespace {

bool IsControl(unsigned char byte) { return (byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F; }

// U+0080 to U+009F in UTF-8 (C2 80 to C2 9F): the C1 controls, which some
// terminals obey as ESC sequences.
bool IsC1Control(const std::string& text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

}  // namespace

std::string MessageForTerminal(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (IsC1Control(text, i)) {
            shown.push_back('?');
            ++i;
            continue;
        }
        shown.push_back(IsControl(static_cast<unsigned char>(text[i])) ? '?' : text[i]);
    }
    return shown;
}

// CR and LF are the same bytes in both encodings: the order does not matter.
std::string ForTerminal(const std::string& text) { return MessageForTerminal(ToUtf8FromWindows1252(text)); }

}  // namespace corvane::cli
