#pragma once

#include <memory>
#include <string>

#include "automation/WebMeter.h"
#include "automation/WebServer.h"
#include "session/SessionOutput.h"

namespace corvane {

// A session's meter on a web server that several sessions share (one page,
// one metrics endpoint for every meter of the program): from the
// identification on the meter is shown there, and taken off at the stop.
// The server is started and stopped by its owner, not by the output.
class WebOutput : public SessionOutput {
public:
    explicit WebOutput(std::shared_ptr<WebServer> server) : server_(std::move(server)) {}
    ~WebOutput() override { Stop(); }

    Status Start(MeterSession& session, News news) override;
    void Stop() override;
    bool Running() const override { return meter_ != nullptr; }
    std::string Where() const override { return server_->Url(); }

private:
    std::shared_ptr<WebServer> server_;
    std::shared_ptr<WebMeter> meter_;
};

}  // namespace corvane
