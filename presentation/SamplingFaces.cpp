/*
 * Builds the two faces of the Data Sampling window from stored settings and turns the controls
 * back into settings. SamplingFaceFor fills the fields from the settings. It then forces the
 * energy face's fixed choices or, for the power face, swaps list indices its lists lack for a
 * fresh program's. SettingsFromFields reads the fields back unchecked. SamplingAppliedText reuses
 * SamplingFaceFor so the status text speaks in the same face's words.
 */
#include "presentation/SamplingFaces.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

namespace corvane {

namespace {

constexpr std::array<std::string_view, 6> kPowerRateItems = {
    "10 per second", "1 per second", "1 per 10 seconds", "1 per minute", "1 per 10 minutes", "1 per hour",
};
constexpr std::array<std::string_view, 5> kPowerUnitItems = {"Seconds", "Minutes", "Hours", "Days", "Weeks"};
constexpr std::array<std::string_view, 5> kEnergyRateItems = {
    "pts/Second", "pts/Minute", "pts/Hour", "pts/Day", "% of pulses",
};
constexpr std::array<std::string_view, 6> kEnergyUnitItems = {"Seconds", "Minutes", "Hours", "Days", "Weeks", "Pulses"};

// What the energy face always shows: 100 % of the pulses, periods in pulses.
constexpr std::string_view kEnergyRateValue = "100";
// The indices of "% of pulses" and "Pulses" in the energy lists above.
constexpr int kPercentOfPulses = 4;
constexpr int kPulses = 5;

constexpr std::int32_t kStepLowest = 0;
constexpr std::int32_t kStepHighest = 100;

// A fresh program's sampling: the choices a face falls back on.
constexpr SamplingSettings kFreshSampling{};

// The index when the list offers it, otherwise the face's default.
int OfferedOr(int index, std::span<const std::string_view> items, int fallback) {
    // For example, a stored periodUnit of 5 ("Pulses") has no item among the five power units, so
    // the power face opens on the fresh default.
    return index >= 0 && index < static_cast<int>(items.size()) ? index : fallback;
}

std::string_view TotalModeText(int totalMode) {
    // An out-of-range mode gives an empty text, which TotalFieldEnabled treats as enabled.
    if (totalMode < 0 || totalMode >= static_cast<int>(kSamplingTotalModeItems.size())) return {};
    return kSamplingTotalModeItems[static_cast<std::size_t>(totalMode)];
}

}  // namespace

SamplingFace SamplingFaceFor(int energyMode, const SamplingSettings& settings) {
    SamplingFace face;
    face.fields.rateValue = std::to_string(settings.sampleRateValue);
    face.fields.rate = settings.sampleRate;
    face.fields.period = std::to_string(settings.periodValue);
    face.fields.periodUnit = settings.periodUnit;
    face.fields.total = std::to_string(settings.totalValue);
    face.fields.totalMode = settings.totalMode;
    // Any nonzero stored time stamp becomes index 1, "Yes".
    face.fields.timeStamp = settings.timeStamp != 0 ? 1 : 0;

    // Only energyMode 1 gets the energy face. Its rate, rate number and unit are forced whatever
    // was stored; the stored period and total numbers are kept.
    if (energyMode == 1) {
        face.rateItems = kEnergyRateItems;
        face.unitItems = kEnergyUnitItems;
        face.rateValueShown = true;
        face.choicesEnabled = false;
        face.fields.rateValue = kEnergyRateValue;
        face.fields.rate = kPercentOfPulses;
        face.fields.periodUnit = kPulses;
    } else {
        face.rateItems = kPowerRateItems;
        face.unitItems = kPowerUnitItems;
        face.rateValueShown = false;
        face.choicesEnabled = true;
        // The energy face stores "Pulses", which this face's list lacks: a
        // face never opens on a choice its list does not offer, so "Apply"
        // never stores a -1 that a saved layout would be refused for.
        face.fields.rate = OfferedOr(face.fields.rate, face.rateItems, kFreshSampling.sampleRate);
        face.fields.periodUnit = OfferedOr(face.fields.periodUnit, face.unitItems, kFreshSampling.periodUnit);
    }
    // Checked in both faces, since the total-mode list is the same in each.
    face.fields.totalMode = OfferedOr(face.fields.totalMode, kSamplingTotalModeItems, kFreshSampling.totalMode);
    // The total field follows the mode just settled: "Continuous" (index 0) disables it.
    face.totalEnabled = TotalFieldEnabled(TotalModeText(face.fields.totalMode));
    return face;
}

bool TotalFieldEnabled(std::string_view totalModeText) { return totalModeText != kSamplingTotalModeItems[0]; }

std::int32_t ParseSamplingNumber(const std::string& text) {
    // strtoll skips leading blanks and stops at the first non-digit, so "12abc" gives 12; the
    // clamp keeps a value such as 9999999999 at 2147483647.
    const long long number = std::strtoll(text.c_str(), nullptr, 10);  // no number gives 0
    return static_cast<std::int32_t>(std::clamp<long long>(number, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max()));
}

SamplingSettings SettingsFromFields(const SamplingFields& fields) {
    SamplingSettings settings;
    settings.sampleRateValue = ParseSamplingNumber(fields.rateValue);
    settings.sampleRate = fields.rate;
    settings.periodValue = ParseSamplingNumber(fields.period);
    settings.periodUnit = fields.periodUnit;
    settings.totalValue = ParseSamplingNumber(fields.total);
    settings.totalMode = fields.totalMode;
    settings.timeStamp = fields.timeStamp;
    return settings;
}

namespace {

std::string_view ItemOr(std::span<const std::string_view> items, int index, std::string_view fallback) {
    // A bad index gives the fallback "?" in the status text instead of an item.
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)] : fallback;
}

// "10 minutes", "1 minute": the unit list's item in lower case, without its
// plural "s" for one.
std::string Counted(const std::string& number, std::string_view unitItem) {
    std::string unit(unitItem);
    for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only the exact text "1" is singular: "01" keeps the plural.
    if (number == "1" && !unit.empty() && unit.back() == 's') unit.pop_back();
    return number + " " + unit;
}

}  // namespace

std::string SamplingAppliedText(int energyMode, const SamplingSettings& settings) {
    const SamplingFace face = SamplingFaceFor(energyMode, settings);
    const SamplingFields& f = face.fields;
    // The energy face writes "100 % of pulses"; the power face's rate item stands alone, with its
    // number hidden.
    std::string rate(ItemOr(face.rateItems, f.rate, "?"));
    if (face.rateValueShown) rate = f.rateValue + " " + rate;
    const std::string total =
        f.totalMode == 1 ? Counted(std::to_string(settings.totalValue), "Periods") : std::string("continuous");
    return "Sampling: " + rate + ", periods of " + Counted(f.period, ItemOr(face.unitItems, f.periodUnit, "?")) + ", " +
           total + (f.timeStamp != 0 ? ", time stamps" : ", no time stamps");
}

std::int32_t StepSamplingNumber(std::int32_t number, int step, bool wraps) {
    // For example, 150 with +1 is first brought to 100, giving 101, which stops at 100 or wraps to
    // 0; -5 with -1 becomes 0 - 1, which stops at 0 or wraps to 100.
    const std::int32_t next = std::clamp(number, kStepLowest, kStepHighest) + step;
    if (next > kStepHighest) return wraps ? kStepLowest : kStepHighest;
    if (next < kStepLowest) return wraps ? kStepHighest : kStepLowest;
    return next;
}

}  // namespace corvane
