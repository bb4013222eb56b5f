#include "session/PortSearch.h"

#include <algorithm>
#include <condition_variable>
#include <utility>

namespace corvane {
namespace {

// How often the search looks whether the caller asked it to stop.
constexpr std::chrono::milliseconds kStopCheckInterval{5};

enum class Verdict { Pending, Meter, NoMeter };

// The verdicts of one search, handed out to the probe workers port by port
// in list order, and read back in list order.
class Verdicts {
public:
    Verdicts(const std::vector<std::string>& ports, const PortProbeFunction& probe)
        : ports_(ports), probe_(probe), verdicts_(ports.size(), Verdict::Pending), firstMeter_(ports.size()) {}

    // A worker: probes the next port not yet taken until there is none left
    // worth probing.
    void Work() {
        const std::function<bool()> stopRequested = [this] { return stopping_.load(); };
        for (std::optional<std::size_t> index = TakeNext(); index; index = TakeNext()) {
            const bool meter = probe_(ports_[*index], stopRequested);
            {
                std::lock_guard lock(mutex_);
                verdicts_[*index] = meter ? Verdict::Meter : Verdict::NoMeter;
                if (meter) firstMeter_ = std::min(firstMeter_, *index);
            }
            decided_.notify_all();
        }
    }

    // The port's verdict once it is known, or Pending when a stop came first.
    Verdict WaitFor(std::size_t index, const std::function<bool()>& stopRequested) {
        const auto decided = [&] { return verdicts_[index] != Verdict::Pending; };
        std::unique_lock lock(mutex_);
        if (!stopRequested) {
            decided_.wait(lock, decided);
            return verdicts_[index];
        }
        while (!decided()) {
            if (stopRequested()) return Verdict::Pending;
            decided_.wait_for(lock, kStopCheckInterval);
        }
        return verdicts_[index];
    }

    // Running probes end early; no new one starts.
    void Stop() { stopping_ = true; }

private:
    std::optional<std::size_t> TakeNext() {
        std::lock_guard lock(mutex_);
        // A port after one with a meter cannot be the answer.
        if (stopping_ || next_ >= firstMeter_) return std::nullopt;
        return next_++;
    }

    const std::vector<std::string>& ports_;
    const PortProbeFunction& probe_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable decided_;
    std::vector<Verdict> verdicts_;
    std::size_t next_ = 0;
    std::size_t firstMeter_;
};

// The workers of one search; they are stopped and joined however the search
// ends.
class ProbeWorkers {
public:
    ProbeWorkers(Verdicts& verdicts, std::size_t count) : verdicts_(verdicts) {
        try {
            for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([&verdicts] { verdicts.Work(); });
        } catch (...) {
            StopAndJoin();
            throw;
        }
    }
    ~ProbeWorkers() { StopAndJoin(); }
    ProbeWorkers(const ProbeWorkers&) = delete;
    ProbeWorkers& operator=(const ProbeWorkers&) = delete;

private:
    void StopAndJoin() {
        verdicts_.Stop();
        for (std::thread& thread : threads_) thread.join();
    }

    Verdicts& verdicts_;
    std::vector<std::thread> threads_;
};

}  // namespace

PortProbeFunction MeterProbe(std::chrono::milliseconds answerTime) {
    return [answerTime](const std::string& port, const std::function<bool()>& stopRequested) {
        return ProbePort(port, answerTime, stopRequested).ok();
    };
}

std::optional<std::size_t> FindMeter(const std::vector<std::string>& ports, const PortProbeFunction& probe,
                                     const PortSearchOptions& options) {
    Verdicts verdicts(ports, probe);
    const ProbeWorkers workers(verdicts, std::min(ports.size(), std::max<std::size_t>(options.maxProbesAtOnce, 1)));
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (options.probing) options.probing(i);
        switch (verdicts.WaitFor(i, options.stopRequested)) {
            case Verdict::Meter: return i;
            case Verdict::Pending: return std::nullopt;  // stopped
            case Verdict::NoMeter: break;
        }
    }
    return std::nullopt;
}

PortSearch::PortSearch(std::vector<std::string> ports, PortProbeFunction probe)
    : thread_([this, ports = std::move(ports), probe = std::move(probe)] { Run(ports, probe); }) {}

PortSearch::~PortSearch() {
    stop_ = true;
    thread_.join();
}

void PortSearch::Run(const std::vector<std::string>& ports, const PortProbeFunction& probe) {
    PortSearchOptions options;
    options.probing = [this](std::size_t index) {
        std::lock_guard lock(mutex_);
        reached_.push_back(index);
    };
    options.stopRequested = [this] { return stop_.load(); };
    const std::optional<std::size_t> found = FindMeter(ports, probe, options);
    std::lock_guard lock(mutex_);
    found_ = found;
    finished_ = true;
}

std::vector<std::size_t> PortSearch::TakeReached() {
    std::lock_guard lock(mutex_);
    return std::exchange(reached_, {});
}

bool PortSearch::Finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

std::optional<std::size_t> PortSearch::Found() const {
    std::lock_guard lock(mutex_);
    return found_;
}

}  // namespace corvane
