#include "automation/MqttLinkState.h"

namespace corvane {

std::optional<MqttNotice> MqttLinkState::Tell(MqttNotice notice) {
    if (lastTold_ == notice) return std::nullopt;
    lastTold_ = notice;
    return notice;
}

std::optional<MqttNotice> MqttLinkState::Up() {
    if (connected_) return std::nullopt;
    connected_ = true;
    const MqttNotice notice = everConnected_ ? MqttNotice::Back : MqttNotice::Connected;
    everConnected_ = true;
    return Tell(notice);
}

std::optional<MqttNotice> MqttLinkState::Refused() {
    connected_ = false;
    return Tell(MqttNotice::Refused);
}

std::optional<MqttNotice> MqttLinkState::Down() {
    if (connected_) {
        connected_ = false;
        return Tell(MqttNotice::Lost);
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
                   "; trying again in the background.";
        case MqttNotice::Lost:
            return "Lost " + broker + why + "; trying to get it back, readings are not published meanwhile.";
        case MqttNotice::Back: return "The MQTT broker at " + target.Broker() + " is back; publishing again.";
    }
    return broker;
}

}  // namespace corvane
