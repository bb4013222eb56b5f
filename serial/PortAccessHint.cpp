/*
 * Explains why a user cannot open a serial device. DeviceAccessOf reads the device file's owner,
 * group and mode with stat, and looks up the names with the reentrant passwd and group functions.
 * NoAccessHint picks one of four messages from that result. Joining the device's group is
 * suggested only when the group is not gid 0 and has both read and write permission. Otherwise the
 * text sends the user to an administrator.
 */
#include "serial/PortAccessHint.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <vector>

namespace corvane {
namespace {

constexpr gid_t kAdministratorsGroup = 0;

std::string UserName(uid_t uid) {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    // If the lookup fails, finds no entry, or the 4096-byte buffer is too small, the number is
    // used as the name.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::to_string(uid);
    }
    return found->pw_name;
}

std::string GroupName(gid_t gid) {
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::to_string(gid);
    }
    return found->gr_name;
}

// Read permission alone is not enough; both bits must be set.
bool GroupMayReadAndWrite(mode_t mode) { return (mode & S_IRGRP) != 0 && (mode & S_IWGRP) != 0; }

}  // namespace

std::optional<DeviceAccess> DeviceAccessOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return DeviceAccess{UserName(st.st_uid), GroupName(st.st_gid), st.st_gid, st.st_mode};
}

std::string NoAccessHint(const std::string& path, const std::optional<DeviceAccess>& access) {
    const std::string administrator = " An administrator must give you access to it, for example with a udev rule.";
    if (!access) return "You may not use " + path + "." + administrator;
    const std::string owner = "it belongs to the user \"" + access->owner + "\"";
    // Group 0 counts as the administrators' group whatever its name, so joining it is never
    // suggested.
    if (access->groupId == kAdministratorsGroup) {
        return "You may not use " + path + ": " + owner + " and the administrators' group \"" + access->group + "\"." +
               administrator;
    }
    if (!GroupMayReadAndWrite(access->mode)) {
        return "You may not use " + path + ": " + owner + ", and its group \"" + access->group +
               "\" may not use it either." + administrator;
    }
    return "You may not use " + path + ": it belongs to the group \"" + access->group +
           "\". Ask your administrator to add your user to that group (usermod -aG " + access->group +
           " YOUR-NAME), then log out and in again.";
}

}  // namespace corvane
