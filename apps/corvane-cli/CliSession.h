#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "protocol/MeterLink.h"
#include "base/Notifier.h"
#include "protocol/ReadingSink.h"
#include "measure/AcquisitionEngine.h"
#include "sim/VirtualMeter.h"

namespace corvane::cli {

// Messages and warnings on standard error, one a line.
class StderrNotifier : public Notifier {
public:
    void ShowMessage(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    int Warnings() const { return warnings_.load(); }

private:
    void Print(const std::string& text);

    std::mutex mutex_;  //!< Keeps lines from two threads apart.
    std::atomic<int> warnings_{0};
};

// Counts the readings on their way to the engine.
class CountingSink : public ReadingSink {
public:
    explicit CountingSink(ReadingSink& next) : next_(next) {}
    void NewValue(float value) override {
        next_.NewValue(value);
        ++count_;
    }
    long Count() const { return count_.load(); }

private:
    ReadingSink& next_;
    std::atomic<long> count_{0};
};

struct ConnectOptions {
    std::string port;                               // a name, a path, or "sim"
    std::chrono::milliseconds settle{1000};         // pause after opening, before the exchange
    sim::HeadKind simHead = sim::HeadKind::Power;   // for "sim"
};

// One connection to a meter for the length of a command: the engine, the
// link with its receive pump, and the virtual meter when PORT is "sim".
// Closing tells the meter "*CSU" first, also after Ctrl-C.
class CliSession {
public:
    CliSession() = default;
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // Opens the port and runs the identification exchange; false with the
    // reason on standard error.
    bool Connect(const ConnectOptions& options);
    void Close();

    MeterLink& Link() { return link_; }
    AcquisitionEngine& Engine() { return engine_; }
    StderrNotifier& Notices() { return notifier_; }
    long Readings() const { return sink_.Count(); }

private:
    StderrNotifier notifier_;
    AcquisitionEngine engine_{notifier_};
    CountingSink sink_{engine_};
    MeterLink link_{engine_.Store(), sink_, notifier_};
    std::unique_ptr<sim::VirtualMeter> meter_;
};

}  // namespace corvane::cli
