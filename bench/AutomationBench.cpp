// Readings through the automation socket: from the session's reading path
// (TakeInput, as the pump hands bytes over) to every subscriber's client,
// each line received and none dropped. The wire brings at most 720 readings
// a second; "items_per_second" is readings delivered to every subscriber.
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "automation/AutomationClient.h"
#include "automation/AutomationServer.h"
#include "bench/BenchSupport.h"
#include "session/MeterSession.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;

constexpr long kWireReadingsPerSecond = 720;
// Readings fed at a time; one batch may be on its way while the next is fed,
// well within a subscriber's queue of 2000.
constexpr long kBatch = 500;

using bench::SilentObserver;

std::string Batch() { return bench::ReadingLines(kBatch); }

// One subscriber on a thread of its own, counting what it reads.
class Subscriber {
public:
    explicit Subscriber(AutomationClient client) : client_(std::move(client)) {
        thread_ = std::jthread([this](std::stop_token stop) { Read(stop); });
    }
    long Readings() const { return readings_.load(); }
    long Dropped() const { return dropped_.load(); }

private:
    void Read(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            const Result<std::string> line = client_.ReadLine(milliseconds(50));
            if (!line.ok()) {
                if (line.error().kind == Failure::TimedOut) continue;
                return;
            }
            if (line.value().starts_with("{\"t\":")) {
                ++readings_;
            } else if (line.value().starts_with("{\"dropped\":")) {
                ++dropped_;
            }
        }
    }

    AutomationClient client_;
    std::atomic<long> readings_{0};
    std::atomic<long> dropped_{0};
    std::jthread thread_;  // last: it stops and joins before the client goes
};

bool AllHave(const std::vector<std::unique_ptr<Subscriber>>& subscribers, long readings, milliseconds patience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    for (const auto& subscriber : subscribers) {
        while (subscriber->Readings() < readings) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::yield();
        }
    }
    return true;
}

void BM_ReadingsToSubscribers(benchmark::State& state) {
    const test::TempFolder runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    SilentObserver observer;
    MeterSession session(observer);
    AutomationServer server(session);
    if (const Status started = server.Start("bench"); !started.ok()) {
        state.SkipWithError(started.error().text.c_str());
        return;
    }
    std::vector<std::unique_ptr<Subscriber>> subscribers;
    for (long i = 0; i < state.range(0); ++i) {
        Result<AutomationClient> client = AutomationClient::Connect("bench");
        if (!client.ok() || !client.value().Send(R"({"op":"subscribe"})").ok() ||
            !client.value().ReadLine(milliseconds(5000)).ok()) {
            state.SkipWithError("a subscriber could not subscribe");
            return;
        }
        subscribers.push_back(std::make_unique<Subscriber>(std::move(client).value()));
    }
    const std::string batch = Batch();
    long fed = 0;
    for (auto _ : state) {
        session.TakeInput(batch.data(), batch.size());
        fed += kBatch;
        if (!AllHave(subscribers, fed - kBatch, milliseconds(10000))) {
            state.SkipWithError("a subscriber fell behind");
            return;
        }
    }
    const bool whole = AllHave(subscribers, fed, milliseconds(10000));
    for (const auto& subscriber : subscribers) {
        if (!whole || subscriber->Dropped() > 0) {
            state.SkipWithError("readings were dropped");
            return;
        }
    }
    state.SetItemsProcessed(fed);
    // How many times the wire's most.
    state.counters["x_wire"] =
        benchmark::Counter(static_cast<double>(fed) / kWireReadingsPerSecond, benchmark::Counter::kIsRate);
    ::unsetenv("XDG_RUNTIME_DIR");
}
BENCHMARK(BM_ReadingsToSubscribers)->Arg(1)->Arg(16)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
