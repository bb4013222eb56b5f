#include "apps/corvane-cli/StopSignal.h"

#include <atomic>
#include <csignal>

namespace corvane::cli {
namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int signal) {
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);  // the first signal names the stop
    stopRequested.store(true);
}

}  // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a sleeping wait wakes up
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);  // the terminal closed: end as cleanly as on SIGTERM
    // A reader of standard output that goes away (`| head`) ends the
    // progress lines (the writes fail with EPIPE), never the command.
    signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() { return stopRequested.load(); }

int StopExitStatus() {
    const int signal = stopSignal.load();
    return signal != 0 ? 128 + signal : 1;
}

}  // namespace corvane::cli
