#include "apps/corvane-cli/MqttOptions.h"

#include <cmath>
#include <iostream>

#include <CLI/CLI.hpp>

#include "apps/corvane-cli/TerminalText.h"
#include "automation/MqttCredentials.h"
#include "automation/MqttTarget.h"

namespace corvane::cli {
namespace {

constexpr double kLongestInterval = 24 * 3600.0;

// A line on standard error in one write, so that it keeps together with the
// other threads' lines.
void SayOnStderr(const std::string& text) { std::cerr << MessageForTerminal(text) + "\n" << std::flush; }

MqttSetup Wrong(const std::string& text, int exitStatus) {
    SayOnStderr(text);
    return MqttSetup{std::nullopt, exitStatus};
}

}  // namespace

void AddMqttOptions(CLI::App& command, MqttCliOptions& options) {
    command.add_option("--mqtt", options.url,
                       "publish the readings to an MQTT broker: mqtt://HOST[:PORT]/PREFIX (port 1883 unless named)");
    command.add_option("--mqtt-user", options.user, "the user name to log in to the broker with");
    command.add_option("--mqtt-password-file", options.passwordFile,
                       "a file whose first line is the broker's password (otherwise CORVANE_MQTT_PASSWORD)");
    command.add_option("--mqtt-interval", options.interval,
                       "publish at most one reading per this many seconds (default: every reading)");
}

MqttSetup CheckMqttOptions(const MqttCliOptions& options) {
    if (options.url.empty()) {
        if (!options.user.empty() || !options.passwordFile.empty() || options.interval != 0) {
            return Wrong("--mqtt-user, --mqtt-password-file and --mqtt-interval need --mqtt.", 2);
        }
        return {};
    }
    if (!std::isfinite(options.interval) || options.interval < 0 || options.interval > kLongestInterval) {
        return Wrong("--mqtt-interval takes a number of seconds from 0 to 86400.", 2);
    }
    Result<MqttTarget> target = ParseMqttTarget(options.url);
    if (!target.ok()) return Wrong(target.error().text, 2);
    Result<MqttCredentials> credentials =
        MqttCredentialsFor(options.user, options.passwordFile, MqttPasswordFromEnvironment());
    if (!credentials.ok()) {
        return Wrong(credentials.error().text, credentials.error().kind == Failure::CallerMistake ? 2 : 1);
    }
    MqttPublisherOptions publish;
    publish.target = std::move(target).value();
    publish.credentials = std::move(credentials).value();
    publish.intervalSeconds = options.interval;
    return MqttSetup{std::move(publish), 0};
}

MqttPublishing::MqttPublishing(MeterSession& session, const MqttSetup& setup) {
    if (!setup.publish) return;
    auto publisher = std::make_unique<MqttPublisher>(session, *setup.publish,
                                                     [](MqttNotice, const std::string& text) { SayOnStderr(text); });
    const Status started = publisher->Start();
    if (!started.ok()) {
        SayOnStderr(started.error().text + " The readings are not published.");
        return;
    }
    publisher_ = std::move(publisher);
}

MqttPublishing::~MqttPublishing() {
    if (!publisher_) return;
    publisher_->Stop();
    std::cout << "MQTT: " << publisher_->Published() << " readings published, " << publisher_->Dropped() << " dropped."
              << std::endl;
}

}  // namespace corvane::cli
