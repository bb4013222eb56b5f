#include "automation/WebOutput.h"

namespace corvane {

Status WebOutput::Start(MeterSession& session, News) {
    Stop();
    if (!server_->Serving()) return Fail(Failure::NotConnected, "The web server does not run: the meter is not shown.");
    meter_ = std::make_shared<WebMeter>(session, server_->Events());
    meter_->Start();
    server_->Add(meter_);
    return Success();
}

void WebOutput::Stop() {
    if (!meter_) return;
    server_->Remove(meter_.get());
    meter_->Stop();  // a request under way may hold it yet: it no longer calls the session
    meter_.reset();
}

}  // namespace corvane
