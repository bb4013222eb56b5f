#pragma once

#include <cstddef>
#include <string>

namespace corvane {

// A text buffer that yields the tokens between its delimiters: lines of the
// meter's input ("\r\n") and the fields of its replies (a tab or a blank).
class LineSplitter {
public:
    LineSplitter() = default;
    explicit LineSplitter(std::string text) : text_(std::move(text)) {}

    void SetDelimiter(std::string delimiter) { delimiter_ = std::move(delimiter); }
    void Append(const std::string& text) { text_ += text; }
    void Append(const char* chars, std::size_t count) { text_.append(chars, count); }

    // True when the delimiter occurs after the first character.
    bool HasToken() const;
    // The text before the delimiter, trimmed at both ends, without consuming
    // it; returns its position, or 0 (and leaves out alone) when the
    // delimiter is missing or first.
    std::size_t PeekToken(std::string& out) const;
    // Consumes the text before the delimiter and the delimiter. The token
    // loses its trailing white space always and its leading white space when
    // trim is set; trim also skips white space at the start of what remains.
    // Returns the position, or 0 (changing nothing) when there is no
    // delimiter.
    std::size_t TakeToken(std::string& out, bool trim);

    void TrimStart();
    void EraseFront(std::size_t count) { text_.erase(0, count); }
    const std::string& Text() const { return text_; }
    std::size_t Size() const { return text_.size(); }

private:
    std::string text_;
    std::string delimiter_ = "\r\n";
};

// Blank, tab, carriage return, line feed, vertical tab and form feed.
bool IsWhiteSpace(char c);
std::string TrimWhiteSpace(const std::string& text);

}  // namespace corvane
