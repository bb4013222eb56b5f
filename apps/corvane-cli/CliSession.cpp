#include "apps/corvane-cli/CliSession.h"

#include <iostream>
#include <thread>

#include "apps/corvane-cli/TerminalText.h"
#include "protocol/PostConnect.h"

namespace corvane::cli {

void StderrNotifier::Print(const std::string& text) {
    std::lock_guard lock(mutex_);
    std::cerr << ForTerminal(text) << std::endl;
}

void StderrNotifier::ShowMessage(const std::string& text) { Print(text); }

void StderrNotifier::ShowWarning(const std::string& text) {
    ++warnings_;
    Print("Warning: " + text);
}

CliSession::~CliSession() { Close(); }

bool CliSession::Connect(const ConnectOptions& options) {
    std::string path = options.port;
    if (options.port == "sim") {
        sim::MeterConfig config;
        config.head = options.simHead;
        meter_ = std::make_unique<sim::VirtualMeter>(config);
        if (!meter_->Start()) {
            std::cerr << "Cannot start the virtual meter: " << meter_->ErrorText() << std::endl;
            return false;
        }
        path = meter_->DevicePath();
    }
    link_.ClearPendingCommand();
    if (link_.OpenPort(path) == 0) {
        std::cerr << "Cannot open " << options.port << ":\n" << ForTerminal(link_.Port().ErrorText()) << std::flush;
        return false;
    }
    link_.StartPump();
    std::this_thread::sleep_for(options.settle);
    if (!RunPostConnectExchange(link_) || !link_.IsConnected()) {
        std::cerr << "The meter on " << options.port << " did not answer its identification." << std::endl;
        return false;
    }
    return true;
}

void CliSession::Close() {
    link_.Disconnect();
    link_.StopPump();
    if (meter_) meter_->Stop();
}

}  // namespace corvane::cli
