#include "apps/corvane-cli/CliSession.h"

#include <iostream>
#include <thread>

#include "apps/corvane-cli/StopSignal.h"
#include "apps/corvane-cli/TerminalText.h"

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

bool CliSession::Connect(const ConnectOptions& options) {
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
    session_ = std::make_unique<MeterSession>(observer_, timings);
    session_->SetPause(PauseUnlessStopped);
    const Status opened = session_->Open(path);
    if (!opened.ok()) {
        std::cerr << "Cannot open " << options.port << ":\n" << MessageForTerminal(opened.error().text) << std::flush;
        return false;
    }
    session_->Settle();
    if (!session_->Identify().ok()) {
        std::cerr << "The meter on " << options.port << " did not answer its identification." << std::endl;
        return false;
    }
    return true;
}

void CliSession::Close() {
    // "*CSU" gets its whole settle time, also after Ctrl-C: closing sooner
    // could flush it unsent.
    if (session_) session_->SetPause({});
    session_.reset();  // "*CSU", the settle time, the port closed, the pump stopped
    if (meter_) meter_->Stop();
}

}  // namespace corvane::cli
