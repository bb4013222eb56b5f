// Throughput of the receive path: framing and dispatch of the meter's lines,
// and the whole road of a reading into the engine and a data file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "base/Notifier.h"
#include "bench/BenchSupport.h"
#include "measure/AcquisitionEngine.h"
#include "protocol/DeviceStateStore.h"
#include "protocol/MeterLink.h"
#include "protocol/ReadingSink.h"
#include "session/MeterSession.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

// The pump reads at most 999 bytes at a time.
constexpr std::size_t kChunkBytes = 999;

class CountingSink : public ReadingSink {
public:
    void NewValue(float value) override {
        ++count_;
        sum_ += value;
    }
    double Sum() const { return sum_; }

private:
    long count_ = 0;
    double sum_ = 0.0;
};

class SilentNotifier : public Notifier {
public:
    void ShowMessage(const std::string&) override {}
    void ShowWarning(const std::string&) override {}
};

using bench::SilentObserver;

// What the meter sends while it measures: readings, with now and then the
// reply to a command nobody waits for any more.
struct MeterStream {
    std::string bytes;
    long lines = 0;
};

MeterStream MakeStream(long lines) {
    MeterStream stream;
    char line[32];
    for (long i = 0; i < lines; ++i) {
        if (i % 50 == 17) {
            stream.bytes += "ACK\r\n";
        } else if (i % 500 == 333) {
            stream.bytes += "Version 1.25\r\n";
        } else {
            std::snprintf(line, sizeof line, "0.0%05ld\r\n", 12345 + i % 1000);
            stream.bytes += line;
        }
    }
    stream.lines = lines;
    return stream;
}

// Hands the bytes over in the pump's chunks.
template <typename Take>
void Feed(const std::string& bytes, Take take) {
    for (std::size_t at = 0; at < bytes.size(); at += kChunkBytes)
        take(bytes.data() + at, std::min(kChunkBytes, bytes.size() - at));
}

void BM_FramingAndDispatch(benchmark::State& state) {
    const MeterStream stream = MakeStream(10000);
    DeviceStateStore store;
    CountingSink sink;
    SilentNotifier notifier;
    MeterLink link(store, sink, notifier);
    for (auto _ : state) {
        Feed(stream.bytes, [&](const char* data, std::size_t n) { link.TakeInput(data, n); });
    }
    benchmark::DoNotOptimize(sink.Sum());
    state.SetItemsProcessed(state.iterations() * stream.lines);
    state.SetBytesProcessed(state.iterations() * static_cast<long>(stream.bytes.size()));
}
BENCHMARK(BM_FramingAndDispatch)->MinTime(0.5);

// Every reading passes (10 a second), goes to the statistics and, through the
// data file's writer thread (opened, appended and closed), to the raw file; a
// block follows every 100 readings. With the argument 1 the session also
// judges every reading by alarm limits of each kind: a band the readings
// cross and leave again (12.345 mW to 13.344 mW against 13 mW, its notes
// written), and limits on the stabilities and the drift.
void BM_ReadingToDataFile(benchmark::State& state) {
    const MeterStream stream = MakeStream(1000);
    const test::TempFolder folder;
    if (!folder.Ok()) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    SilentObserver observer;
    MeterSession session(observer);
    if (state.range(0) == 1) {
        AlarmLimits limits;
        limits.band.high = 0.013;
        limits.rms = StatisticLimit{.percent = 1.0, .windowSeconds = 60.0, .damping = {}};
        limits.peakToPeak = StatisticLimit{.percent = 5.0, .windowSeconds = 60.0, .damping = {}};
        limits.drift = StatisticLimit{.percent = 2.0, .windowSeconds = 1800.0, .damping = {}};
        if (!session.SetAlarmLimits(limits).ok()) {
            state.SkipWithError("the limits are refused");
            return;
        }
    }
    AcquisitionEngine& engine = session.EngineForTests();
    SamplingSettings sampling;
    sampling.sampleRate = 0;
    sampling.periodValue = 10;
    sampling.periodUnit = 0;
    engine.ApplySampling(sampling);
    if (!engine.StartSaving(folder.File("bench.dat"), RecordingKind::Both).ok()) {
        state.SkipWithError("cannot record to the temporary folder");
        return;
    }
    for (auto _ : state) {
        Feed(stream.bytes, [&](const char* data, std::size_t n) { session.TakeInput(data, n); });
        engine.WaitForDataFile();  // the writer thread has written them
    }
    engine.StopSaving();
    const Status fault = engine.RecordingFault();
    if (!fault.ok()) state.SkipWithError(fault.error().text.c_str());
    state.SetItemsProcessed(state.iterations() * stream.lines);
}
BENCHMARK(BM_ReadingToDataFile)->Arg(0)->Arg(1)->MinTime(0.5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
