// The reading path with publishing to MQTT on and off: what a reading costs
// the receive pump, and how fast the publisher thread gets readings to a
// real Mosquitto broker. The fastest meter sends 720 readings a second.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "automation/MqttPublisher.h"
#include "automation/MqttTarget.h"
#include "bench/BenchSupport.h"
#include "session/MeterSession.h"
#include "tests/support/MqttBroker.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

constexpr std::size_t kChunkBytes = 999;  // the pump reads at most 999 bytes at a time
constexpr long kReadings = 1000;

using bench::SilentObserver;

std::string ReadingStream() { return bench::ReadingLines(kReadings); }

void Feed(MeterSession& session, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += kChunkBytes)
        session.TakeInput(bytes.data() + at, std::min(kChunkBytes, bytes.size() - at));
}

enum class Publishing { Off, On, BrokerAway };

// The pump's share: the readings handed to the session, listeners and all;
// the publisher thread works meanwhile on another core.
// With `untilPublished`, each batch also waits until the publisher thread
// has handed every reading to libmosquitto: the whole way to the socket.
void BM_ReadingPathWithMqtt(benchmark::State& state) {
    const auto publishing = static_cast<Publishing>(state.range(0));
    const bool untilPublished = state.range(1) != 0;
    const test::TempFolder folder;
    test::MqttBroker broker(folder.Path());
    if (publishing != Publishing::Off && !test::MqttBroker::Installed()) {
        state.SkipWithError("/usr/sbin/mosquitto is not installed");
        return;
    }
    if (publishing == Publishing::On && !broker.Start()) {
        state.SkipWithError("the broker did not start");
        return;
    }
    SilentObserver observer;
    MeterSession session(observer);
    std::unique_ptr<MqttPublisher> publisher;
    if (publishing != Publishing::Off) {
        MqttPublisherOptions options;
        options.target = ParseMqttTarget(broker.Url("bench")).value();
        publisher = std::make_unique<MqttPublisher>(session, options, nullptr);
        if (!publisher->Start().ok()) {
            state.SkipWithError("the publisher did not start");
            return;
        }
        for (int i = 0; i < 500 && publishing == Publishing::On && !publisher->Connected(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string bytes = ReadingStream();
    long handled = 0;
    for (auto _ : state) {
        Feed(session, bytes);
        handled += kReadings;
        while (untilPublished && publisher && publisher->Published() + publisher->Dropped() < handled)
            std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations() * kReadings);
    if (publisher) {
        publisher->Stop();
        state.counters["published"] = static_cast<double>(publisher->Published());
        state.counters["dropped"] = static_cast<double>(publisher->Dropped());
    }
}
BENCHMARK(BM_ReadingPathWithMqtt)
    ->ArgNames({"publishing", "untilPublished"})
    ->Args({static_cast<long>(Publishing::Off), 0})
    ->Args({static_cast<long>(Publishing::On), 0})
    ->Args({static_cast<long>(Publishing::On), 1})
    ->Args({static_cast<long>(Publishing::BrokerAway), 0})
    ->MinTime(0.5)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane
