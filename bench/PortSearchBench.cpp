// The automatic port search over a full list of ports: twenty
// pseudo-terminals, the virtual meter in the middle of them and nothing
// answering on the others, probed with the meter probe's own timings.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "session/PortSearch.h"
#include "sim/PseudoTerminal.h"
#include "sim/VirtualMeter.h"

namespace corvane {
namespace {

// As many ports as the port list holds at most.
constexpr std::size_t kPorts = 20;
constexpr std::size_t kMeterIndex = kPorts / 2;

// Pseudo-terminals nobody answers on, and the virtual meter among them.
class PortRow {
public:
    bool Open(std::string& error) {
        if (!meter_.Start()) {
            error = meter_.ErrorText();
            return false;
        }
        for (std::size_t i = 0; i < kPorts; ++i) {
            if (i == kMeterIndex) {
                paths_.push_back(meter_.DevicePath());
                continue;
            }
            silent_.push_back(std::make_unique<sim::PseudoTerminal>());
            if (!silent_.back()->Open(error)) return false;
            paths_.push_back(silent_.back()->SlavePath());
        }
        return true;
    }
    const std::vector<std::string>& Paths() const { return paths_; }

private:
    sim::VirtualMeter meter_;
    std::vector<std::unique_ptr<sim::PseudoTerminal>> silent_;
    std::vector<std::string> paths_;
};

// The whole search, from the first probe to the answer; the argument is how
// many ports are probed at once (1: one after the other).
void BM_FindMeterAmongTwentyPorts(benchmark::State& state) {
    PortRow row;
    std::string error;
    if (!row.Open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    PortSearchOptions options;
    options.maxProbesAtOnce = static_cast<std::size_t>(state.range(0));
    const PortProbeFunction probe = MeterProbe();
    for (auto _ : state) {
        const std::optional<std::size_t> found = FindMeter(row.Paths(), probe, options);
        if (found != kMeterIndex) {
            state.SkipWithError("the search did not answer the meter's port");
            return;
        }
    }
    state.counters["ports"] = static_cast<double>(kPorts);
    state.counters["answerTimeMs"] = static_cast<double>(kProbeAnswerTime.count());
}
BENCHMARK(BM_FindMeterAmongTwentyPorts)
    ->ArgName("probesAtOnce")
    ->Arg(static_cast<long>(kMaxProbesAtOnce))
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
}  // namespace corvane
