#pragma once

#include <chrono>
#include <cstdint>

namespace corvane {

// Milliseconds of a steady clock as a 32-bit count that wraps, like the
// system tick count the meter program measures time with. Injectable, so
// tests can jump hours ahead or wrap the counter.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual std::uint32_t Now() const = 0;
};

class SteadyTickSource : public TickSource {
public:
    std::uint32_t Now() const override {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }
};

// The process's clock for everything that is not a test.
inline const TickSource& SystemTicks() {
    static const SteadyTickSource ticks;
    return ticks;
}

}  // namespace corvane
