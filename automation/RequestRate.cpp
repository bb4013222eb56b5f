/*
 * Limits requests per address with one token bucket each. A bucket refills at perSecond_ up to
 * burst_, each allowed request spends one token, and the address table is pruned when it reaches
 * maxAddresses_.
 */
#include "automation/RequestRate.h"

#include <algorithm>

namespace corvane {

double RequestRate::Level(const Bucket& bucket, Clock::time_point now) const {
    // Refill is computed lazily from the time since filled. For example, 0.5 tokens left after 2 s
    // at 1 per second gives 2.5, capped at burst_.
    const double seconds = std::chrono::duration<double>(now - bucket.filled).count();
    return std::min(burst_, bucket.requests + seconds * perSecond_);
}

void RequestRate::Forget(Clock::time_point now) {
    // Full buckets are dropped because a new bucket starts full anyway. If the table is still at
    // the limit, every bucket is cleared.
    std::erase_if(buckets_, [&](const auto& entry) { return Level(entry.second, now) >= burst_; });
    if (buckets_.size() >= maxAddresses_) buckets_.clear();
}

bool RequestRate::Allow(const std::string& address, Clock::time_point now) {
    auto found = buckets_.find(address);
    if (found == buckets_.end()) {
        if (buckets_.size() >= maxAddresses_) Forget(now);
        found = buckets_.emplace(address, Bucket{burst_, now}).first;
    }
    Bucket& bucket = found->second;
    bucket.requests = Level(bucket, now);
    bucket.filled = now;
    // A request needs a whole token, so below 1.0 the refilled level is kept and the request is
    // refused.
    if (bucket.requests < 1.0) return false;
    bucket.requests -= 1.0;
    return true;
}

}  // namespace corvane
