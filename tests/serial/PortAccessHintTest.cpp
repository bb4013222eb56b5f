/*
 * Tests the advice given when a serial device cannot be opened for lack of permission.
 * DeviceAccessOf reads the owner, group, group id and mode of a path, and NoAccessHint turns that
 * into a sentence. It suggests joining the device's group only when that group may read and write
 * and its id is not 0; otherwise it refers the user to an administrator.
 */
#include "serial/PortAccessHint.h"

#include <sys/stat.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Joining the device's group is suggested only when that group may read and
// write it and is not the administrators' group.
TEST(PortAccessHint, SuggestsOnlyAGroupThatGivesAccess) {
    // Starts with a space because it follows the sentence about the device; it is used whenever
    // joining the group would not help.
    const std::string administrator = " An administrator must give you access to it, for example with a udev rule.";
    struct Case {
        const char* what;
        std::optional<DeviceAccess> access;
        std::string hint;
    } cases[] = {
        {"a group that may use it", DeviceAccess{"root", "dialout", 20, S_IFCHR | 0660},
         "You may not use /dev/ttyUSB0: it belongs to the group \"dialout\". Ask your administrator to add your "
         "user to that group (usermod -aG dialout YOUR-NAME), then log out and in again."},
        {"root's alone", DeviceAccess{"root", "root", 0, S_IFCHR | 0600},
         "You may not use /dev/ttyUSB0: it belongs to the user \"root\" and the administrators' group \"root\"." +
             administrator},
        {"the administrators' group may use it", DeviceAccess{"root", "root", 0, S_IFCHR | 0660},
         "You may not use /dev/ttyUSB0: it belongs to the user \"root\" and the administrators' group \"root\"." +
             administrator},
        {"a group that may only read", DeviceAccess{"lab", "dialout", 20, S_IFCHR | 0640},
         "You may not use /dev/ttyUSB0: it belongs to the user \"lab\", and its group \"dialout\" may not use it "
         "either." +
             administrator},
        {"nothing known", std::nullopt, "You may not use /dev/ttyUSB0." + administrator},
    };
    for (const Case& c : cases) {
        // The case's label names the one that fails.
        EXPECT_EQ(NoAccessHint("/dev/ttyUSB0", c.access), c.hint) << c.what;
    }
}

TEST(PortAccessHint, ReadsTheOwnerGroupAndModeOfADevice) {
    // /dev/null on Linux belongs to root:root with mode 0666, so the real stat can be checked
    // against known values.
    const std::optional<DeviceAccess> null = DeviceAccessOf("/dev/null");
    ASSERT_TRUE(null.has_value());
    EXPECT_EQ(null->owner, "root");
    EXPECT_EQ(null->group, "root");
    EXPECT_EQ(null->groupId, 0u);
    // Masking with 0777 drops the file-type bits.
    EXPECT_EQ(null->mode & 0777, 0666u);
    // A missing path gives no access record at all.
    EXPECT_FALSE(DeviceAccessOf("/dev/corvane-no-such-device").has_value());
}

}  // namespace
}  // namespace corvane
