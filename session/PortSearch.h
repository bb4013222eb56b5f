#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/PortProbe.h"

namespace corvane {

// Whether a meter answers on the port. A probe gives up, with false, soon
// after `stopRequested` says so. Called on the search's worker threads, several
// at once, each with a port of its own.
using PortProbeFunction = std::function<bool(const std::string& port, const std::function<bool()>& stopRequested)>;

// The meter's own probe (ProbePort: open, "*CSU", "*VER", close), as the
// search calls it.
PortProbeFunction MeterProbe(std::chrono::milliseconds answerTime = kProbeAnswerTime);

// At most this many ports are probed at the same time.
inline constexpr std::size_t kMaxProbesAtOnce = 32;

struct PortSearchOptions {
    // Told each port's index, in list order, when the search comes to it:
    // every port before it has no meter. These are the ports a search that
    // probed one port after the other would have probed. Called on the
    // thread that runs FindMeter.
    std::function<void(std::size_t index)> probing;
    // Ends the search, with no meter found, soon after it says so.
    std::function<bool()> stopRequested;
    std::size_t maxProbesAtOnce = kMaxProbesAtOnce;
};

// Probes the ports in parallel and answers the index of the first port in
// list order where a meter answers: a port later in the list that answers
// first waits for every port before it. Probes of ports after that one are
// stopped; every probe has ended when FindMeter returns. Nothing when no port
// answers or the search was stopped.
[[nodiscard]] std::optional<std::size_t> FindMeter(const std::vector<std::string>& ports,
                                                   const PortProbeFunction& probe,
                                                   const PortSearchOptions& options = {});

// FindMeter on a thread of its own, for a front end that must stay
// responsive: its thread looks now and then what the search has come to.
// Destroying the search stops it and waits (briefly) for its probes to end.
class PortSearch {
public:
    PortSearch(std::vector<std::string> ports, PortProbeFunction probe);
    ~PortSearch();
    PortSearch(const PortSearch&) = delete;
    PortSearch& operator=(const PortSearch&) = delete;

    // The indices of the ports the search came to since the last call, in
    // list order (see PortSearchOptions::probing).
    std::vector<std::size_t> TakeReached();
    bool Finished() const;
    // Once Finished(): the index of the first port in list order with a meter.
    std::optional<std::size_t> Found() const;

private:
    void Run(const std::vector<std::string>& ports, const PortProbeFunction& probe);

    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::size_t> reached_;
    bool finished_ = false;
    std::optional<std::size_t> found_;
    std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace corvane
