#include "protocol/ReceiveBuffer.h"

#include <cstring>

namespace corvane {

void ReceiveBuffer::AppendRead(const char* data, std::size_t n) {
    const std::size_t first = strnlen(data, n);
    lines_.Append(data, first);
    if (first + 1 < n) {
        const char* rest = data + first + 1;
        lines_.Append(rest, strnlen(rest, n - first - 1));
    }
    lines_.TrimStart();
}

std::size_t ReceiveBuffer::EnforceLimit() {
    if (lines_.Size() <= limit_) return 0;
    const std::size_t excess = lines_.Size() - limit_;
    lines_.EraseFront(excess);
    return excess;
}

}  // namespace corvane
