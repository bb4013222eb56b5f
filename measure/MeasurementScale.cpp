/*
 * Formats a value against one measurement scale. The value is divided by the multiplier and
 * printed in the classic locale with the plain or the precise format and the prefix, or becomes
 * "Out" when it lies above the full scale. Label prints the range with the plain format, which
 * gives the scale's name.
 */
#include "measure/MeasurementScale.h"

#include <cmath>
#include <utility>

#include "base/ClassicLocaleFormat.h"

namespace corvane {

namespace {
constexpr const char* kOut = "Out";
}

MeasurementScale::MeasurementScale(float fullRange, float scaleMultiplier, std::string numberFormat,
                                   std::string preciseNumberFormat, std::string unitPrefix)
    : range(fullRange),
      multiplier(scaleMultiplier),
      format(std::move(numberFormat)),
      prefix(std::move(unitPrefix)),
      preciseFormat(std::move(preciseNumberFormat)) {}

float MeasurementScale::FullScale() const { return range * multiplier; }

void MeasurementScale::Format(std::string& out, float value, bool precise) const {
    // Signed: a negative value below minus the full scale is still formatted here, while
    // FormatSplit gives "Out" for it.
    if (value > FullScale()) {
        out = kOut;
        return;
    }
    FormatInClassicLocale(out, FormatFor(precise).c_str(), Scaled(value), prefix.c_str());
}

void MeasurementScale::FormatSplit(std::string& number, std::string& prefixOut, float value, bool precise) const {
    if (std::fabs(value) > FullScale()) {
        number = kOut;
        prefixOut.clear();
        return;
    }
    // An empty string fills the format's %s, so the number keeps its trailing blank and the prefix
    // goes to prefixOut.
    FormatInClassicLocale(number, FormatFor(precise).c_str(), Scaled(value), "");
    prefixOut = prefix;
}

void MeasurementScale::Label(std::string& out) const {
    FormatInClassicLocale(out, format.c_str(), range, prefix.c_str());
}

const std::string& MeasurementScale::FormatFor(bool precise) const { return precise ? preciseFormat : format; }

double MeasurementScale::Scaled(float value) const {
    return static_cast<double>(value) / static_cast<double>(multiplier);
}

}  // namespace corvane
