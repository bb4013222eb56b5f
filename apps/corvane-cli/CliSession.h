#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "session/MeterSession.h"
#include "session/SessionObserver.h"
#include "sim/VirtualMeter.h"

namespace corvane::cli {

// The session's messages and warnings on standard error, one a line.
class StderrObserver : public SessionObserver {
public:
    void Message(const std::string& text) override;
    void Warning(const std::string& text) override;
    int Warnings() const { return warnings_.load(); }

private:
    void Print(const std::string& text);

    std::mutex mutex_;  //!< Keeps lines from two threads apart.
    std::atomic<int> warnings_{0};
};

struct ConnectOptions {
    std::string port;                              // a name, a path, or "sim"
    std::chrono::milliseconds settle{1000};        // pause after opening, before the exchange
    sim::HeadKind simHead = sim::HeadKind::Power;  // for "sim"
    bool simSteady = false;                        // for "sim": a constant reading
};

// One connection to a meter for the length of a command: the meter session,
// and the virtual meter when PORT is "sim". Closing tells the meter "*CSU"
// first, also after Ctrl-C. Waits wake early on Ctrl-C.
class CliSession {
public:
    CliSession();
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // Opens the port and runs the identification exchange; false with the
    // reason on standard error. With mayAttach, a port that another program
    // holds while it serves the port's automation socket is not reported:
    // false with Served() true, for the caller to attach to that program.
    bool Connect(const ConnectOptions& options, bool mayAttach = false);
    bool Served() const { return served_; }
    void Close();

    MeterSession& Meter() { return *session_; }
    StderrObserver& Notices() { return observer_; }

private:
    StderrObserver observer_;
    std::unique_ptr<MeterSession> session_;
    std::unique_ptr<sim::VirtualMeter> meter_;
    bool served_ = false;
};

// Sleeps for about `time`, waking early on Ctrl-C.
void PauseUnlessStopped(std::chrono::milliseconds time);

}  // namespace corvane::cli
