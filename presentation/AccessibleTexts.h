#pragma once

#include <span>
#include <string>
#include <string_view>

#include "presentation/Distribution.h"
#include "presentation/MainViewText.h"
#include "presentation/NeedleGeometry.h"
#include "presentation/TimeGraphGeometry.h"
#include "presentation/TimeGraphHistory.h"
#include "presentation/TogetherHistory.h"

namespace corvane {

// What a screen reader says of the windows that only draw: the main view's
// reading and a short account of each chart. 8-bit texts, as the windows
// draw them (the micro prefix is the byte 0xB5).

// "12.3 mW, CV-30 204711": the reading as the main view writes it, its
// number and unit one space apart, then the detector's name and its serial
// number as the view shows them. A part that is empty is left out: "Out",
// "12.3 mW" while no meter named itself.
std::string MainViewAccessibleText(const MainViewText& text, std::string_view detectorName,
                                   std::string_view serialNumber);

// The time graph: "Last value 12.30 mW; range 10.00 mW to 14.00 mW over 35 s",
// the newest point, the values at the plot's bottom and top edges and the
// seconds from the oldest point to the newest, values written as the graph's
// labels; "No readings" while the graph has no point.
std::string TimeGraphDescription(std::span<const GraphPoint> points, const ValueRange& range, std::string_view unit);

// The graph of every meter: "CV-30 204711: 12.30 mW; 204712/204711 %: no
// reading", each curve's name and its value at the newest sample, written with
// its unit, in the legend's order; "No readings" while the graph has no curve.
std::string TogetherGraphDescription(const TogetherHistory& history);

// The needle: "12.3 mW on a dial from 0.0 to 30.0 mW", the reading on the
// dial's scale and the arc's ends as its labels write them.
std::string NeedleDescription(const NeedleFace& face);

// The distribution: "1000 readings from 1.2000 W to 1.3000 W; mean 1.2500 W,
// sigma 1.234 mW", the bins' outer edges, mean and sigma written as the
// chart's labels; "No readings".
std::string DistributionDescription(const Distribution& distribution, std::string_view unit);

}  // namespace corvane
