#include "automation/MqttOutput.h"

namespace corvane {

Status MqttOutput::Start(MeterSession& session, News news) {
    Stop();
    news_ = std::move(news);
    auto publisher =
        std::make_unique<MqttPublisher>(session, options_, [news = news_](MqttNotice, const std::string& text) {
            if (news) news(text);
        });
    const Status started = publisher->Start();
    if (!started.ok()) return Fail(started.error().kind, started.error().text + " The readings are not published.");
    publisher_ = std::move(publisher);
    return Success();
}

void MqttOutput::Stop() {
    if (!publisher_) return;
    publisher_->Stop();
    if (news_) {
        news_("MQTT: " + std::to_string(publisher_->Published()) + " readings published, " +
              std::to_string(publisher_->Dropped()) + " dropped.");
        if (publisher_->AlarmsDropped() > 0) {  // a reading may go unpublished, an alarm not unsaid
            news_("MQTT: " + std::to_string(publisher_->AlarmsDropped()) +
                  " alarm messages were not published: the broker was away.");
        }
        // Publishing is no reason to fail a recording, but a run that
        // published nothing must not end quietly.
        if (publisher_->Published() == 0 && !publisher_->EverConnected()) {
            news_("MQTT: nothing was published: the broker at " + options_.target.Broker() +
                  " never accepted the connection (see the messages above).");
        }
    }
    publisher_.reset();
}

}  // namespace corvane
