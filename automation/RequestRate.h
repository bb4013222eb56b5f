#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

namespace corvane {

// How many requests one client address may make: a bucket per address that
// holds up to burst requests and fills at perSecond. The addresses seen are
// bounded: beyond maxAddresses, those whose bucket has filled again are
// forgotten, and if none has, all are. Not locked: its owner locks.
class RequestRate {
public:
    using Clock = std::chrono::steady_clock;

    RequestRate(double perSecond, double burst, std::size_t maxAddresses = 4096)
        : perSecond_(perSecond), burst_(burst), maxAddresses_(maxAddresses) {}

    // True when the request may go on (and counts it); false: 429.
    bool Allow(const std::string& address, Clock::time_point now);

private:
    struct Bucket {
        double requests = 0;  // what the address may still make
        Clock::time_point filled;
    };

    double Level(const Bucket& bucket, Clock::time_point now) const;
    void Forget(Clock::time_point now);

    double perSecond_;
    double burst_;
    std::size_t maxAddresses_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace corvane
