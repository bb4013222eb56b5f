/*
 * Formats a measured value against one scale. The value is divided by the scale's multiplier and
 * printed through FormatInCLocale with the plain or the precise printf format and the prefix. A
 * value above range times multiplier becomes "Out" instead. Label prints the range itself with the
 * plain format.
 */
#include "measure/CMonitorScale.h"

#include <cmath>
#include <utility>

#include "measure/CLocaleFormat.h"

namespace corvane {

namespace {
constexpr const char* kOut = "Out";
}

CMonitorScale::CMonitorScale(float range, float multiplier, std::string format,
                             std::string preciseFormat, std::string prefix)
    : range(range),
      multiplier(multiplier),
      format(std::move(format)),
      prefix(std::move(prefix)),
      preciseFormat(std::move(preciseFormat)) {}

float CMonitorScale::FullScale() const {
    return range * multiplier;
}

void CMonitorScale::Format(std::string& out, float value, bool precise) const {
    // Signed comparison: a negative value of any size is formatted here, while FormatSplit
    // compares the absolute value and gives "Out" for it.
    if (value > FullScale()) {
        out = kOut;
        return;
    }
    FormatInCLocale(out, FormatFor(precise).c_str(), Scaled(value), prefix.c_str());
}

void CMonitorScale::FormatSplit(std::string& number, std::string& prefixOut, float value,
                                bool precise) const {
    if (std::fabs(value) > FullScale()) {
        number = kOut;
        prefixOut.clear();
        return;
    }
    FormatInCLocale(number, FormatFor(precise).c_str(), Scaled(value), "");
    prefixOut = prefix;
}

void CMonitorScale::Label(std::string& out) const {
    FormatInCLocale(out, format.c_str(), range, prefix.c_str());
}

const std::string& CMonitorScale::FormatFor(bool precise) const {
    return precise ? preciseFormat : format;
}

// The division is done in double. With multiplier 1e-3, 0.0123f gives about 12.3, which format
// "%.1f %s" and prefix "m" print as "12.3 m".
double CMonitorScale::Scaled(float value) const {
    return static_cast<double>(value) / static_cast<double>(multiplier);
}

}  // namespace corvane
