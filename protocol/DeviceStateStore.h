#pragma once

#include <mutex>

#include "protocol/DeviceState.h"

namespace corvane {

// DeviceState and the memory image behind one lock: the reply handlers write
// them on the receive pump while the UI reads them. Readers take consistent
// copies; nobody holds the lock while waiting or showing anything.
class DeviceStateStore {
public:
    DeviceState Snapshot() const {
        std::lock_guard lock(mutex_);
        return state_;
    }
    DeviceMemoryImage MemoryImage() const {
        std::lock_guard lock(mutex_);
        return memory_;
    }
    // Runs fn(DeviceState&, DeviceMemoryImage&) under the lock; fn must be
    // short and must not call back into the store.
    template <typename Fn>
    decltype(auto) Update(Fn&& fn) {
        std::lock_guard lock(mutex_);
        return fn(state_, memory_);
    }
    template <typename Fn>
    decltype(auto) Read(Fn&& fn) const {
        std::lock_guard lock(mutex_);
        return fn(static_cast<const DeviceState&>(state_));
    }

private:
    mutable std::mutex mutex_;  //!< Protects access to state_ and memory_.
    DeviceState state_;
    DeviceMemoryImage memory_;
};

}  // namespace corvane
