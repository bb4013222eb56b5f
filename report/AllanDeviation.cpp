#include "report/AllanDeviation.h"

#include <cmath>

namespace corvane {
namespace {

// The second difference of the readings' running sums, y[j+2m] - 2 y[j+m] + y[j],
// taken as two differences of neighbours, which lose nothing on a stable signal.
double SecondDifference(std::span<const double> y, std::size_t j, std::size_t m) {
    return (y[j + 2 * m] - y[j + m]) - (y[j + m] - y[j]);
}

double DeviationAt(std::span<const double> y, std::size_t m) {
    // The sum of the differences of one window is carried from one window to
    // the next, in extended precision, so each factor costs one pass.
    long double window = 0;
    for (std::size_t i = 0; i < m; ++i) window += y[i + m] - y[i];
    const std::size_t terms = y.size() - 2 * m + 1;
    long double squares = window * window;
    for (std::size_t j = 0; j + 1 < terms; ++j) {
        window += SecondDifference(y, j, m);
        squares += window * window;
    }
    const long double factor = static_cast<long double>(m);
    return static_cast<double>(std::sqrt(squares / (2 * factor * factor * static_cast<long double>(terms))));
}

}  // namespace

std::vector<AllanPoint> OverlappingAllanDeviation(std::span<const double> values, double tau0, double longestTau) {
    std::vector<AllanPoint> points;
    const std::size_t n = values.size();
    for (std::size_t m = 1; n >= 4 && m <= (n - 1) / 3; m *= 2) {
        const double tau = tau0 * static_cast<double>(m);
        if (tau > longestTau) break;
        points.push_back(AllanPoint{tau, m, DeviationAt(values, m), n - 2 * m + 1});
    }
    return points;
}

}  // namespace corvane
