#pragma once

#include <string>

#include "automation/MqttTarget.h"
#include "base/Result.h"

namespace corvane {

// The system's CA certificates (Debian's ca-certificates): the bundle, or
// failing that the folder of hashed certificates.
inline constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";
inline constexpr const char* kSystemCaFolder = "/etc/ssl/certs";

// The CA certificates a broker's certificate must be signed by: a file, or a
// folder of hashed certificates (one of the two is set).
struct MqttTrust {
    std::string caFile;
    std::string caFolder;
    bool operator==(const MqttTrust&) const = default;
};

// What a connection to `target` trusts. Without TLS: nothing (and a CA file
// is a CallerMistake, since it would not be used). With TLS: `caFile` when one
// is given, which must be a readable regular file (NotFound, OsError or
// BadData otherwise, naming it), or else the system's bundle or folder
// (NotFound when neither is there). Nothing here ever turns the broker's
// check off.
Result<MqttTrust> MqttTrustFor(const MqttTarget& target, const std::string& caFile);

}  // namespace corvane
