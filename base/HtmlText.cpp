/*
 * Escapes text for HTML by walking it one UTF-8 sequence at a time. SequenceLength measures each
 * well-formed sequence, and multibyte ones are copied unchanged. Single ASCII bytes go through
 * AppendEscaped, which writes entities and replaces control characters. A byte that starts no
 * valid sequence becomes U+FFFD on its own, and decoding goes on at the next byte.
 */
#include "base/HtmlText.h"

#include <cstddef>

namespace corvane {
namespace {

// U+FFFD encoded as UTF-8, written for every byte or character that cannot stand in the output.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence that starts text, 0 for none
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continues = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    // The lead bytes 0xC0 and 0xC1 fall outside this range because they could only start overlong
    // two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) return continues(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continues(1) || !continues(2)) return 0;
        if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
        if (lead == 0xED && byte(1) >= 0xA0) return 0;  // a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continues(1) || !continues(2) || !continues(3)) return 0;
        if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
        if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // past U+10FFFF
        return 4;
    }
    return 0;
}

void AppendEscaped(std::string& out, char c) {
    switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            // Only tab survives among the controls: a line feed or carriage return also becomes
            // U+FFFD. Bytes of 0x80 and up never reach here, since SequenceLength returns 1 only
            // below 0x80.
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
                out += kReplacement;
            } else {
                out += c;
            }
    }
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = SequenceLength(text);
        // Only one byte is dropped, so "\xE0\x41" yields U+FFFD and then "A".
        if (length == 0) {
            out += kReplacement;
            text.remove_prefix(1);
        } else if (length == 1) {
            AppendEscaped(out, text.front());
            text.remove_prefix(1);
        } else {
            out += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return out;
}

}  // namespace corvane
