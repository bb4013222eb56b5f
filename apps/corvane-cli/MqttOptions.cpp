/*
 * Registers the MQTT flags on a CLI11 command and turns their values into MqttPublisherOptions or
 * an exit status. CheckMqttOptions goes in a fixed order: options that need --mqtt, the interval
 * range, the URL, then the trust (which needs the parsed target) and the credentials. The first
 * failure prints one line on standard error and returns.
 */
#include "apps/corvane-cli/MqttOptions.h"

#include <cmath>
#include <iostream>

#include <CLI/CLI.hpp>

#include "apps/corvane-cli/TerminalText.h"
#include "automation/MqttCredentials.h"
#include "automation/MqttTarget.h"
#include "automation/MqttTrust.h"

namespace corvane::cli {
namespace {

// 86400 seconds, the inclusive upper bound of --mqtt-interval.
constexpr double kLongestInterval = 24 * 3600.0;

// A line on standard error in one write, so that it keeps together with the
// other threads' lines.
void SayOnStderr(const std::string& text) { std::cerr << MessageForTerminal(text) + "\n" << std::flush; }

// 2 for options that cannot work together, 1 for a file that cannot be used.
int ExitStatusOf(const Error& error) { return error.kind == Failure::CallerMistake ? 2 : 1; }

// Leaves publish empty, so callers must test exitStatus, not publish, to tell a wrong setup from
// no --mqtt at all.
MqttSetup Wrong(const std::string& text, int exitStatus) {
    SayOnStderr(text);
    return MqttSetup{std::nullopt, exitStatus};
}

}  // namespace

void AddMqttOptions(CLI::App& command, MqttCliOptions& options) {
    command.add_option("--mqtt", options.url,
                       "publish the readings to an MQTT broker: mqtt://HOST[:PORT]/PREFIX (port 1883 unless named), "
                       "or mqtts://HOST[:PORT]/PREFIX for TLS (port 8883)");
    command.add_option("--mqtt-user", options.user, "the user name to log in to the broker with");
    command.add_option("--mqtt-password-file", options.passwordFile,
                       "a file whose first line is the broker's password (otherwise CORVANE_MQTT_PASSWORD)");
    command.add_option("--mqtt-cafile", options.caFile,
                       "with mqtts://: the CA certificates (PEM) the broker's certificate must be signed by "
                       "(default: the system's)");
    command.add_option("--mqtt-interval", options.interval,
                       "publish at most one reading per this many seconds (default: every reading)");
}

MqttSetup CheckMqttOptions(const MqttCliOptions& options) {
    // The interval defaults to 0, so an explicit --mqtt-interval 0 without --mqtt is not caught
    // here.
    if (options.url.empty()) {
        if (!options.user.empty() || !options.passwordFile.empty() || !options.caFile.empty() ||
            options.interval != 0) {
            return Wrong("--mqtt-user, --mqtt-password-file, --mqtt-cafile and --mqtt-interval need --mqtt.", 2);
        }
        // The default setup: nothing to publish, exit status 0.
        return {};
    }
    // isfinite is needed because a NaN fails both comparisons and would pass; 0 (every reading)
    // and 86400 are both accepted.
    if (!std::isfinite(options.interval) || options.interval < 0 || options.interval > kLongestInterval) {
        return Wrong("--mqtt-interval takes a number of seconds from 0 to 86400.", 2);
    }
    Result<MqttTarget> target = ParseMqttTarget(options.url);
    if (!target.ok()) return Wrong(target.error().text, 2);
    const Result<MqttTrust> trust = MqttTrustFor(target.value(), options.caFile);
    // A caller mistake gives 2; any other failure, such as an unreadable CA file, gives 1.
    if (!trust.ok()) return Wrong(trust.error().text, ExitStatusOf(trust.error()));
    Result<MqttCredentials> credentials =
        MqttCredentialsFor(options.user, options.passwordFile, MqttPasswordFromEnvironment());
    if (!credentials.ok()) return Wrong(credentials.error().text, ExitStatusOf(credentials.error()));
    // A credentials warning is printed, but the setup still succeeds.
    if (!credentials.value().warning.empty()) SayOnStderr("Warning: " + credentials.value().warning);
    MqttPublisherOptions publish;
    publish.target = std::move(target).value();
    publish.credentials = std::move(credentials).value();
    publish.caFile = options.caFile;
    publish.intervalSeconds = options.interval;
    return MqttSetup{std::move(publish), 0};
}

}  // namespace corvane::cli
