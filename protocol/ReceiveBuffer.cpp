/*
 * Appends each read to the line splitter, keeping or dropping NUL bytes by where they fall in the
 * line, and caps what stays undispatched.
 */
#include "protocol/ReceiveBuffer.h"

#include <algorithm>
#include <string_view>

namespace corvane {

void ReceiveBuffer::AppendRead(const char* data, std::size_t n) {
    const std::string_view read(data, n);
    std::size_t start = 0;
    while (start < read.size()) {
        const std::size_t nul = std::min(read.find('\0', start), read.size());
        lines_.Append(data + start, nul - start);
        // LineStarted looks at the text after the last "\r\n", which already includes the bytes
        // just appended, so a NUL right after "0.0" is kept.
        if (nul < read.size() && LineStarted()) lines_.Append(data + nul, 1);
        start = nul + 1;
    }
    lines_.TrimStart();
}

bool ReceiveBuffer::LineStarted() const {
    const std::string& text = lines_.Text();
    const std::size_t end = text.rfind("\r\n");
    const std::size_t lineStart = end == std::string::npos ? 0 : end + 2;
    for (std::size_t i = lineStart; i < text.size(); ++i) {
        if (!IsWhiteSpace(text[i])) return true;
    }
    return false;
}

std::size_t ReceiveBuffer::EnforceLimit() {
    if (lines_.Size() <= limit_) return 0;
    // With the 64 KiB default and 70000 bytes left, the 4464 oldest bytes are erased.
    const std::size_t excess = lines_.Size() - limit_;
    lines_.EraseFront(excess);
    return excess;
}

}  // namespace corvane
