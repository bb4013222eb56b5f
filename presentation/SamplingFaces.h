#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "measure/SamplingSettings.h"

namespace corvane {

// The lists of the Data Sampling window that are the same in both faces.
inline constexpr std::array<std::string_view, 2> kSamplingTotalModeItems = {"Continuous", "Periods"};
inline constexpr std::array<std::string_view, 2> kSamplingTimeStampItems = {"No", "Yes"};

// What the window's controls hold: the texts of the three number fields and
// the selected index of each of the four lists.
struct SamplingFields {
    std::string rateValue;
    int rate = 0;
    std::string period;
    int periodUnit = 0;
    std::string total;
    int totalMode = 0;
    int timeStamp = 0;

    bool operator==(const SamplingFields&) const = default;
};

// One face of the window: the items of the rate and unit lists, which
// controls show and take input, and the values the controls open with.
struct SamplingFace {
    std::span<const std::string_view> rateItems;
    std::span<const std::string_view> unitItems;
    bool rateValueShown = false;
    // The rate-number field, the rate list and the unit list take input.
    bool choicesEnabled = true;
    bool totalEnabled = true;
    SamplingFields fields;
};

// The power face (any energyMode but 1) chooses a sample rate and a period in
// time units; the energy face (energyMode 1) always samples 100 % of the
// pulses with a period counted in pulses, its rate and unit shown but fixed.
SamplingFace SamplingFaceFor(int energyMode, const SamplingSettings& settings);

// The total field takes input unless the total-mode list shows "Continuous".
bool TotalFieldEnabled(std::string_view totalModeText);

// A number field's text read as the signed integer leading it: blanks before
// it are skipped, no number gives 0, and one beyond the int32 range stops at
// the range's end.
std::int32_t ParseSamplingNumber(const std::string& text);

// The settings "Apply" stores, exactly as the controls hold them: the numbers
// read with ParseSamplingNumber, the lists' indices as they are. Nothing is
// checked or limited.
SamplingSettings SettingsFromFields(const SamplingFields& fields);

// What "Apply" tells the status bar now applies, in the words of the face
// of that mode: "Sampling: 10 per second, periods of 10 minutes,
// continuous, no time stamps" (the energy face: "100 % of pulses", periods
// of pulses; a total of periods: "3 periods").
std::string SamplingAppliedText(int energyMode, const SamplingSettings& settings);

// The Up (+1) and Down (-1) keys in a number field: the number steps within
// 0 to 100, a number outside that range being first brought to its nearer
// end. A wrapping field goes from 100 up to 0 and from 0 down to 100; the
// others stop at the ends.
std::int32_t StepSamplingNumber(std::int32_t number, int step, bool wraps);

}  // namespace corvane
