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

    // Takes one read of n bytes: every byte but a NUL (a NUL is line noise,
    // and the bytes around it belong together). White space at the start of
    // the buffer is then removed, so blank lines never become tokens.
    void AppendRead(const char* data, std::size_t n);
    // After the complete lines were dispatched: keeps at most the limit of
    // what remains, dropping the oldest bytes of a line that never ends.
    // Returns the number of bytes dropped.
    std::size_t EnforceLimit();

    LineSplitter& Lines() { return lines_; }
    const LineSplitter& Lines() const { return lines_; }

private:
    LineSplitter lines_;
    std::size_t limit_;
};

}  // namespace corvane
