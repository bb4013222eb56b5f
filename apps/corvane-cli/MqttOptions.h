#pragma once

#include <optional>
#include <string>

#include "automation/MqttPublisher.h"

namespace CLI {
class App;
}

namespace corvane::cli {

// Publishing the readings to an MQTT broker from any command that keeps a
// meter connected (watch, record, serve): add the options to the command and
// check them before the meter is touched; the checked options go into the
// session's OutputOptions.

struct MqttCliOptions {
    std::string url;           // --mqtt mqtt://HOST[:PORT]/PREFIX or mqtts://...; empty: no publishing
    std::string user;          // --mqtt-user
    std::string passwordFile;  // --mqtt-password-file (else CORVANE_MQTT_PASSWORD, with a user)
    std::string caFile;        // --mqtt-cafile, with mqtts:// (else the system's CA certificates)
    double interval = 0;       // --mqtt-interval, seconds; 0: every reading
};

// Adds --mqtt, --mqtt-user, --mqtt-password-file, --mqtt-cafile and --mqtt-interval.
void AddMqttOptions(CLI::App& command, MqttCliOptions& options);

// The options, checked.
struct MqttSetup {
    std::optional<MqttPublisherOptions> publish;  // nothing: no --mqtt
    int exitStatus = 0;                           // not 0: the options are wrong, and standard error says why
};
// Exit status 2 for a wrong URL or interval, a password file without a user,
// a CA file without mqtts://, or an MQTT option without --mqtt; 1 for a
// password file or CA file that cannot be used. A password file that others
// may read is used, and standard error warns of it.
MqttSetup CheckMqttOptions(const MqttCliOptions& options);

}  // namespace corvane::cli
