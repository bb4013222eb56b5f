#include "files/LayoutRecordCheck.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "base/ClassicLocaleFormat.h"
#include "protocol/FormatCommandValue.h"

namespace corvane {
namespace {

// The meter settings the record carries, each with its DeviceState field:
// one list for both directions.
template <typename Record, typename State, typename Visit>
void ForEachDeviceField(Record& record, State& state, Visit&& visit) {
    visit(record.wavelength, state.wavelength);
    visit(record.mode, state.mode);
    visit(record.triggerLevel, state.triggerLevel);
    visit(record.maxAnalogOutput, state.maxAnalogOutput);
    visit(record.userOffset, state.userOffset);
    visit(record.userMultiplier, state.userMultiplier);
    visit(record.anticipation, state.anticipation);
    visit(record.attenuator, state.attenuator);
    visit(record.analogOutDelay, state.analogOutDelay);
}

// What is wrong with one field, or nothing.
using FieldProblem = std::optional<std::string>;

std::string Problem(const std::string& field, const std::string& value, const std::string& rule) {
    return "the " + field + " is " + value + "; it must be " + rule + ".";
}

FieldProblem CheckWhole(const std::string& field, std::int32_t value, bool plausible, const char* rule) {
    if (plausible) return std::nullopt;
    return Problem(field, std::to_string(value), rule);
}

FieldProblem CheckFlag(const std::string& field, std::int32_t value) {
    return CheckWhole(field, value, value == 0 || value == 1, "0 or 1");
}

// Any wavelength the meter's five-digit command can carry: a head may report
// one outside the custom entry's range, and a file saved with it must load.
FieldProblem CheckWavelength(std::int32_t nm) {
    const bool plausible = nm >= -1 && nm <= 99999;
    if (plausible) return std::nullopt;
    return Problem("wavelength", std::to_string(nm) + " nm", "0 to 99999 nm, or -1 when not known");
}

FieldProblem CheckMode(std::int32_t mode) {
    return CheckWhole("mode", mode, mode >= -1 && mode <= 2, "0, 1 or 2, or -1 when not known");
}

FieldProblem CheckAttenuator(std::int32_t attenuator) {
    return CheckWhole("attenuator flag", attenuator, attenuator >= -1 && attenuator <= 1,
                      "0 or 1, or -1 when not available");
}

FieldProblem CheckReal(const std::string& field, float value) {
    if (CheckCommandValue(value).ok()) return std::nullopt;
    std::string text = "not a number";
    if (!std::isnan(value)) FormatInClassicLocale(text, "%g", static_cast<double>(value));
    return Problem(field, text, "a number between -1e10 and 1e10");
}

FieldProblem CheckScale(const std::string& field, std::int32_t value) {
    return CheckWhole(field, value, value >= -1 && value <= kHighestLayoutScaleIndex, "-1 (automatic) or 0 to 41");
}

FieldProblem CheckRect(const std::string& field, const LayoutRect& r) {
    bool plausible = r.right >= r.left && r.bottom >= r.top;
    for (std::int32_t coordinate : {r.left, r.top, r.right, r.bottom}) {
        plausible = plausible && coordinate >= -kLayoutCoordinateLimit && coordinate <= kLayoutCoordinateLimit;
    }
    if (plausible) return std::nullopt;
    const std::string value = std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
                              ", " + std::to_string(r.bottom);
    return Problem(field, value,
                   "a rectangle (left, top, right, bottom) with right >= left, bottom >= top and every coordinate "
                   "between -1000000 and 1000000");
}

FieldProblem CheckWindow(const std::string& name, const ToolWindowPlacement& window) {
    if (FieldProblem shown = CheckFlag(name + " window's shown flag", window.shown)) return shown;
    return CheckRect(name + " window's rectangle", window.rect);
}

FieldProblem CheckFontHeight(const std::string& name, std::int32_t height) {
    return CheckWhole(name + " window's font height", height, height >= 0 && height <= kMaxLayoutFontHeight,
                      "0 to 400");
}

// The first problem in the order of the fields.
FieldProblem FirstProblem(std::initializer_list<FieldProblem> checks) {
    for (const FieldProblem& check : checks) {
        if (check) return check;
    }
    return std::nullopt;
}

// The meter's own answers fill the device fields, and a meter may answer
// with a value the record's check refuses (a mode of 7, a wavelength of six
// digits, an anticipation flag of 2, a level of 1e12). What this program
// writes it must load again, so such a field is written as a fresh program
// holds it ("not known"); a flag keeps its meaning, any value but 0 being on.
void KeepDeviceFieldsPlausible(LayoutRecord& r) {
    const DeviceState fresh;
    if (CheckWavelength(r.wavelength)) r.wavelength = fresh.wavelength;
    if (CheckMode(r.mode)) r.mode = fresh.mode;
    for (auto [field, freshValue] :
         {std::pair{&r.triggerLevel, fresh.triggerLevel}, std::pair{&r.maxAnalogOutput, fresh.maxAnalogOutput},
          std::pair{&r.userOffset, fresh.userOffset}, std::pair{&r.userMultiplier, fresh.userMultiplier}}) {
        if (CheckReal("", *field)) *field = freshValue;
    }
    if (CheckFlag("", r.anticipation)) r.anticipation = 1;
    if (CheckAttenuator(r.attenuator)) r.attenuator = 1;
}

}  // namespace

Status CheckLayoutRecord(const LayoutRecord& r) {
    // The sample rate and the period unit are indices of the data sampling
    // window's lists: six rates, six units (pulses the last).
    const FieldProblem problem = FirstProblem({
        CheckRect("main window's rectangle", r.frame),
        CheckWavelength(r.wavelength),
        CheckMode(r.mode),
        CheckReal("trigger level", r.triggerLevel),
        CheckReal("max analog out range", r.maxAnalogOutput),
        CheckReal("offset", r.userOffset),
        CheckReal("multiplier", r.userMultiplier),
        CheckFlag("anticipation flag", r.anticipation),
        CheckAttenuator(r.attenuator),
        CheckFlag("power-in-dBm flag", r.powerInDbm),
        CheckWhole("sample rate", r.sampleRate, r.sampleRate >= 0 && r.sampleRate <= 5, "0 to 5"),
        CheckWhole("sample period's unit", r.periodUnit, r.periodUnit >= 0 && r.periodUnit <= 5, "0 to 5"),
        CheckFlag("total mode", r.totalMode),
        CheckFlag("time stamp flag", r.timeStamp),
        CheckScale("main view's scale", r.viewScaleIndex),
        CheckWindow("Needle", r.needle),
        CheckScale("needle's scale", r.needleScaleIndex),
        CheckFlag("needle's symmetry flag", r.needleSymmetric),
        CheckWindow("Histogram", r.histogram),
        CheckScale("histogram's scale", r.histogramScaleIndex),
        CheckWindow("Statistics", r.statistics),
        CheckFontHeight("Statistics", r.statisticsFontHeight),
        CheckWindow("Status", r.status),
        CheckFontHeight("Status", r.statusFontHeight),
        CheckWindow("Data Sampling", r.dataSampling),
    });
    if (problem) return Fail(Failure::BadData, *problem);
    return Success();
}

void CopyFromDeviceState(const DeviceState& state, LayoutRecord& record) {
    ForEachDeviceField(record, state, [](auto& to, const auto& from) { to = from; });
    KeepDeviceFieldsPlausible(record);
}

void ApplyToDeviceState(const LayoutRecord& record, DeviceState& state) {
    ForEachDeviceField(record, state, [](const auto& from, auto& to) { to = from; });
}

}  // namespace corvane
