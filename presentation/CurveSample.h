#pragma once

#include <optional>
#include <string>

namespace corvane {

// One curve's reading at a sample of the graph of every meter: a meter's or
// a derived reading's.
struct CurveSample {
    std::string name;             // the legend's text, 8-bit: "CV-30 204711", "204712/204711 %"
    std::string unit;             // "W", "J", "%", "dB", "" (a plain ratio), ...: curves of one unit share a scale
    std::optional<double> value;  // the latest reading; none (no fresh reading) leaves a gap in the curve
};

}  // namespace corvane
