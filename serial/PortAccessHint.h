#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace corvane {

// Who may use a device file: its owner and group by name, and its
// permission bits.
struct DeviceAccess {
    std::string owner;
    std::string group;
    gid_t groupId = 0;
    mode_t mode = 0;
};

// The device file's access as the system reports it; nothing when it cannot
// be read. A user or group without a name is given by its number.
std::optional<DeviceAccess> DeviceAccessOf(const std::string& path);

// What a user who may not open the device at path is told. When the device's
// group may read and write it, and that group is not the administrators'
// (root), joining it is the way; otherwise the text says who owns the device
// and that an administrator must give access, for example with a udev rule.
std::string NoAccessHint(const std::string& path, const std::optional<DeviceAccess>& access);

}  // namespace corvane
