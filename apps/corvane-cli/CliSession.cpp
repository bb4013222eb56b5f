#include "apps/corvane-cli/CliSession.h"

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <thread>

#include "apps/corvane-cli/StopSignal.h"
#include "apps/corvane-cli/TerminalText.h"
#include "automation/AutomationClient.h"
#include "protocol/ReplyHandlers.h"
#include "serial/PortTrouble.h"
#include "serial/SerialPort.h"

namespace corvane::cli {

void StderrObserver::Print(const std::string& text) {
    std::lock_guard lock(mutex_);
    std::cerr << MessageForTerminal(text) << std::endl;
}

void StderrObserver::Message(const std::string& text) { Print(text); }

void StderrObserver::Warning(const std::string& text) {
    ++warnings_;
    Print("Warning: " + text);
}

void PauseUnlessStopped(std::chrono::milliseconds time) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + time;
    while (!StopRequested() && Clock::now() < end) {
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(20), end - Clock::now()));
    }
}

CliSession::CliSession() = default;

CliSession::~CliSession() { Close(); }

bool CliSession::Connect(const ConnectOptions& options, bool mayAttach) {
    if (options.port.empty()) {
        std::cerr << "No port given: name the meter's serial port (see \"corvane-cli ports\") or \"sim\"." << std::endl;
        return false;
    }
    std::string path = options.port;
    if (options.port == "sim") {
        sim::MeterConfig config;
        config.head = options.simHead;
        if (options.simSteady) config.MakeSteady();
        meter_ = std::make_unique<sim::VirtualMeter>(config);
        if (!meter_->Start()) {
            std::cerr << "Cannot start the virtual meter: " << meter_->ErrorText() << std::endl;
            return false;
        }
        path = meter_->DevicePath();
    }
    SessionTimings timings;
    timings.connectSettle = options.settle;
    // "*CSU" on the way out must not hold up a stop for long.
    timings.link.rawWriteTimeout = std::chrono::milliseconds(300);
    session_ = std::make_unique<MeterSession>(observer_, timings);
    session_->SetStopCheck(StopRequested);
    session_->SetProgram("corvane-cli", CORVANE_VERSION);
    const Status opened = session_->Open(path).get();
    if (!opened.ok()) {
        // In use (the open's EBUSY, or the lock of another program of ours).
        const bool inUse = opened.error().kind == Failure::OsError && opened.error().osCode == EBUSY;
        served_ = mayAttach && inUse && AutomationClient::Served(options.port);
        if (served_) return false;
        const std::string message = PortTroubleMessage(PortTask::Open, SerialPort::PortPath(path), opened.error());
        std::cerr << MessageForTerminal(message) << std::flush;
        return false;
    }
    const Status identified = session_->Identify().get();
    if (StopRequested()) return false;
    if (!identified.ok()) {
        std::cerr << "The meter on " << options.port << " did not answer its identification." << std::endl;
        return false;
    }
    // A meter that refuses to say its version is not one we can talk to.
    const std::string version = session_->State().versionText;
    if (IsErrorReply(version)) {
        std::cerr << "The meter on " << options.port << " answered \"*VER\" with " << ForTerminal(version) << "."
                  << std::endl;
        return false;
    }
    return true;
}

void CliSession::Close() {
    // The command in flight ends, then "*CSU" with its settle time (50 ms at
    // most when a signal asked to stop), the port closed, the pump stopped.
    session_.reset();
    if (meter_) meter_->Stop();
}

}  // namespace corvane::cli
