#pragma once

#include <atomic>
#include <cstdint>

#include "base/TickSource.h"

namespace corvane::test {

// A tick count that moves only when a test sets it.
class FakeTicks : public TickSource {
public:
    std::uint32_t Now() const override { return now_.load(); }
    void Set(std::uint32_t tick) { now_ = tick; }

private:
    std::atomic<std::uint32_t> now_{0};
};

}  // namespace corvane::test
