/*
 * Decides which connection news to give from the calls to Up, Ended and Tick, and words that news
 * with MqttNoticeText. Tell drops a notice equal to the last one told. shortRun_ counts tries that
 * did not last; while it is nonzero, a connection's news is deferred to Tick, and Closing is held
 * back until kShortRun such tries have happened.
 */
#include "automation/MqttLinkState.h"

namespace corvane {

std::optional<MqttNotice> MqttLinkState::Tell(MqttNotice notice) {
    if (lastTold_ == notice) return std::nullopt;
    lastTold_ = notice;
    return notice;
}

std::optional<MqttNotice> MqttLinkState::TellUp() {
    // Back is the wording for each connection after the first one told.
    const MqttNotice notice = everConnected_ ? MqttNotice::Back : MqttNotice::Connected;
    everConnected_ = true;
    return Tell(notice);
}

std::optional<MqttNotice> MqttLinkState::Up(Clock::time_point now) {
    if (connected_) return std::nullopt;
    connected_ = true;
    upSince_ = now;
    if (shortRun_ > 0) return std::nullopt;  // told once it has lasted (Tick)
    return TellUp();
}

std::optional<MqttNotice> MqttLinkState::Tick(Clock::time_point now) {
    // Example: during a run, Up at t = 0 says nothing; a Tick at 1000 ms or later resets the run
    // and tells Connected or Back.
    if (!connected_ || shortRun_ == 0 || now - upSince_ < kLasting) return std::nullopt;
    shortRun_ = 0;
    return TellUp();
}

// A refusal or a failed handshake says why at once; a closed connection is
// told when it keeps happening.
std::optional<MqttNotice> MqttLinkState::Short(MqttNotice notice) {
    ++shortRun_;
    if (notice != MqttNotice::Closing) return Tell(notice);
    const bool toldWhy = lastTold_ == MqttNotice::Refused || lastTold_ == MqttNotice::TlsFailed;
    // Closing waits for the third short try in a row, and it is skipped when a refusal or a TLS
    // failure has already explained the closings.
    if (shortRun_ < kShortRun || toldWhy) return std::nullopt;
    return Tell(MqttNotice::Closing);
}

std::optional<MqttNotice> MqttLinkState::Ended(MqttTryEnd end, Clock::time_point now) {
    const bool wasUp = connected_;
    connected_ = false;
    switch (end) {
        case MqttTryEnd::Refused: return Short(MqttNotice::Refused);
        case MqttTryEnd::TlsFailed: return Short(MqttNotice::TlsFailed);
        case MqttTryEnd::Closed: return Short(MqttNotice::Closing);
        case MqttTryEnd::Lost:
            // A loss with no connection up is handled as Unreachable.
            if (!wasUp) break;
            if (now - upSince_ < kLasting) {
                const bool toldUp = shortRun_ == 0;  // the first short one was told as a connection
                // Example: after Connected was told, a loss at 200 ms makes the run 1; Short says
                // nothing, so Lost is told. The next quick loss makes the run 2 and stays silent.
                // The one after makes it 3 and tells Closing.
                if (Short(MqttNotice::Closing)) return MqttNotice::Closing;
                return toldUp ? Tell(MqttNotice::Lost) : std::nullopt;
            }
            shortRun_ = 0;
            return Tell(MqttNotice::Lost);
        case MqttTryEnd::Unreachable: break;
    }
    if (lastTold_) return std::nullopt;  // this run of failed tries has been told
    return Tell(MqttNotice::Unreachable);
}

std::string MqttNoticeText(MqttNotice notice, const MqttTarget& target, const std::string& reason) {
    const std::string broker = "the MQTT broker at " + target.Broker();
    std::string cause = reason;
    while (!cause.empty() && (cause.back() == '.' || cause.back() == ' ')) cause.pop_back();
    const std::string why = cause.empty() ? "" : " (" + cause + ")";
    switch (notice) {
        case MqttNotice::Connected: return "Publishing to " + target.Url() + " through " + broker + ".";
        case MqttNotice::Unreachable:
            return "Cannot reach " + broker + why +
                   "; trying again in the background, readings are not published "
                   "meanwhile.";
        case MqttNotice::Refused:
            return "The MQTT broker at " + target.Broker() + " refused the connection" + why +
                   "; readings are not published, trying again in the background.";
        case MqttNotice::TlsFailed:
            return "The TLS connection to " + broker + " failed" + why +
                   ": its certificate must be signed by a trusted CA and name " + target.host +
                   ". Readings are not published; trying again in the background.";
        case MqttNotice::Closing:
            return "The MQTT broker at " + target.Broker() + " closes every connection as soon as it is made" + why +
                   "; readings are not published. See the broker's log; trying again in the background.";
        case MqttNotice::Lost:
            return "Lost " + broker + why + "; trying to get it back, readings are not published meanwhile.";
        case MqttNotice::Back: return "The MQTT broker at " + target.Broker() + " is back; publishing again.";
    }
    // Reached only for a value outside the enumerators.
    return broker;
}

}  // namespace corvane
