#pragma once

#include <atomic>
#include <cstdint>

#include "base/TickSource.h"

namespace corvane::test {

// A tick count that moves only when a test sets or advances it.
class FakeTicks : public TickSource {
public:
    explicit FakeTicks(std::uint32_t start = 0) : now_(start) {}
    std::uint32_t Now() const override { return now_.load(); }
    void Set(std::uint32_t tick) { now_ = tick; }
    void Advance(std::uint32_t milliseconds) { now_ += milliseconds; }

private:
    std::atomic<std::uint32_t> now_{0};
};

}  // namespace corvane::test
