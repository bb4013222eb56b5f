#pragma once

#include <memory>
#include <string>

#include "automation/MqttPublisher.h"
#include "session/SessionOutput.h"

namespace corvane {

// Publishing to an MQTT broker as an output of its session (see
// MqttPublisher). Its news: the connection's ups and downs as the publisher
// tells them, a publisher that cannot start, and at its end how many
// readings were published and dropped, how many alarms could not be
// published, and that nothing was published when the broker never took the
// connection.
class MqttOutput : public SessionOutput {
public:
    explicit MqttOutput(MqttPublisherOptions options) : options_(std::move(options)) {}
    ~MqttOutput() override { Stop(); }

    Status Start(MeterSession& session, News news) override;
    void Stop() override;
    bool Running() const override { return publisher_ != nullptr; }
    std::string Where() const override { return options_.target.Broker(); }

private:
    MqttPublisherOptions options_;
    News news_;
    std::unique_ptr<MqttPublisher> publisher_;
};

}  // namespace corvane
