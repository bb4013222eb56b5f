#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace corvane {

// One point of the Allan deviation: tau = factor x tau0.
struct AllanPoint {
    double tau = 0;
    std::size_t factor = 0;  // readings averaged on each side of a difference
    double deviation = 0;    // in the readings' unit
    std::size_t terms = 0;   // overlapping differences averaged: readings - 2 factor + 1
};

// The overlapping Allan deviation of readings taken one every tau0, at
// tau = tau0 x 1, 2, 4, 8 ... up to longestTau and to a third of the readings
// (so every point rests on at least a third of them):
//   sigma^2(m) = sum over j of (sum of y[j+m .. j+2m-1] - sum of y[j .. j+m-1])^2 / (2 m^2 (N - 2m + 1)).
// Readings are taken as evenly spaced: gaps in a recording are closed up.
// Empty for fewer than four readings.
std::vector<AllanPoint> OverlappingAllanDeviation(std::span<const double> values, double tau0, double longestTau);

}  // namespace corvane
