#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "base/Result.h"

namespace corvane {

// The name and password the broker is logged in with. The password never
// comes from the command line (other users see it there) and is never
// written to a message, a log or the output.
struct MqttCredentials {
    std::string user;      // empty: no log-in
    std::string password;  // empty: none (or an empty one)
    std::string warning;   // for the user, not a failure: the password file can be read by others
};

// The most of a password file that is read: its first line must end within it.
inline constexpr std::size_t kMqttPasswordFileMostBytes = 4096;
// How long a pipe (the shell's <(...), a FIFO) is waited for its first line.
inline constexpr std::chrono::milliseconds kMqttPasswordPipeWait{2000};

// The environment variable a password may come from.
inline constexpr const char* kMqttPasswordVariable = "CORVANE_MQTT_PASSWORD";

// The variable's value, or nothing when it is not set.
std::optional<std::string> MqttPasswordFromEnvironment();

// The log-in for `user`: the password is the first line of `passwordFile`
// when one is named (a '\r' before its end is dropped), otherwise
// `environmentPassword`. Without a user there is no log-in and the
// environment is not used; a password file without a user is a
// CallerMistake.
//
// The file is a regular file or a pipe; a folder, a device or a socket is
// refused without being opened (BadData). It is opened non-blocking and at
// most its first kMqttPasswordFileMostBytes bytes are read: a first line that
// does not end within them, or holds a NUL byte, is refused (BadData), and a
// pipe that gives no line within `pipeWait` too (TimedOut). A file that
// cannot be read, or whose first line is empty, fails as well; every failure
// names the file and the reason, never its content. A file that the group or
// others may read is used, with a warning that names it, its mode and
// "chmod 600".
Result<MqttCredentials> MqttCredentialsFor(const std::string& user, const std::string& passwordFile,
                                           const std::optional<std::string>& environmentPassword,
                                           std::chrono::milliseconds pipeWait = kMqttPasswordPipeWait);

}  // namespace corvane
