#pragma once

#include <cstddef>
#include <string>

#include "protocol/LineSplitter.h"

namespace corvane {

// The meter's raw input that is not yet dispatched, framed into lines ending
// in "\r\n". Used by the receive pump alone.
class ReceiveBuffer {
public:
    static constexpr std::size_t kDefaultLimit = 64 * 1024;

    explicit ReceiveBuffer(std::size_t limit = kDefaultLimit) : limit_(limit) {}

    // Takes one read of n bytes. A NUL before a line's first character is
    // line noise and dropped; one after it is kept, so that the line is no
    // reading ("0.0", NUL, "77" is not 0.077) and the link drops it as
    // garbled. White space at the start of the buffer is then removed, so
    // blank lines never become tokens.
    void AppendRead(const char* data, std::size_t n);
    // After the complete lines were dispatched: keeps at most the limit of
    // what remains, dropping the oldest bytes of a line that never ends.
    // Returns the number of bytes dropped.
    std::size_t EnforceLimit();

    LineSplitter& Lines() { return lines_; }
    const LineSplitter& Lines() const { return lines_; }

private:
    // The line being received has a character other than white space.
    bool LineStarted() const;

    LineSplitter lines_;
    std::size_t limit_;
};

}  // namespace corvane
