/*
 * Formats a derived reading for the main view: ratios through printf patterns in the classic
 * locale, differences and sums as an ordinary meter reading.
 */
#include "presentation/DerivedText.h"

#include <cmath>

#include "base/ClassicLocaleFormat.h"

namespace corvane {

MainViewText FormatDerived(DerivedKind kind, std::optional<double> value, std::string_view unit) {
    MainViewText text;
    // NaN and infinite values show kNoDerivedValue, like a missing value, with no unit.
    if (!value || !std::isfinite(*value)) {
        text.value = std::string(kNoDerivedValue);
        return text;
    }
    switch (kind) {
        // A plain ratio has no unit; %.4g keeps four significant digits, so 1.23456 reads 1.235.
        case DerivedKind::Ratio: FormatInClassicLocale(text.value, "%.4g", *value); return text;
        case DerivedKind::RatioPercent:
        case DerivedKind::RatioDb:
            FormatInClassicLocale(text.value, "%.2f", *value);
            text.unit = std::string(unit);
            return text;
        case DerivedKind::Difference:
        case DerivedKind::Sum: break;
    }
    MainViewInput reading;
    reading.rawValue = static_cast<float>(*value);
    // Only a unit of exactly "J" formats as energy; every other unit is formatted as power.
    reading.energyMode = unit == "J" ? 1 : 0;
    return FormatMainView(reading);
}

}  // namespace corvane
