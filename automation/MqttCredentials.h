#pragma once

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
};

// The environment variable a password may come from.
inline constexpr const char* kMqttPasswordVariable = "CORVANE_MQTT_PASSWORD";

// The variable's value, or nothing when it is not set.
std::optional<std::string> MqttPasswordFromEnvironment();

// The log-in for `user`: the password is the first line of `passwordFile`
// when one is named (a '\r' before its end is dropped), otherwise
// `environmentPassword`. Without a user there is no log-in and the
// environment is not used; a password file without a user is a
// CallerMistake. A file that cannot be read, or whose first line is empty,
// fails naming the file and the reason, never its content.
Result<MqttCredentials> MqttCredentialsFor(const std::string& user, const std::string& passwordFile,
                                           const std::optional<std::string>& environmentPassword);

}  // namespace corvane
