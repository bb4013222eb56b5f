/*
 * Writes the main view's large number and unit: "Out" for a non-finite reading, dBm with two
 * decimals, or via the measurement scales. The scales are used either automatically or through the
 * view's fixed scale, and they write the number and a prefix into the unit. The base unit is
 * appended last, unless the value is "Out". MainViewInputOf gathers the input from the engine
 * snapshot and the device state.
 */
#include "presentation/MainViewText.h"

#include <cmath>
#include <cstdio>

#include "base/ClassicLocaleFormat.h"
#include "measure/ScaleTable.h"

namespace corvane {
namespace {

// dBm applies only to power; in energy mode the flag is ignored.
bool ShowsDbm(const MainViewInput& in) { return in.powerInDbm == 1 && in.energyMode == 0; }

// A user correction makes the meter's scale meaningless for a fixed choice.
bool ScalesAutomatically(const MainViewInput& in) {
    return in.viewAutoScale == 1 || in.userMultiplier != 1.0f || in.userOffset != 0.0f ||
           !MeasurementScales().IsValidIndex(in.viewScaleIndex);
}

void FormatDbm(const MainViewInput& in, MainViewText& text) {
    // Power relative to 1 mW: a reading of 1 W gives 30.00.
    const float dbm = static_cast<float>(10.0 * std::log10(static_cast<double>(in.rawValue) / 0.001));
    // A zero or negative reading has no real logarithm, and a NaN fails the comparison, so both
    // write Out.
    if (std::fabs(dbm) <= 1000.0f && in.rawValue > 0.0f) {
        FormatInClassicLocale(text.value, "%.2f", dbm);
    } else {
        text.value = "Out";
    }
}

}  // namespace

MainViewText FormatMainView(const MainViewInput& in) {
    MainViewText text;
    if (!std::isfinite(in.rawValue)) {
        // As the data files write it; no scale can show it.
        text.value = "Out";
    } else if (ShowsDbm(in)) {
        FormatDbm(in, text);
    } else if (ScalesAutomatically(in)) {
        MeasurementScales().FormatValueSplit(text.value, text.unit, 0, in.rawValue, false);
    } else {
        MeasurementScales()[in.viewScaleIndex].FormatSplit(text.value, text.unit, in.rawValue, false);
    }
    // Whichever branch wrote Out, the text stays without a unit.
    if (text.value == "Out") return text;
    // Appended after the scale's prefix, such as "m" + "W"; the dBm branch leaves no prefix.
    if (in.energyMode == 1) text.unit += "J";
    else if (in.powerInDbm == 1) text.unit += "dBm";
    else text.unit += "W";
    return text;
}

MainViewInput MainViewInputOf(const EngineSnapshot& snapshot, const DeviceState& state) {
    MainViewInput input;
    input.rawValue = snapshot.rawValue;
    input.energyMode = snapshot.energyMode;
    input.powerInDbm = snapshot.view.powerInDbm;
    input.viewAutoScale = snapshot.view.viewAutoScale;
    input.viewScaleIndex = snapshot.view.viewScaleIndex;
    input.userMultiplier = state.userMultiplier;
    input.userOffset = state.userOffset;
    return input;
}

}  // namespace corvane
