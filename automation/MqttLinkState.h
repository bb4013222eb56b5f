#pragma once

#include <optional>
#include <string>

#include "automation/MqttTarget.h"

namespace corvane {

// News of the connection to the broker, told to the user once per change.
enum class MqttNotice {
    Connected,    // the first connection
    Unreachable,  // not connected yet: the broker does not answer (tries go on)
    Refused,      // the broker said no (a wrong user name or password; tries go on)
    Lost,         // the connection went away (tries go on)
    Back,         // connected again after Lost, Refused or Unreachable following a connection
};

// Which news the user hears as the connection comes and goes: the first
// failure of a run of failed tries, not every try. Not thread-safe: its
// owner serializes the calls.
class MqttLinkState {
public:
    // The broker accepted the connection.
    std::optional<MqttNotice> Up();
    // The broker answered the connection with a refusal.
    std::optional<MqttNotice> Refused();
    // A connection went away, or a try did not reach the broker.
    std::optional<MqttNotice> Down();
    bool Connected() const { return connected_; }

private:
    std::optional<MqttNotice> Tell(MqttNotice notice);

    bool connected_ = false;
    bool everConnected_ = false;
    std::optional<MqttNotice> lastTold_;
};

// The sentence for the user. `reason` is the library's wording of what
// happened; it never holds a password.
std::string MqttNoticeText(MqttNotice notice, const MqttTarget& target, const std::string& reason);

}  // namespace corvane
