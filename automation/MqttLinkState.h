#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "automation/MqttTarget.h"

namespace corvane {

// News of the connection to the broker, told to the user once per change.
enum class MqttNotice {
    Connected,    // the first connection
    Unreachable,  // not connected yet: the broker does not answer (tries go on)
    Refused,      // the broker said no (a wrong user name or password; tries go on)
    TlsFailed,    // the TLS handshake failed: the broker's certificate, its host name, the CA (tries go on)
    Closing,      // the broker closes every connection at once, several times in a row (tries go on)
    Lost,         // the connection went away (tries go on)
    Back,         // connected again after Lost, Refused or Unreachable following a connection
};

// How one try to reach the broker ended.
enum class MqttTryEnd {
    Unreachable,  // no connection: the name, the network, a port nobody listens on
    TlsFailed,    // the TLS handshake failed
    Refused,      // the broker answered the log-in with a refusal
    Closed,       // the broker closed the connection before it answered the log-in
    Lost,         // an accepted connection ended
};

// Which news the user hears as the connection comes and goes: the first
// failure of a run of failed tries, not every try. A try that reached the
// broker but gave no lasting connection (a refusal, a failed TLS handshake, a
// connection closed before or within kLasting of its acceptance) is a short
// try; kShortRun of them in a row are told plainly, once, and a connection
// accepted during such a run is told only once it has lasted. Not
// thread-safe: its owner serializes the calls.
class MqttLinkState {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kLasting{1000};
    static constexpr int kShortRun = 3;

    // The broker accepted the connection.
    std::optional<MqttNotice> Up(Clock::time_point now);
    // A try ended (a connection went away, or never came).
    std::optional<MqttNotice> Ended(MqttTryEnd end, Clock::time_point now);
    // Called now and then while connected: a connection that has lasted ends a
    // run of short tries, and is told.
    std::optional<MqttNotice> Tick(Clock::time_point now);
    bool Connected() const { return connected_; }
    // A connection was accepted and told.
    bool EverConnected() const { return everConnected_; }

private:
    std::optional<MqttNotice> Tell(MqttNotice notice);
    std::optional<MqttNotice> TellUp();
    std::optional<MqttNotice> Short(MqttNotice notice);

    bool connected_ = false;
    bool everConnected_ = false;
    Clock::time_point upSince_{};
    int shortRun_ = 0;  // short tries in a row
    std::optional<MqttNotice> lastTold_;
};

// The sentence for the user. `reason` is the library's wording of what
// happened; it never holds a password.
std::string MqttNoticeText(MqttNotice notice, const MqttTarget& target, const std::string& reason);

}  // namespace corvane
