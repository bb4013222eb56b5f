/*
 * Strips the six white-space characters from text and splits the buffer's text at its delimiter.
 * HasToken and PeekToken treat a delimiter at the very start as no token. TakeToken consumes even
 * the empty token there, returning 0 both for that and for a missing delimiter.
 */
#include "protocol/LineSplitter.h"

#include <algorithm>

namespace corvane {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

namespace {

std::size_t FirstNonWhite(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i])) ++i;
    return i;
}

void TrimEnd(std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && IsWhiteSpace(text[end - 1])) --end;
    text.resize(end);
}

}  // namespace

std::string TrimWhiteSpace(const std::string& text) {
    std::string out = text.substr(FirstNonWhite(text));
    TrimEnd(out);
    return out;
}

bool LineSplitter::HasToken() const {
    const std::size_t position = text_.find(delimiter_);
    return position != std::string::npos && position > 0;
}

std::size_t LineSplitter::PeekToken(std::string& out) const {
    const std::size_t position = text_.find(delimiter_);
    if (position == std::string::npos || position == 0) return 0;
    // Unlike TakeToken without trim, the peeked token always loses leading white space too.
    out = TrimWhiteSpace(text_.substr(0, position));
    return position;
}

std::size_t LineSplitter::TakeToken(std::string& out, bool trim) {
    const std::size_t position = text_.find(delimiter_);
    if (position == std::string::npos) return 0;
    // The min keeps start at or before the delimiter: for "   \r\nx" FirstNonWhite gives 5 while
    // the delimiter is at 3, so start is 3 and the token is empty.
    const std::size_t start = trim ? std::min(FirstNonWhite(text_), position) : 0;
    out.assign(text_, start, position - start);
    TrimEnd(out);
    text_.erase(0, position + delimiter_.size());
    if (trim) TrimStart();
    return position;
}

void LineSplitter::TrimStart() { text_.erase(0, FirstNonWhite(text_)); }

}  // namespace corvane
