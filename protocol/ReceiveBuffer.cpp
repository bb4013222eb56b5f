#include "protocol/ReceiveBuffer.h"

namespace corvane {

void ReceiveBuffer::AppendRead(const char* data, std::size_t n) {
    lines_.AppendNonNul(data, n);
    lines_.TrimStart();
}

std::size_t ReceiveBuffer::EnforceLimit() {
    if (lines_.Size() <= limit_) return 0;
    const std::size_t excess = lines_.Size() - limit_;
    lines_.EraseFront(excess);
    return excess;
}

}  // namespace corvane
