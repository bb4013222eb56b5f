#include "presentation/ValueLabel.h"

#include "measure/ScaleTable.h"

namespace corvane {

namespace {

constexpr std::string_view kOut = "Out";

}  // namespace

std::string ValueLabelText(double value, std::string_view unit) {
    std::string number;
    std::string prefix;
    MeasurementScales().FormatValueSplit(number, prefix, 0, static_cast<float>(value), true);
    // "Out" stands alone: no unit goes with a value that has no scale.
    if (number == kOut) return number;
    return number + prefix + std::string(unit);
}

}  // namespace corvane
