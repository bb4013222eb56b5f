/*
 * Starts one AutomationServer per session start and stops it again; a start first tears down any
 * earlier server, and a failed start leaves none behind, so Running and Where then report nothing.
 */
#include "automation/AutomationSocketOutput.h"

#include "session/MeterSession.h"

namespace corvane {

Status AutomationSocketOutput::Start(MeterSession& session, News news) {
    Stop();
    server_ = std::make_unique<AutomationServer>(session, limits_);
    // An empty port name falls back to the session's own port.
    const Status started = server_->Start(portName_.empty() ? session.PortName() : portName_);
    if (!started.ok()) {
        server_.reset();
        return Fail(started.error().kind, "Not serving the automation socket: " + started.error().text);
    }
    if (news) news("Automation socket: " + server_->SocketPath());
    return Success();
}

void AutomationSocketOutput::Stop() {
    if (server_) server_->Stop();
    server_.reset();
}

}  // namespace corvane
